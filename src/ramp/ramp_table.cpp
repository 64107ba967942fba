#include "ramp/ramp_table.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "ramp/step_fields.h"

namespace pulsegram {
namespace {

using ull = unsigned long long;

constexpr const char* kShortMark = "*";

// "5000/s", "5000/s and 7000/s", "2000/s, 5000/s and 7000/s", or "50000/s and above" when the
// rates are the top ones of all the ramp asked for.
std::string RatesWords(const std::set<std::uint64_t>& some, const std::set<std::uint64_t>& all) {
    if (some.size() > 1 && std::equal(some.rbegin(), some.rend(), all.rbegin()))
        return RateText(*some.begin()) + " and above";
    std::string words;
    std::size_t i = 0;
    for (const std::uint64_t rate : some) {
        if (i > 0) words += i + 1 == some.size() ? " and " : ", ";
        words += RateText(rate);
        ++i;
    }
    return words;
}

std::string LossLine(const RampResult& result, std::uint64_t lowest, std::uint64_t highest) {
    const RampLimit& limit = result.limit;
    // A stopped ramp's top step is not the top it asked for.
    const char* const top = result.stopped ? "the highest that went before the stop" : "the highest asked";
    const bool counted = std::any_of(result.steps.begin(), result.steps.end(),
                                     [](const StepResult& step) { return step.arrival.has_value(); });
    if (!counted) {
        const std::string unknown = "Nothing counted the messages at the far end, so whether any were lost is unknown";
        if (!limit.highestLossless) return unknown + ".";
        return unknown + "; the sender kept to every rate up to " + RateText(*limit.highestLossless) +
               (*limit.highestLossless == highest ? std::string(", ") + top + "," : "") + " without a failure.";
    }
    if (limit.firstLosing) {
        if (limit.highestLossless)
            return "No loss up to " + RateText(*limit.highestLossless) + "; first loss at " +
                   RateText(*limit.firstLosing) + ".";
        if (*limit.firstLosing == lowest)
            return "First loss at the lowest rate, " + RateText(lowest) + ": no rate was lossless.";
        return "No rate was lossless; first loss at " + RateText(*limit.firstLosing) + ".";
    }
    if (!limit.highestLossless) return "No step lost a message, yet no rate was lossless.";
    if (*limit.highestLossless == highest)
        return "No step lost a message: the pipeline kept up with " + RateText(highest) + ", " + top + ".";
    return "No step lost a message; lossless up to " + RateText(*limit.highestLossless) + ".";
}

// The lines of a ramp that has steps, but for its stop.
std::vector<std::string> Findings(const RampResult& result) {
    std::set<std::uint64_t> rates, unreached, failing;
    std::uint64_t failed = 0;
    for (const StepResult& step : result.steps) {
        rates.insert(step.offeredRate);
        if (!step.rateReached) unreached.insert(step.offeredRate);
        if (step.failed > 0) failing.insert(step.offeredRate);
        failed += step.failed;
    }
    std::vector<std::string> lines = {LossLine(result, *rates.begin(), *rates.rbegin())};
    const char* const notLossless = ": those steps do not count as lossless.";
    if (!unreached.empty()) lines.push_back("The sender could not reach " + RatesWords(unreached, rates) + notLossless);
    if (failed > 0)
        lines.push_back("The transport refused or gave up " + std::to_string(failed) +
                        (failed == 1 ? " message at " : " messages at ") + RatesWords(failing, rates) + notLossless);
    char text[200];
    for (const StepResult& step : result.steps) {
        if (!step.arrival || step.arrival->late == 0) continue;
        std::snprintf(text, sizeof text,
                      "Step %u's messages at %s were still arriving after the %g s drain wait: %llu late.", step.step,
                      RateText(step.offeredRate).c_str(), result.drainSeconds, static_cast<ull>(step.arrival->late));
        lines.push_back(text);
    }
    return lines;
}

}  // namespace

std::string RateText(std::uint64_t rate) { return std::to_string(rate) + "/s"; }

std::vector<std::string> RampLimitLines(const RampResult& result) {
    std::vector<std::string> lines =
        result.steps.empty() ? std::vector<std::string>{"No step went."} : Findings(result);
    if (result.stopped) lines.push_back("The ramp was stopped before its last step.");
    return lines;
}

std::string RampTable(const RampResult& result) {
    std::vector<const char*> names = {"step"};
    if (result.repeats > 1) names.push_back("repeat");
    for (const char* name : {"offered_rate", "achieved_rate", "sent", "failed", "arrived", "lost", "lost_percent",
                             "duplicates", "late", "p50", "p99", "max", "kernel_drops"})
        names.push_back(name);

    const bool anyShort =
        std::any_of(result.steps.begin(), result.steps.end(), [](const StepResult& step) { return !step.rateReached; });
    // The heading row first, then a row a step, each cell right-aligned in its column.
    std::vector<std::vector<std::string>> rows(1 + result.steps.size());
    for (std::size_t i = 0; i <= result.steps.size(); ++i) {
        const StepResult& step = i == 0 ? StepResult{} : result.steps[i - 1];
        const StepFields fields = FieldsOf(step);
        for (const char* name : names) {
            const StepField& field = FieldNamed(fields, name);
            std::string cell = i == 0 ? field.label : field.text.value_or("-");
            // The mark stands beside the digits, which stay in line with the unmarked rows'.
            if (i > 0 && anyShort && field.name == std::string_view("achieved_rate"))
                cell += step.rateReached ? " " : kShortMark;
            rows[i].push_back(cell);
        }
    }
    std::vector<std::size_t> widths(names.size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());

    std::string out;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += std::string(widths[c] - row[c].size() + (c > 0 ? 2 : 0), ' ');
            out += row[c];
        }
        out += '\n';
    }
    if (anyShort)
        out += std::string(kShortMark) +
               " The sender fell more than 1 % short of the rate offered: the step does not count as lossless.\n";
    out += '\n';
    for (const std::string& line : RampLimitLines(result)) out += line + '\n';
    return out;
}

std::string RampProgressText(std::uint32_t step, std::uint32_t steps, std::uint64_t rate, double stepElapsed,
                             double stepSeconds, std::uint64_t sentSoFar, std::optional<std::uint64_t> arrivedSoFar) {
    char text[200];
    int length = std::snprintf(text, sizeof text, "step %u/%u  %llu/s  %.1f/%g s  sent %llu", step, steps,
                               static_cast<ull>(rate), stepElapsed, stepSeconds, static_cast<ull>(sentSoFar));
    // Zero arrivals would read as every message lost; a ramp that only sends counts none.
    if (arrivedSoFar)
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "  arrived %llu",
                      static_cast<ull>(*arrivedSoFar));
    return text;
}

}  // namespace pulsegram
