/*
 * Pins down, character for character, how a ramp is reported: a table with a row a step, sentences
 * below it that tell the highest lossless rate and what spoiled the others, and a one-line
 * progress text. Ready-made steps from ThreeRatesTwice or RampOf go into RampTable or
 * RampLimitLines, and the result is compared whole, so a changed column width, word or order of
 * lines fails a test. The sentences are checked both as the tail of the table and alone, over a
 * list of cases where one condition at a time is varied or two are combined.
 */
#include "ramp/ramp_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ramp/ramp_steps.h"

namespace pulsegram::testing {
namespace {

// A row a step, "-" for what was not measured, "*" on the rates the sender fell short of.
TEST(RampTable, ShowsEveryStepAndTheLimit) {
    // The rates come round twice, and a rate is lossless only if both rounds were: 2000/s lost
    // nothing in step 2 but 10 in step 5, so the limit stays at 1000/s. The 2 duplicates of step 2
    // are no loss. Lost % is lost over sent: 50 of 40000 gives 0.125, 10 of 20000 gives 0.050. The
    // star marks 3712.6 and 3650.0, both more than 1 % below 4000. Under kernel drops, "-" and 0
    // differ: not measured against measured and none.
    const std::string expected =
        "step  repeat  offered/s  achieved/s   sent  failed  arrived  lost  lost %  dups  late  p50 ms  p99 ms   max "
        "ms  kernel drops\n"
        "   1       1       1000     1000.0   10000       0    10000     0   0.000     0     0   0.412   1.500    "
        "3.250             -\n"
        "   2       1       2000     2000.0   20000       0    20000     0   0.000     2     0   0.500   2.125    "
        "4.000             -\n"
        "   3       1       4000     3712.6*  40000       0    39950    50   0.125     0    12   8.062  41.500   "
        "97.375            38\n"
        "   4       2       1000     1000.0   10000       0    10000     0   0.000     0     0       -       -        "
        "-             -\n"
        "   5       2       2000     2000.0   20000       0    19990    10   0.050     0     0   0.625   3.000    "
        "6.500             -\n"
        "   6       2       4000     3650.0*  40000       0    40000     0   0.000     0     0   9.500  44.000  "
        "120.000             0\n"
        "* The sender fell more than 1 % short of the rate offered: the step does not count as lossless.\n"
        "\n"
        "No loss up to 1000/s; first loss at 2000/s.\n"
        "The sender could not reach 4000/s: those steps do not count as lossless.\n"
        "Step 3's messages at 4000/s were still arriving after the 2.5 s drain wait: 12 late.\n";
    EXPECT_EQ(RampTable(ThreeRatesTwice()), expected);
}

// A ramp of one round names no repeat, and a ramp that only sends counts nothing at the far
// end: no zeros stand where nothing was counted.
TEST(RampTable, LeavesOutWhatWasNotCounted) {
    // The second step achieved 1000.0 of the 2000 offered, so it is starred and the closing
    // sentence stops at 1000/s. Failures are still shown as 0 rather than "-", since the sender
    // itself knows them.
    const std::string expected =
        "step  offered/s  achieved/s   sent  failed  arrived  lost  lost %  dups  late  p50 ms  p99 ms  max ms  kernel "
        "drops\n"
        "   1       1000     1000.0   10000       0        -     -       -     -     -       -       -       -         "
        "    -\n"
        "   2       2000     1000.0*  20000       0        -     -       -     -     -       -       -       -         "
        "    -\n"
        "* The sender fell more than 1 % short of the rate offered: the step does not count as lossless.\n"
        "\n"
        "Nothing counted the messages at the far end, so whether any were lost is unknown; the sender kept to every "
        "rate up to 1000/s without a failure.\n"
        "The sender could not reach 2000/s: those steps do not count as lossless.\n";
    // A step's values go by position: rate, repeat, lost, whether the sender reached the rate,
    // failed, late. The last false is RampOf's own argument: nothing was counted at the far end.
    EXPECT_EQ(RampTable(RampOf({{1000}, {2000, 1, 0, false}}, false)), expected);
}

// One ramp and the sentences it must give. The flags stand last with the usual values as defaults,
// so most cases leave them out; a case that sets stopped has to spell out counted before it.
struct LinesCase {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<Step> steps;
    // The whole list in order: the limit first, then rates not reached or with failures, then late
    // steps, with the stop last. An extra sentence fails the case as a missing one does.
    std::vector<std::string> lines;
    bool counted = true;
    // Changes "the highest asked" to "the highest that went before the stop" and adds a closing
    // sentence.
    bool stopped = false;
};

class LimitLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LimitLines, TellTheLimitInWords) {
    const LinesCase& c = GetParam();
    RampResult ramp = RampOf(c.steps, c.counted);
    // Set afterwards because RampOf is given only the steps and whether arrivals were counted.
    ramp.stopped = c.stopped;
    EXPECT_EQ(RampLimitLines(ramp), c.lines);
}

// The limit ends below the first rate that does not count: with 2000/s not reached it stays
// 1000/s, though 3000/s and 5000/s went without loss. Unreached rates are told as "3000/s and
// above" when several run on to the top, but listed one by one when reached rates lie between.
// Failures at one rate are summed over its repeats, 3 + 2 giving 5, while late messages are told
// step by step and do not spoil a rate: 2000/s with 12 late is still lossless.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitLines,
    ::testing::Values(
        LinesCase{"LossAtAHigherRate",
                  {{1000}, {2000}, {3000, 1, 4}, {4000, 1, 90}},
                  {"No loss up to 2000/s; first loss at 3000/s."}},
        LinesCase{"NoLoss",
                  {{1000}, {2000}, {3000}},
                  {"No step lost a message: the pipeline kept up with 3000/s, the highest asked."}},
        LinesCase{"LossFromTheLowestRate",
                  {{1000, 1, 1}, {2000, 1, 7}},
                  {"First loss at the lowest rate, 1000/s: no rate was lossless."}},
        LinesCase{"TheTopRatesNotReached",
                  {{1000}, {2000}, {3000, 1, 0, false}, {4000, 1, 0, false}},
                  {"No step lost a message; lossless up to 2000/s.",
                   "The sender could not reach 3000/s and above: those steps do not count as lossless."}},
        LinesCase{"RatesNotReachedHereAndThere",
                  {{1000}, {2000, 1, 0, false}, {3000}, {4000, 1, 0, false}, {5000}, {6000, 1, 0, false}},
                  {"No step lost a message; lossless up to 1000/s.",
                   "The sender could not reach 2000/s, 4000/s and 6000/s: those steps do not count as lossless."}},
        LinesCase{"LowestRateNotReachedThenLoss",
                  {{1000, 1, 0, false}, {2000, 1, 3}},
                  {"No rate was lossless; first loss at 2000/s.",
                   "The sender could not reach 1000/s: those steps do not count as lossless."}},
        LinesCase{"EveryRateNotReached",
                  {{1000, 1, 0, false}, {2000, 1, 0, false}},
                  {"No step lost a message, yet no rate was lossless.",
                   "The sender could not reach 1000/s and above: those steps do not count as lossless."}},
        LinesCase{"FailedMessages",
                  {{1000}, {2000, 1, 0, true, 3}, {3000}, {1000, 2}, {2000, 2, 0, true, 2}, {3000, 2}},
                  {"No step lost a message; lossless up to 1000/s.",
                   "The transport refused or gave up 5 messages at 2000/s: those steps do not count as lossless."}},
        LinesCase{"OneFailedMessage",
                  {{1000, 1, 0, true, 1}},
                  {"No step lost a message, yet no rate was lossless.",
                   "The transport refused or gave up 1 message at 1000/s: those steps do not count as lossless."}},
        LinesCase{"LateMessages",
                  {{1000}, {2000, 1, 0, true, 0, 12}, {3000, 1, 2, true, 0, 1}},
                  {"No loss up to 2000/s; first loss at 3000/s.",
                   "Step 2's messages at 2000/s were still arriving after the 2 s drain wait: 12 late.",
                   "Step 3's messages at 3000/s were still arriving after the 2 s drain wait: 1 late."}},
        LinesCase{"SendOnly",
                  {{1000}, {2000}},
                  {"Nothing counted the messages at the far end, so whether any were lost is unknown; the sender kept "
                   "to every rate up to 2000/s, the highest asked, without a failure."},
                  false},
        LinesCase{"SendOnlyNotReached",
                  {{1000}, {2000}, {3000, 1, 0, false}},
                  {"Nothing counted the messages at the far end, so whether any were lost is unknown; the sender kept "
                   "to every rate up to 2000/s without a failure.",
                   "The sender could not reach 3000/s: those steps do not count as lossless."},
                  false},
        LinesCase{"SendOnlyLowestNotReached",
                  {{1000, 1, 0, false}},
                  {"Nothing counted the messages at the far end, so whether any were lost is unknown.",
                   "The sender could not reach 1000/s: those steps do not count as lossless."},
                  false},
        LinesCase{"Stopped",
                  {{1000}, {2000}},
                  {"No step lost a message: the pipeline kept up with 2000/s, the highest that went before the stop.",
                   "The ramp was stopped before its last step."},
                  true,
                  true},
        LinesCase{
            "StoppedBeforeAStep", {}, {"No step went.", "The ramp was stopped before its last step."}, true, true}),
    [](const ::testing::TestParamInfo<LinesCase>& tested) { return std::string(tested.param.name); });

// Elapsed time is shown to one decimal, 4.23 as 4.2, while the step's length keeps only the
// decimals it needs: 10 stays 10 and 2.5 stays 2.5.
TEST(RampProgressText, TellsTheStepAsItGoes) {
    EXPECT_EQ(RampProgressText(3, 12, 5000, 4.23, 10, 21000, 20990),
              "step 3/12  5000/s  4.2/10 s  sent 21000  arrived 20990");
    // A ramp that only sends has no arrivals to tell, rather than none arrived.
    EXPECT_EQ(RampProgressText(1, 4, 1000, 0.5, 2.5, 500, std::nullopt), "step 1/4  1000/s  0.5/2.5 s  sent 500");
}

}  // namespace
}  // namespace pulsegram::testing
