#include "ramp/html_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "ramp/ramp_check.h"
#include "ramp/ramp_json.h"
#include "ramp/ramp_steps.h"
#include "ramp/ramp_table.h"

namespace pulsegram::testing {
namespace {

std::size_t Count(const std::string& text, const std::regex& pattern) {
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// What lies between an element's start and its end, the first of its id.
std::string Element(const std::string& page, const std::string& tag, const std::string& id) {
    const std::size_t start = page.find("<" + tag + " id=\"" + id + "\"");
    if (start == std::string::npos) return "";
    return page.substr(start, page.find("</" + tag + ">", start) - start);
}

// The command line goes into the page as text, whatever it holds; the page runs no script and
// loads nothing; a point a step, and none for a step that measured nothing; the limit in the
// terminal's words and marked on both plots.
TEST(RampHtmlReport, DrawsTheStepsAsThePageText) {
    const RampResult ramp = ThreeRatesTwice();
    const std::string page = RampHtmlReport(ramp);
    EXPECT_NE(page.find("--note &apos;&lt;script&gt;&amp;&quot;&apos;"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(Count(page, std::regex(R"((src|href)=)")), 0u);
    EXPECT_EQ(page.find("<title>Pulsegram ramp</title>"), page.find("<title>"));
    for (std::string line : RampLimitLines(ramp)) {
        // "Step 3's messages ...": the one character of the lines that HTML escapes.
        line = std::regex_replace(line, std::regex("'"), "&apos;");
        EXPECT_NE(page.find("<p>" + line + "</p>"), std::string::npos) << line;
    }

    const std::regex point(R"(<circle class="point )");
    const std::string loss = Element(page, "svg", "loss-plot");
    const std::string latency = Element(page, "svg", "latency-plot");
    EXPECT_EQ(Count(loss, point), 6u);
    // Step 4 told no latency: two points, p50 and p99, for each of the other five.
    EXPECT_EQ(Count(latency, point), 10u);
    EXPECT_EQ(Count(latency, std::regex(R"(<title>step 4,)")), 0u);
    // 4000/s was not reached in either repeat.
    EXPECT_EQ(Count(loss, std::regex(R"(class="point loss short")")), 2u);
    for (const std::string* plot : {&loss, &latency})
        EXPECT_NE(plot->find("limit: lossless to 1000/s, loss at 2000/s"), std::string::npos);

    const std::string table = Element(page, "table", "steps");
    EXPECT_EQ(Count(table, std::regex("<tr")), 7u);
    EXPECT_EQ(Count(table, std::regex(R"(<tr class="short")")), 2u);
}

// A ramp that only sends has no loss and no latency to draw, and says so rather than drawing
// them at 0.
TEST(RampHtmlReport, SaysWhenAPlotHasNothingToDraw) {
    const std::string page = RampHtmlReport(RampOf({{1000}, {2000}}, false));
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    EXPECT_NE(page.find(R"(<p id="loss-plot" class="empty">Nothing counted the messages at the far end)"),
              std::string::npos);
    EXPECT_NE(page.find(R"(<p id="latency-plot" class="empty">No message told when it was sent)"), std::string::npos);
}

// The page as a browser draws it: both plots with a point a step where the DOM says, the
// table's numbers those of the JSON, and the screenshot showing each plot's colour across its
// plot.
TEST(RampHtmlReport, ChromiumDrawsThePlotsAndTheJsonsNumbers) {
    if (!std::filesystem::exists(PULSEGRAM_CHROMIUM)) GTEST_SKIP() << PULSEGRAM_CHROMIUM << " is not installed";
    const RampResult ramp = ThreeRatesTwice();
    const Folder folder;
    const Finished checked = CheckedInChromium(folder, folder.Write("report.html", RampHtmlReport(ramp)),
                                               folder.Write("ramp.json", RampJson(ramp)));
    EXPECT_EQ(checked.status, 0) << checked.out;
}

}  // namespace
}  // namespace pulsegram::testing
