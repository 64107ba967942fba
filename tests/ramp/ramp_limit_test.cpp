/*
 * Checks which rates FindLimit names for a list of steps: the highest lossless one, the first that
 * lost messages and the first the sender did not reach. The cases write their steps in short form,
 * Made turns each into a StepResult of ten seconds, and FindLimit's three answers are compared
 * with those the case expects.
 */
#include "ramp/ramp_limit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ramp/ramp_steps.h"

namespace pulsegram::testing {
namespace {

// Filled by position in the table below, so two of the optional rates swapped in a row would still
// compile and change what the case expects.
struct LimitCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<std::uint64_t> highestLossless;
    std::optional<std::uint64_t> firstLosing;
    std::optional<std::uint64_t> firstUnreached;
    // Nothing listened: only what the sender did is judged.
    bool sendOnly = false;
};

class Limit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limit, IsTheTopOfTheCleanRatesFromTheLowest) {
    const LimitCase& c = GetParam();
    std::vector<StepResult> steps;
    // With sendOnly the arrival stays empty, which leaves the failures and the reached rate to
    // judge by. Otherwise {3000, 1, 5} becomes 30000 sent and 29995 arrived.
    for (const Step& step : c.steps) steps.push_back(Made(step, !c.sendOnly));
    const RampLimit limit = FindLimit(steps);
    EXPECT_EQ(limit.highestLossless, c.highestLossless);
    EXPECT_EQ(limit.firstLosing, c.firstLosing);
    EXPECT_EQ(limit.firstUnreached, c.firstUnreached);
}

constexpr std::nullopt_t none = std::nullopt;

// Values left out of a step's braces keep Step's defaults. In OneRepeatOfTwoLost, {2000, 2, 1}
// loses one message in the second repeat alone, which is enough to hold the limit at 1000 although
// 3000 was clean twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, Limit,
    ::testing::Values(
        LimitCase{"NoSteps", {}, none, none, none}, LimitCase{"AllClean", {{1000}, {2000}, {3000}}, 3000, none, none},
        LimitCase{"LossFromAHigherRate", {{1000}, {2000}, {3000, 1, 5}, {4000, 1, 80}}, 2000, 3000, none},
        LimitCase{"LossFromTheLowestRate", {{1000, 1, 1}, {2000, 1, 9}}, none, 1000, none},
        // A clean rate above a lossy one does not lift the limit.
        LimitCase{"CleanLossyClean", {{1000}, {2000, 1, 3}, {3000}}, 1000, 2000, none},
        // Steps in the order they went, which need not be the rates' order.
        LimitCase{"StepsOutOfRateOrder", {{3000, 1, 4}, {1000}, {2000}}, 2000, 3000, none},
        LimitCase{"OneRepeatOfTwoLost",
                  {{1000, 1}, {2000, 1}, {3000, 1}, {1000, 2}, {2000, 2, 1}, {3000, 2}},
                  1000,
                  2000,
                  none},
        LimitCase{"UnreachedWithoutLossIsNotLossless",
                  {{1000}, {2000}, {3000, 1, 0, false}, {4000, 1, 0, false}},
                  2000,
                  none,
                  3000},
        LimitCase{"UnreachedInOneRepeat", {{1000, 1}, {2000, 1}, {1000, 2}, {2000, 2, 0, false}}, 1000, none, 2000},
        LimitCase{"UnreachedBelowTheFirstLoss", {{1000}, {2000, 1, 0, false}, {3000, 1, 7}}, 1000, 3000, 2000},
        LimitCase{"LowestUnreached", {{1000, 1, 0, false}, {2000}}, none, none, 1000},
        LimitCase{"FailedMessagesAreNotLossless", {{1000}, {2000, 1, 0, true, 3}, {3000}}, 1000, none, none},
        LimitCase{"SendOnlyJudgesTheSender", {{1000}, {2000}, {3000, 1, 0, false}, {4000}}, 2000, none, 3000, true},
        LimitCase{"SendOnlyStopsAtAFailure", {{1000}, {2000, 1, 0, true, 1}}, 1000, none, none, true}),
    [](const ::testing::TestParamInfo<LimitCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace pulsegram::testing
