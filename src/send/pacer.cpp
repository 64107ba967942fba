#include "send/pacer.h"

#include <cmath>
#include <limits>

#include "syslog/net/deadline.h"

namespace pulsegram {

std::uint64_t Pacer::DueCount(std::uint64_t next, Clock::time_point now) const {
    if (rate_ == 0) return std::numeric_limits<std::uint64_t>::max();
    if (now < start_) return 0;
    const std::chrono::duration<double> elapsed = now - start_;
    // Messages 0 .. floor(elapsed * rate) are due.
    const double due = std::floor(elapsed.count() * rate_) + 1;
    const double limit = static_cast<double>(std::numeric_limits<std::uint64_t>::max() / 2);
    const auto dueMessages = static_cast<std::uint64_t>(std::min(due, limit));
    return dueMessages > next ? dueMessages - next : 0;
}

Pacer::Clock::time_point Pacer::DueTime(std::uint64_t message) const {
    if (rate_ == 0) return start_;
    // A tiny rate puts a message beyond any clock: the due time saturates instead of overflowing.
    return DeadlineAfter(std::chrono::duration<double>(static_cast<double>(message) / rate_), start_);
}

}  // namespace pulsegram
