#pragma once

#include <array>
#include <cstdint>

namespace pulsegram {

// Percentiles of latencies over a run of any length in fixed memory (58 KiB): each sample is
// counted in a bucket of values that differ by less than 1 part in 128, exact below 128, as HDR
// histograms do, so a percentile is the top of its bucket, never more than 0.8% above the sample
// it stands for, and at most the largest sample, which is kept exactly.
class LatencyHistogram {
public:
    // A negative latency (the sender's clock ahead of the receiver's) counts as 0 and is counted
    // apart, so that a report can say the clocks disagree.
    void Add(std::int64_t microseconds);

    std::uint64_t Count() const { return count_; }
    std::uint64_t Negative() const { return negative_; }
    std::uint64_t Max() const { return max_; }
    // percent in 0..100; 0 when no sample was added.
    std::uint64_t Percentile(double percent) const;

private:
    static constexpr int kSubBucketBits = 7;
    static constexpr std::size_t kSubBuckets = std::size_t{1} << kSubBucketBits;
    static constexpr std::size_t kBuckets = (64 - kSubBucketBits + 1) * kSubBuckets;

    static std::size_t BucketOf(std::uint64_t value);
    static std::uint64_t TopOf(std::size_t bucket);

    std::array<std::uint64_t, kBuckets> counts_{};
    std::uint64_t count_ = 0;
    std::uint64_t negative_ = 0;
    std::uint64_t max_ = 0;
};

}  // namespace pulsegram
