#include "syslog/verify/sequence_tracker.h"

#include <algorithm>
#include <bit>

namespace pulsegram {
namespace {

std::uint64_t RoundUpTo64(std::uint64_t value) { return std::max<std::uint64_t>(64, (value + 63) / 64 * 64); }

// Adds the missing range to ranges, joining it to the last one when they touch, while fewer than
// limit are kept; says whether the range was kept.
bool KeepRange(std::vector<NumberRange>& ranges, std::uint64_t first, std::uint64_t last, std::size_t limit) {
    if (!ranges.empty() && ranges.back().last + 1 == first) {
        ranges.back().last = last;
        return true;
    }
    if (ranges.size() == limit) return false;
    ranges.push_back({first, last});
    return true;
}

}  // namespace

SequenceTracker::SequenceTracker(std::optional<std::uint64_t> expected, std::uint64_t window)
    : expected_(expected), window_(RoundUpTo64(expected ? *expected : window)), bits_(window_ / 64) {}

void SequenceTracker::Add(std::uint64_t number) {
    ++received_;
    if (number == 0 || (expected_ && number > *expected_)) {
        ++outOfRange_;
        return;
    }
    if (number < floor_) {
        ++tooLate_;
        return;
    }
    if (number - floor_ >= window_) Retire(number - window_ + 1);
    const std::size_t index = Index(number);
    if (Seen(index)) {
        ++duplicates_;
        return;
    }
    bits_[index / 64] |= std::uint64_t{1} << (index % 64);
    ++seenInWindow_;
    ++unique_;
    if (number < highest_)
        ++outOfOrder_;
    else
        highest_ = number;
}

void SequenceTracker::AddRetiredMissing(std::uint64_t first, std::uint64_t last) {
    retiredMissing_ += last - first + 1;
    KeepRange(retiredRanges_, first, last, kRangesKept);
}

void SequenceTracker::Retire(std::uint64_t floor) {
    // Past the whole window, the numbers have no bits: all of them are missing.
    const std::uint64_t end = floor - floor_ > window_ ? floor_ + window_ : floor;
    for (std::uint64_t number = floor_; number < end;) {
        // A word's bits at a time, up to the end of the word, the ring or the stretch.
        const std::size_t index = Index(number);
        const std::uint64_t span = std::min<std::uint64_t>({64 - index % 64, window_ - index, end - number});
        const std::uint64_t mask = (span == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1) << (index % 64);
        std::uint64_t& word = bits_[index / 64];
        const std::uint64_t seen = word & mask;
        word &= ~mask;
        const auto seenCount = static_cast<std::uint64_t>(std::popcount(seen));
        seenInWindow_ -= seenCount;
        if (seenCount != span) {
            const bool noMoreKept = retiredRanges_.size() == kRangesKept && retiredRanges_.back().last + 1 < number;
            if (noMoreKept) {
                retiredMissing_ += span - seenCount;
            } else {
                for (std::uint64_t k = 0; k < span; ++k)
                    if (!((seen >> (index % 64 + k)) & 1)) AddRetiredMissing(number + k, number + k);
            }
        }
        number += span;
    }
    if (floor > end) AddRetiredMissing(end, floor - 1);
    floor_ = floor;
}

std::uint64_t SequenceTracker::Missing() const {
    if (expected_) return *expected_ - unique_;
    const std::uint64_t inWindow = highest_ >= floor_ ? highest_ - floor_ + 1 - seenInWindow_ : 0;
    return retiredMissing_ + inWindow;
}

std::vector<NumberRange> SequenceTracker::MissingRanges() const {
    std::vector<NumberRange> ranges = retiredRanges_;
    const std::uint64_t top = expected_ ? *expected_ : highest_;
    for (std::uint64_t number = floor_; number <= top && number >= floor_;) {
        const std::size_t index = Index(number);
        // Whole words of numbers that came are passed over at once.
        if (index % 64 == 0 && top - number >= 63 && bits_[index / 64] == ~std::uint64_t{0}) {
            number += 64;
            continue;
        }
        if (!Seen(index) && !KeepRange(ranges, number, number, kRangesKept)) break;
        ++number;
    }
    return ranges;
}

}  // namespace pulsegram
