/*
 * Bounds waits on the steady clock and lets one process-wide flag cut them short. Both waits go
 * through PollUntil, which sleeps in poll and works out the time left anew on every pass;
 * RequestStop sets the flag they look at.
 */
#include "syslog/deadline.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "syslog/socket_layer.h"

namespace pulsegram {

Deadline DeadlineAfter(std::chrono::duration<double> seconds, Deadline now) {
    const std::chrono::duration<double> room = Deadline::max() - now;
    // Written negated so that NaN, like infinity, ends here; a negative time becomes now.
    if (!(seconds < room)) return Deadline::max();
    return now + std::chrono::ceil<Deadline::duration>(std::max(seconds, std::chrono::duration<double>(0)));
}

namespace {

std::atomic<bool> stopRequested{false};

// Polls the descriptors (none, to sleep) until one is ready or the deadline: true when one is.
bool PollUntil(pollfd* state, nfds_t count, Deadline deadline) {
    while (true) {
        // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning at 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        const int timeout =
            deadline == Deadline::max() ? -1 : static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
        const int ready = poll(state, count, timeout);
        if (ready > 0) return true;
        if (ready == 0 && (deadline == Deadline::max() || SteadyClock::now() >= deadline)) return false;
        if (ready < 0 && errno == EINTR && StopRequested()) return false;
        if (ready < 0 && errno != EINTR) ThrowSocketError(errno);
    }
}

}  // namespace

bool WaitForSocket(int socket, short events, Deadline deadline) {
    pollfd state{socket, events, 0};
    return PollUntil(&state, 1, deadline);
}

bool SleepUntil(Deadline deadline) {
    if (StopRequested()) return false;
    PollUntil(nullptr, 0, deadline);
    // PollUntil gives false for the deadline and for a stop alike, so the flag is asked again.
    return !StopRequested();
}

void RequestStop() { stopRequested.store(true, std::memory_order_relaxed); }

bool StopRequested() { return stopRequested.load(std::memory_order_relaxed); }

}  // namespace pulsegram
