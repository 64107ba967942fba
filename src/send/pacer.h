#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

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
    // The rate count messages that were all sent by sentBy went at, as Held reckons it: never
    // above the asked rate, since a sender ahead of time waits; 0 without a rate or a message.
    double AchievedRate(std::uint64_t count, Clock::time_point sentBy) const;

private:
    double rate_;
    Clock::time_point start_;
    // The start of the schedule as it stands now: later than start_ by what the sender lost.
    Clock::time_point origin_;
};

// The schedule of a replayed log (--replay-speed): each line is due after the one that started
// its round's schedule by the gap between their time stamps divided by the speed, reckoned from
// that line and not from the one before, so that waits that end late do not add up. A line
// without a stamp, or with one no later than the line before's, is due with the line before; so
// is the first stamped line of a round, which starts the round's schedule right after the last
// line of the round before. As with Pacer, a sender more than kMostBehind late with a line goes
// on from where it is, the rest of the schedule moved on by what it lost, rather than catch up in
// a burst.
class ReplayPacer {
public:
    using Clock = Pacer::Clock;

    // speed: the log's gaps are divided by it (1: as they were captured).
    ReplayPacer(double speed, Clock::time_point start) : speed_(speed), previousDue_(start) {}

    // When the next line is due: captured, when it was captured (microseconds since 1970 UTC), if
    // it has a stamp; round, the log's round it is of (from 0); now, the time it was read at.
    Clock::time_point DueTime(std::optional<std::int64_t> captured, std::uint64_t round, Clock::time_point now);
    // Whether every line went within kMostBehind of its due time, as the schedule stood at the start.
    bool Held() const { return held_; }

private:
    double speed_;
    Clock::time_point previousDue_;
    std::optional<std::int64_t> previousCaptured_;
    std::uint64_t round_ = 0;
    // The line the round's schedule is reckoned from: when it was due and when it was captured.
    std::optional<std::pair<Clock::time_point, std::int64_t>> origin_;
    bool held_ = true;
};

}  // namespace pulsegram
