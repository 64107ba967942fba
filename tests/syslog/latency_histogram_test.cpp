/*
 * Checks percentiles against worked answers, then the rounding bound over values that roughly
 * triple. A percentile is the top of the bucket that holds the sample of that rank, capped at the
 * largest sample, which is kept exactly.
 */
#include "syslog/verify/latency_histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace pulsegram {
namespace {

struct Percentiles {
    std::uint64_t p50, p90, p99, max;

    // Lets one EXPECT_EQ compare the four figures together; the operator below prints them when it
    // fails.
    bool operator==(const Percentiles&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Percentiles& p) {
    return out << "p50 " << p.p50 << " p90 " << p.p90 << " p99 " << p.p99 << " max " << p.max;
}

TEST(LatencyHistogram, PercentilesWithinOnePartIn128AndTheExactMaximum) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    // In the slow tail, rank 990 of 1000 is the first sample after the 989 of 2000. Buckets there
    // are 4096 wide, so 1000000 lies in 999424 to 1003519 and the top is reported.
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, int>> samples;  // value, how many times
        Percentiles expected;
    } cases[] = {
        {"none", {}, {0, 0, 0, 0}},
        {"exact below 128", {{5, 50}, {100, 40}, {127, 9}, {3, 1}}, {5, 100, 127, 127}},
        {"one sample", {{1000, 1}}, {1000, 1000, 1000, 1000}},
        // Buckets of 4 values from 512 to 1023: 1000 stands for 1000 to 1003; the top of 1005's bucket
        // is above the largest sample, which is then the answer.
        {"the top of a bucket", {{1000, 60}, {1005, 40}}, {1003, 1005, 1005, 1005}},
        {"a slow tail", {{2000, 989}, {1000000, 10}, {60000000, 1}}, {2007, 2007, 1003519, 60000000}},
        {"negative counts as 0", {{-5, 2}, {10, 2}}, {0, 10, 10, 10}},
        {"the largest latency there is",
         {{kLargest, 1}, {1, 1}},
         {1, static_cast<std::uint64_t>(kLargest), static_cast<std::uint64_t>(kLargest),
          static_cast<std::uint64_t>(kLargest)}},
    };
    for (const auto& c : cases) {
        LatencyHistogram histogram;
        for (const auto& [value, times] : c.samples)
            for (int i = 0; i < times; ++i) histogram.Add(value);
        EXPECT_EQ((Percentiles{histogram.Percentile(50), histogram.Percentile(90), histogram.Percentile(99),
                               histogram.Max()}),
                  c.expected)
            << c.name;
    }
}

TEST(LatencyHistogram, EveryValueFallsInABucketNoWiderThanOnePartIn128) {
    // The last value tried is about 2.03e18, and four times that still fits; a higher bound could
    // overflow the doubled sample.
    for (std::uint64_t value = 1; value < std::numeric_limits<std::int64_t>::max() / 3; value = value * 3 + 1) {
        for (const std::uint64_t sample : {value, value + 1, value * 2 - 1}) {
            LatencyHistogram histogram;
            histogram.Add(static_cast<std::int64_t>(sample));
            // A larger second sample lifts the cap; alone, the first would be reported exactly and
            // its bucket's width would not show.
            histogram.Add(static_cast<std::int64_t>(sample) * 2);
            const std::uint64_t reported = histogram.Percentile(50);
            EXPECT_GE(reported, sample);
            // Integer division makes the allowance 0 below 128, where values must be exact.
            EXPECT_LE(reported - sample, sample / 128) << sample;
        }
    }
}

TEST(LatencyHistogram, CountsNegativeLatenciesApart) {
    LatencyHistogram histogram;
    // Zero is not negative, and negative samples stay in the total count.
    for (const std::int64_t sample : {-1000, -1, 0, 1}) histogram.Add(sample);
    EXPECT_EQ(histogram.Count(), 4u);
    EXPECT_EQ(histogram.Negative(), 2u);
}

}  // namespace
}  // namespace pulsegram
