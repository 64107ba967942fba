#include "send/pacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "syslog/net/deadline.h"

namespace pulsegram {

std::uint64_t Pacer::DueCount(std::uint64_t next, Clock::time_point now) {
    if (rate_ == 0) return std::numeric_limits<std::uint64_t>::max();
    if (now - DueTime(next) > kMostBehind)
        origin_ = now - std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(next) / rate_));
    if (now < origin_) return 0;
    const std::chrono::duration<double> elapsed = now - origin_;
    // Messages 0 .. floor(elapsed * rate) are due.
    const double due = std::floor(elapsed.count() * rate_) + 1;
    const double limit = static_cast<double>(std::numeric_limits<std::uint64_t>::max() / 2);
    const auto dueMessages = static_cast<std::uint64_t>(std::min(due, limit));
    return dueMessages > next ? dueMessages - next : 0;
}

Pacer::Clock::time_point Pacer::DueTime(std::uint64_t message) const {
    if (rate_ == 0) return origin_;
    // A tiny rate puts a message beyond any clock: the due time saturates instead of overflowing.
    return DeadlineAfter(std::chrono::duration<double>(static_cast<double>(message) / rate_), origin_);
}

double Pacer::AchievedRate(std::uint64_t count, Clock::time_point sentBy) const {
    if (rate_ == 0 || count == 0) return 0;
    // On the schedule, count messages take count / rate: the last is due at (count - 1) / rate
    // and the next one a period later.
    const std::chrono::duration<double> took = sentBy - start_;
    return static_cast<double>(count) / std::max(took.count() + 1 / rate_, static_cast<double>(count) / rate_);
}

bool Pacer::Held(std::uint64_t count, Clock::time_point sentBy) const {
    if (rate_ == 0 || count == 0) return true;
    const double scheduled = static_cast<double>(count) / rate_;
    const double behind = static_cast<double>(count) / AchievedRate(count, sentBy) - scheduled;
    return behind <= 0.001 || scheduled / (scheduled + behind) >= 0.99;
}

Pacer::Clock::time_point ReplayPacer::DueTime(std::optional<std::int64_t> captured, std::uint64_t round,
                                              Clock::time_point now) {
    if (round != round_) {
        round_ = round;
        origin_.reset();
        previousCaptured_.reset();
    }
    if (!captured) return previousDue_;
    const bool later = previousCaptured_ && *captured > *previousCaptured_;
    previousCaptured_ = captured;
    if (!origin_) origin_.emplace(previousDue_, *captured);
    if (!later) return previousDue_;
    const std::chrono::duration<double, std::micro> gap(static_cast<double>(*captured - origin_->second) / speed_);
    const Clock::time_point due = std::max(DeadlineAfter(gap, origin_->first), previousDue_);
    if (now - due > Pacer::kMostBehind) {
        origin_->first += now - due;
        held_ = false;
        return previousDue_ = now;
    }
    return previousDue_ = due;
}

}  // namespace pulsegram
