/*
 * Feeds streams of sequence numbers to a SequenceTracker and compares all its accounts at once,
 * gathered by CountsOf into a Counts value. Two tests use tables worked out by hand, for edge
 * cases such as gaps, repeats, late numbers and huge jumps. The third builds random streams and
 * checks the tracker against a plain model that remembers each number in a set. In both modes the
 * numbers start at 1; with an expected count the end is known, and without one it is the highest
 * number seen.
 */
#include "syslog/verify/sequence_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pulsegram {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The tables and CountsOf fill this by position, and the first seven fields share one type, so
// reordering them would change the meaning of each row without a compile error.
struct Counts {
    std::uint64_t received, unique, duplicates, outOfOrder, outOfRange, tooLate, missing;
    // Holds only the first SequenceTracker::kRangesKept gaps, while missing counts the numbers of
    // all gaps.
    std::vector<NumberRange> ranges;

    bool operator==(const Counts&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    out << "received " << c.received << " unique " << c.unique << " duplicates " << c.duplicates << " out of order "
        << c.outOfOrder << " out of range " << c.outOfRange << " too late " << c.tooLate << " missing " << c.missing
        << " ranges";
    for (const NumberRange& range : c.ranges) out << " [" << range.first << "," << range.last << "]";
    return out;
}

Counts CountsOf(const SequenceTracker& tracker) {
    return {tracker.Received(),   tracker.Unique(),  tracker.Duplicates(), tracker.OutOfOrder(),
            tracker.OutOfRange(), tracker.TooLate(), tracker.Missing(),    tracker.MissingRanges()};
}

// Both ends are included, and a last below first gives an empty list. Keep last + step within 64
// bits and step above 0, or the loop does not end.
std::vector<std::uint64_t> Span(std::uint64_t first, std::uint64_t last, std::uint64_t step = 1) {
    std::vector<std::uint64_t> numbers;
    for (std::uint64_t n = first; n <= last; n += step) numbers.push_back(n);
    return numbers;
}

std::vector<std::uint64_t> Join(std::initializer_list<std::vector<std::uint64_t>> parts) {
    std::vector<std::uint64_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One range for each single missing number: Singles(2, 200, 2) gives the hundred ranges [2,2],
// [4,4] up to [200,200].
std::vector<NumberRange> Singles(std::uint64_t first, std::uint64_t last, std::uint64_t step) {
    std::vector<NumberRange> ranges;
    for (std::uint64_t n = first; n <= last; n += step) ranges.push_back({n, n});
    return ranges;
}

TEST(SequenceTracker, CountsWhatArrivedAndFindsWhatIsMissing) {
    const struct {
        const char* name;
        std::optional<std::uint64_t> expected;
        // How far back numbers are remembered when no count is expected. With a window of 64 and
        // 100 as the highest, 37 to 100 are remembered: a second 37 is a duplicate, while 36 is
        // too late even though it came before.
        std::uint64_t window;
        std::vector<std::uint64_t> numbers;
        // Each number received is exactly one of unique, duplicate, out of range or too late; out
        // of order is a part of unique. In the row with every fault, 1 2 4 4 3 7 10 11 0 makes 9
        // received: 6 unique, the second 4 a duplicate, 11 and 0 out of range, with 3 out of order
        // and 5, 6, 8, 9 missing.
        Counts counts;
    } cases[] = {
        {"all expected, in order", 10, 0, Span(1, 10), {10, 10, 0, 0, 0, 0, 0, {}}},
        {"expected, with every fault", 10, 0, {1, 2, 4, 4, 3, 7, 10, 11, 0}, {9, 6, 1, 1, 2, 0, 4, {{5, 6}, {8, 9}}}},
        {"expected, none came", 5, 0, {}, {0, 0, 0, 0, 0, 0, 5, {{1, 5}}}},
        {"expected, a whole word of bits missing",
         1000,
         0,
         Join({Span(1, 63), Span(128, 998), {1000}}),
         {935, 935, 0, 0, 0, 0, 65, {{64, 127}, {999, 999}}}},
        {"gaps below the highest", std::nullopt, 64, {1, 2, 5, 3, 9}, {5, 5, 0, 1, 0, 0, 4, {{4, 4}, {6, 8}}}},
        {"a stream that starts late misses the first numbers",
         std::nullopt,
         64,
         {5, 6},
         {2, 2, 0, 0, 0, 0, 4, {{1, 4}}}},
        {"a gap that left the window stays missing, and a number below the window is too late",
         std::nullopt,
         64,
         Join({Span(1, 49), Span(51, 200), {10, 50}}),
         {201, 199, 0, 0, 0, 2, 1, {{50, 50}}}},
        {"within the window a repeat is a duplicate",
         std::nullopt,
         64,
         Join({Span(1, 100), {100, 37}}),
         {102, 100, 2, 0, 0, 0, 0, {}}},
        {"just below the window", std::nullopt, 64, Join({Span(1, 100), {36}}), {101, 100, 0, 0, 0, 1, 0, {}}},
        {"a jump far past the window",
         std::nullopt,
         64,
         {1, 1000000000000, 3},
         {3, 2, 0, 0, 0, 1, 999999999998, {{2, 999999999999}}}},
        {"the highest number there is", std::nullopt, 64, {kMax, 1}, {2, 1, 0, 0, 0, 1, kMax - 1, {{1, kMax - 1}}}},
        {"the first hundred ranges of two hundred",
         std::nullopt,
         64,
         Span(1, 401, 2),
         {201, 201, 0, 0, 0, 0, 200, Singles(2, 200, 2)}},
        {"the first hundred ranges, expected",
         400,
         0,
         Span(1, 399, 2),
         {200, 200, 0, 0, 0, 0, 200, Singles(2, 200, 2)}},
    };
    for (const auto& c : cases) {
        SequenceTracker tracker(c.expected, c.window);
        for (const std::uint64_t number : c.numbers) tracker.Add(number);
        EXPECT_EQ(CountsOf(tracker), c.counts) << c.name;
        // Without an expected count a run is never complete, even when nothing is missing, because
        // more numbers could follow.
        EXPECT_EQ(tracker.Complete(), c.expected && c.counts.missing == 0) << c.name;
    }
}

// A run under way counts as missing only what is below the highest number seen, as a run without
// an expected count does at its end.
TEST(SequenceTracker, MissingSoFarIsWhatIsBelowTheHighestNumberSeen) {
    const struct {
        std::optional<std::uint64_t> expected;
        std::vector<std::uint64_t> numbers;
        // In the third row 1001 is out of range and must not raise the highest number, which stays
        // 7, so only 5 and 6 are missing. In the fourth, 1, 4, 7 and 10 leave 6 of 10.
        std::uint64_t missingSoFar;
    } cases[] = {
        {1000, {}, 0},
        {1000, Span(1, 10), 0},
        {1000, {1, 2, 4, 4, 3, 7, 1001, 0}, 2},
        {10, Span(1, 10, 3), 6},
        {std::nullopt, {1, 2, 5, 3, 9}, 4},
        {std::nullopt, {}, 0},
    };
    for (const auto& c : cases) {
        SequenceTracker tracker(c.expected, 64);
        for (const std::uint64_t number : c.numbers) tracker.Add(number);
        EXPECT_EQ(tracker.MissingSoFar(), c.missingSoFar) << c.numbers.size() << " numbers";
    }
}

// Against a model that keeps every number: a stream reordered within less than the window, with
// losses and repeats, must give the same accounts with or without an expected count.
TEST(SequenceTracker, AgreesWithAModelThatKeepsEveryNumber) {
    // The fixed seed gives the same streams on each run, so a failing round can be repeated.
    std::mt19937_64 random(20);
    for (int round = 0; round < 20; ++round) {
        const std::uint64_t count = 5000;
        std::vector<std::uint64_t> numbers;
        for (std::uint64_t n = 1; n <= count; ++n) {
            // About one number in 50 is lost, and about one in 100 of the rest is sent twice. The
            // copies start side by side, and the shuffle below moves them apart.
            if (random() % 50 == 0) continue;
            numbers.push_back(n);
            if (random() % 100 == 0) numbers.push_back(n);
        }
        // Shuffled in blocks of 100, so that no number comes more than 100 late.
        for (std::size_t block = 0; block < numbers.size(); block += 100)
            std::shuffle(numbers.begin() + static_cast<std::ptrdiff_t>(block),
                         numbers.begin() + static_cast<std::ptrdiff_t>(std::min(numbers.size(), block + 100)), random);

        std::set<std::uint64_t> seen;
        std::uint64_t highest = 0;
        // Out of range and too late stay 0 in the model: the numbers run from 1 to count, and a
        // block of 100 entries spans far fewer numbers than the window of 256.
        Counts model{};
        for (const std::uint64_t n : numbers) {
            ++model.received;
            if (!seen.insert(n).second) {
                ++model.duplicates;
                // A repeat is left out before the order check, so it does not count as out of
                // order too.
                continue;
            }
            ++model.unique;
            // Compared before highest is raised, so the first number of a stream is never out of
            // order.
            if (n < highest) ++model.outOfOrder;
            highest = std::max(highest, n);
        }
        for (const std::optional<std::uint64_t> expected : {std::optional<std::uint64_t>(), std::optional(count)}) {
            Counts wanted = model;
            // If the very last numbers are lost, only the run with an expected count can know it;
            // the other ends at the highest number seen.
            const std::uint64_t top = expected ? count : highest;
            for (std::uint64_t n = 1; n <= top; ++n) {
                if (seen.count(n)) continue;
                ++wanted.missing;
                // Neighbouring losses join into one range: 5 and then 6 give [5,6]. The last range
                // can still grow when the list is full, but no new one is added.
                if (!wanted.ranges.empty() && wanted.ranges.back().last + 1 == n)
                    wanted.ranges.back().last = n;
                else if (wanted.ranges.size() < SequenceTracker::kRangesKept)
                    wanted.ranges.push_back({n, n});
            }
            SequenceTracker tracker(expected, 256);
            for (const std::uint64_t n : numbers) tracker.Add(n);
            EXPECT_EQ(CountsOf(tracker), wanted) << "round " << round << (expected ? " expected" : "");
        }
    }
}

}  // namespace
}  // namespace pulsegram
