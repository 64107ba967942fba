#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pulsegram {

struct NumberRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    bool operator==(const NumberRange&) const = default;
};

// The accounts of one stream of numbered messages: what arrived, what arrived twice or out of
// order, and what is missing. A receiver runs for hours at millions of messages a second, so
// nothing is kept per message: a bit per number, for 1..expected when the run expects a count,
// else for a window of numbers that moves up with the highest number seen. A number that falls
// below the window cannot be told from a duplicate or from a missing one come late; it is counted
// as too late and changes nothing else, and what was missing stays missing.
class SequenceTracker {
public:
    // Numbers are expected from 1. window is rounded up to a multiple of 64; the default costs
    // 8 KiB a stream and lets a message come 65,535 numbers late before it is too late.
    static constexpr std::uint64_t kDefaultWindow = 65536;
    static constexpr std::size_t kRangesKept = 100;

    explicit SequenceTracker(std::optional<std::uint64_t> expected, std::uint64_t window = kDefaultWindow);

    void Add(std::uint64_t number);

    std::uint64_t Received() const { return received_; }
    std::uint64_t Unique() const { return unique_; }
    std::uint64_t Duplicates() const { return duplicates_; }
    // Arrived for the first time after a higher number.
    std::uint64_t OutOfOrder() const { return outOfOrder_; }
    // 0, or above the expected count.
    std::uint64_t OutOfRange() const { return outOfRange_; }
    std::uint64_t TooLate() const { return tooLate_; }
    // Of 1..expected; without an expected count, below the highest number seen.
    std::uint64_t Missing() const;
    // Below the highest number seen, expected count or not: what a stream still under way has
    // lost so far, since the numbers above may yet come.
    std::uint64_t MissingSoFar() const { return expected_ ? highest_ - unique_ : Missing(); }
    // The first kRangesKept missing ranges, in order.
    std::vector<NumberRange> MissingRanges() const;
    bool Complete() const { return expected_ && unique_ == *expected_; }

private:
    std::size_t Index(std::uint64_t number) const { return static_cast<std::size_t>((number - 1) % window_); }
    bool Seen(std::size_t index) const { return (bits_[index / 64] >> (index % 64)) & 1; }
    // Moves the window's floor up to floor; the numbers it passes that never came are missing.
    void Retire(std::uint64_t floor);
    void AddRetiredMissing(std::uint64_t first, std::uint64_t last);

    std::optional<std::uint64_t> expected_;
    std::uint64_t window_;
    std::vector<std::uint64_t> bits_;
    // The lowest number the window holds, and the highest seen (0 for none).
    std::uint64_t floor_ = 1;
    std::uint64_t highest_ = 0;
    std::uint64_t seenInWindow_ = 0;
    std::uint64_t retiredMissing_ = 0;
    std::vector<NumberRange> retiredRanges_;
    std::uint64_t received_ = 0;
    std::uint64_t unique_ = 0;
    std::uint64_t duplicates_ = 0;
    std::uint64_t outOfOrder_ = 0;
    std::uint64_t outOfRange_ = 0;
    std::uint64_t tooLate_ = 0;
};

}  // namespace pulsegram
