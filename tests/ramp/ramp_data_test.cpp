#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "ramp/ramp_check.h"
#include "ramp/ramp_csv.h"
#include "ramp/ramp_json.h"
#include "ramp/ramp_steps.h"

namespace pulsegram::testing {
namespace {

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// The values as Python's json module reads them back, PATH=VALUE.
std::set<std::string> ReadBack(const RampResult& ramp) {
    const Folder folder;
    const std::string json = RampJson(ramp);
    EXPECT_EQ(json.find('\n'), std::string::npos) << json;
    const Finished read = Checked({"flatten", folder.Write("ramp.json", json)});
    EXPECT_EQ(read.status, 0) << read.out;
    return Lines(read.out);
}

// Every value comes back as it was: the largest seed to the digit, texts with their quotes,
// backslashes and accents, rounded numbers as their outputs round them, and null for each value
// that was not measured, never 0.
TEST(RampJson, ReadsBackAsItWas) {
    const std::set<std::string> read = ReadBack(ThreeRatesTwice());
    for (
        const char* line : {
            R"(to="tcp://127.0.0.1:5514")",
            R"(listen="tcp://127.0.0.1:5515")",
            R"(run="7f3a9c")",
            R"(seed=18446744073709551615)",
            R"(started="2027-01-04T17:14:32Z")",
            R"(step_seconds=10)",
            R"(drain_seconds=2.5)",
            R"(repeats=2)",
            R"(command_line="pulsegram-ramp --to tcp://127.0.0.1:5514 --rates 1000,2000,4000 --repeat 2 --note '<script>&\"' --tag 'café\\x'")",
            R"(stopped=false)",
            // The lossy step that fell short of its rate, whose kernel dropped datagrams.
            R"(steps.2.step=3)",
            R"(steps.2.repeat=1)",
            R"(steps.2.offered_rate=4000)",
            R"(steps.2.offered=40000)",
            R"(steps.2.sent=40000)",
            R"(steps.2.failed=0)",
            R"(steps.2.achieved_rate=3712.6)",
            R"(steps.2.rate_reached=false)",
            R"(steps.2.arrived=39950)",
            R"(steps.2.lost=50)",
            R"(steps.2.lost_percent=0.125)",
            R"(steps.2.duplicates=0)",
            R"(steps.2.out_of_order=7)",
            R"(steps.2.late=12)",
            R"(steps.2.kernel_drops=38)",
            R"(steps.2.latency_ms.samples=39950)",
            R"(steps.2.latency_ms.p50=8.062)",
            R"(steps.2.latency_ms.p99=41.5)",
            R"(steps.2.latency_ms.max=97.375)",
            // The step that told no latency, and whose kernel drops are not known.
            R"(steps.3.latency_ms=null)",
            R"(steps.3.kernel_drops=null)",
            R"(steps.5.kernel_drops=0)",
            R"(limit.highest_lossless=1000)",
            R"(limit.first_losing=2000)",
            R"(limit.first_unreached=4000)",
        })
        EXPECT_TRUE(read.contains(line)) << line;
}

// A ramp that only sends, without a seed, that was stopped: nothing at the far end is a count.
TEST(RampJson, NullsWhatNothingCounted) {
    RampResult ramp = RampOf({{1000}}, false);
    ramp.stopped = true;
    const std::set<std::string> read = ReadBack(ramp);
    for (const char* line : {"listen=null", "seed=null", "stopped=true", "steps.0.arrived=null", "steps.0.lost=null",
                             "steps.0.lost_percent=null", "steps.0.duplicates=null", "steps.0.out_of_order=null",
                             "steps.0.late=null", "steps.0.kernel_drops=null", "steps.0.latency_ms=null",
                             "limit.highest_lossless=1000", "limit.first_losing=null", "limit.first_unreached=null"})
        EXPECT_TRUE(read.contains(line)) << line;
}

// Python's csv module reads the CSV back as the JSON's steps, column for column, with an empty
// field for each null.
TEST(RampCsv, HoldsTheJsonsSteps) {
    RampResult sendOnly = RampOf({{1000}, {2000, 1, 0, false}}, false);
    for (const RampResult& ramp : {ThreeRatesTwice(), sendOnly}) {
        const Folder folder;
        const Finished checked =
            Checked({"csv", folder.Write("ramp.csv", RampCsv(ramp)), folder.Write("ramp.json", RampJson(ramp))});
        EXPECT_EQ(checked.status, 0) << checked.out;
    }
}

// The header and a row as a spreadsheet shows them, each record ending with CRLF.
TEST(RampCsv, WritesAHeaderAndARowAStep) {
    const std::string csv = RampCsv(RampOf({{1000, 1, 3}}));
    EXPECT_EQ(csv,
              "step,repeat,offered_rate,offered,sent,failed,achieved_rate,rate_reached,arrived,lost,lost_percent,"
              "duplicates,out_of_order,late,kernel_drops,latency_ms_samples,latency_ms_p50,latency_ms_p99,"
              "latency_ms_max\r\n"
              "1,1,1000,10000,10000,0,1000.0,true,9997,3,0.030,0,0,0,,,,,\r\n");
}

}  // namespace
}  // namespace pulsegram::testing
