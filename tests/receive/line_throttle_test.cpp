/*
 * Runs LineThrottle through a table of lines offered at set times and compares what it tells, in
 * order, with what is expected. The first line of a kind is told at once, later ones within a
 * second are only counted, and the count is told once that second is over or the run ends. Each
 * kind is throttled apart from the others.
 */
#include "receive/line_throttle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pulsegram::testing {
namespace {

using namespace std::chrono_literals;

struct Offered {
    std::chrono::milliseconds at;
    const char* kind;
    const char* line;
};

struct ThrottleCase {
    const char* name;
    std::vector<Offered> offered;
    // TellHeldBack after the offers, at this time (the end of the run when none).
    std::optional<std::chrono::milliseconds> lookedAt;
    std::vector<std::string> told;
};

class Throttle : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(Throttle, TellsEachKindAtMostOnceASecondAndCountsTheRest) {
    const ThrottleCase& c = GetParam();
    std::vector<std::string> told;
    LineThrottle throttle([&told](const std::string& line) { told.push_back(line); });
    // Times are offsets added to one start point, so nothing sleeps and the 999 ms and 1000 ms
    // cases are exact.
    const Deadline start = SteadyClock::now();
    for (const Offered& offered : c.offered) throttle.Offer(offered.kind, offered.line, start + offered.at);
    // Without lookedAt the run ends at the last offer's time, and the true argument brings the
    // count out early: the flood ends at 20 ms, yet its 2 held lines are told. Such a case needs
    // at least one offer, since back() reads the last.
    if (c.lookedAt)
        throttle.TellHeldBack(start + *c.lookedAt);
    else
        throttle.TellHeldBack(start + c.offered.back().at, true);
    EXPECT_EQ(told, c.told);
}

// In the last case "a 3" at 1000 ms first brings out the count for "a 2", then is told itself and
// opens a new second, in which "a 4" is held.
INSTANTIATE_TEST_SUITE_P(
    Cases, Throttle,
    ::testing::Values(ThrottleCase{"OneOfAKind", {{0ms, "a", "a 1"}}, std::nullopt, {"a 1"}},
                      ThrottleCase{"AFloodIsOneLineAndItsCountAtTheEnd",
                                   {{0ms, "a", "a 1"}, {10ms, "a", "a 2"}, {20ms, "a", "a 3"}},
                                   std::nullopt,
                                   {"a 1", "a (2 more like it not shown)"}},
                      ThrottleCase{"KindsAreToldApart",
                                   {{0ms, "a", "a 1"}, {10ms, "b", "b 1"}, {20ms, "a", "a 2"}},
                                   std::nullopt,
                                   {"a 1", "b 1", "a (1 more like it not shown)"}},
                      ThrottleCase{
                          "NoCountBeforeTheSecondIsOver", {{0ms, "a", "a 1"}, {10ms, "a", "a 2"}}, 999ms, {"a 1"}},
                      ThrottleCase{"TheCountComesWhenTheSecondIsOver",
                                   {{0ms, "a", "a 1"}, {10ms, "a", "a 2"}},
                                   1000ms,
                                   {"a 1", "a (1 more like it not shown)"}},
                      ThrottleCase{"AfterASecondTheCountThenTheNextLine",
                                   {{0ms, "a", "a 1"}, {10ms, "a", "a 2"}, {1000ms, "a", "a 3"}, {1100ms, "a", "a 4"}},
                                   std::nullopt,
                                   {"a 1", "a (1 more like it not shown)", "a 3", "a (1 more like it not shown)"}}),
    [](const ::testing::TestParamInfo<ThrottleCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace pulsegram::testing
