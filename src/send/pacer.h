#pragma once

#include <chrono>
#include <cstdint>

namespace pulsegram {

// A fixed schedule of messages at a rate: message k (from 0) is due at start + k / rate. Each
// due time is reckoned from the start, never from the message before, so waits that end late
// do not add up to drift. A sender that fell further behind than kMostBehind (a reconnect, a
// receiver that stopped reading) goes on at the rate from where it is: the schedule moves on
// rather than have it catch up in a burst above the rate, which would cause the very drops a
// tester is measuring.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // How late a sender may be and still catch up: more than a sleep's usual overshoot and a
    // batch's time, so that a sender that keeps up is not told it did not.
    static constexpr std::chrono::milliseconds kMostBehind{20};

    // rate 0: no schedule, everything is due at once.
    Pacer(double rate, Clock::time_point start) : rate_(rate), start_(start), origin_(start) {}

    // How many messages from message next on are due at now; moves the schedule on when
    // message next is more than kMostBehind late.
    std::uint64_t DueCount(std::uint64_t next, Clock::time_point now);
    Clock::time_point DueTime(std::uint64_t message) const;
    // Whether count messages that were all sent by sentBy kept to the schedule as it stood at the
    // start: the rate they were sent at is within 1 % of the asked rate, or they were behind by no
    // more than a millisecond (the clock's and the system's own unevenness over a short run).
    bool Held(std::uint64_t count, Clock::time_point sentBy) const;

private:
    double rate_;
    Clock::time_point start_;
    // The start of the schedule as it stands now: later than start_ by what the sender lost.
    Clock::time_point origin_;
};

}  // namespace pulsegram
