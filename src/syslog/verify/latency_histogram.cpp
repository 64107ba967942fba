/*
 * Counts samples in rows of 128 buckets, each row past the second covering twice the range of the
 * one before, and answers percentiles by adding up counts from the lowest bucket.
 */
#include "syslog/verify/latency_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pulsegram {

std::size_t LatencyHistogram::BucketOf(std::uint64_t value) {
    if (value < kSubBuckets) return static_cast<std::size_t>(value);
    // The highest bit picks the row; the next kSubBucketBits bits the bucket within it.
    const int shift = static_cast<int>(std::bit_width(value)) - 1 - kSubBucketBits;
    // For 1000, shift is 2 and value >> shift is 250, so the bucket is 3 * 128 + 250 - 128 = 506,
    // which TopOf turns back into 1003.
    return static_cast<std::size_t>(shift + 1) * kSubBuckets + static_cast<std::size_t>(value >> shift) - kSubBuckets;
}

std::uint64_t LatencyHistogram::TopOf(std::size_t bucket) {
    if (bucket < kSubBuckets) return bucket;
    const int shift = static_cast<int>(bucket / kSubBuckets) - 1;
    const std::uint64_t lead = bucket % kSubBuckets + kSubBuckets;
    return (lead << shift) + ((std::uint64_t{1} << shift) - 1);
}

void LatencyHistogram::Add(std::int64_t microseconds) {
    std::uint64_t value = 0;
    if (microseconds < 0)
        ++negative_;
    else
        value = static_cast<std::uint64_t>(microseconds);
    ++counts_[BucketOf(value)];
    ++count_;
    max_ = std::max(max_, value);
}

std::uint64_t LatencyHistogram::Percentile(double percent) const {
    if (count_ == 0) return 0;
    // The rank is at least 1, or percent 0 would stop at bucket 0 even when that is empty.
    const auto rank = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::ceil(std::clamp(percent, 0.0, 100.0) / 100 * static_cast<double>(count_))));
    std::uint64_t below = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
        below += counts_[bucket];
        if (below >= rank) return std::min(TopOf(bucket), max_);
    }
    return max_;
}

}  // namespace pulsegram
