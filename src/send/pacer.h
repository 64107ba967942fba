#pragma once

#include <chrono>
#include <cstdint>

namespace pulsegram {

// A fixed schedule of messages at a rate: message k (from 0) is due at start + k / rate. Each
// due time is reckoned from the start, never from the message before, so waits that end late
// do not add up to drift; a sender that fell behind catches up at once.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // rate 0: no schedule, everything is due at once.
    Pacer(double rate, Clock::time_point start) : rate_(rate), start_(start) {}

    // How many messages from message next on are due at now.
    std::uint64_t DueCount(std::uint64_t next, Clock::time_point now) const;
    Clock::time_point DueTime(std::uint64_t message) const;

private:
    double rate_;
    Clock::time_point start_;
};

}  // namespace pulsegram
