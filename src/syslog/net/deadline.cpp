#include "syslog/net/deadline.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "syslog/net/socket_layer.h"

namespace pulsegram {

// Deadline::max() stands for "never": only a caller's own choice of an endless time (a rate so
// small that the next message is due beyond any clock) leads to it, never a default.
Deadline DeadlineAfter(std::chrono::duration<double> seconds, Deadline now) {
    const std::chrono::duration<double> room = Deadline::max() - now;
    if (!(seconds < room)) return Deadline::max();
    return now + std::chrono::ceil<Deadline::duration>(std::max(seconds, std::chrono::duration<double>(0)));
}

namespace {

std::atomic<bool> stopRequested{false};
// Readable once a stop was requested, so that every wait of every thread sees it, whichever
// thread the signal interrupted.
int stopPipe[2] = {-1, -1};

// Polls the socket (none, to sleep) until it is ready, the deadline has passed or a stop was
// requested: true when it is ready.
bool PollUntil(std::optional<pollfd> socket, Deadline deadline) {
    pollfd watched[2] = {{stopPipe[0], POLLIN, 0}, socket.value_or(pollfd{-1, 0, 0})};
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        const int timeout =
            deadline == Deadline::max() ? -1 : static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
        const int ready = poll(watched, 2, timeout);
        if (ready < 0 && errno != EINTR) ThrowSocketError(errno);
        if (StopRequested()) return false;
        if (ready > 0) return true;
        if (ready == 0 && (deadline == Deadline::max() || SteadyClock::now() >= deadline)) return false;
    }
}

}  // namespace

bool WaitForSocket(int socket, short events, Deadline deadline) {
    return PollUntil(pollfd{socket, events, 0}, deadline);
}

bool SleepUntil(Deadline deadline) {
    PollUntil(std::nullopt, deadline);
    return !StopRequested();
}

void PrepareForStopRequests() {
    if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) ThrowSocketError(errno);
}

void RequestStop() {
    stopRequested.store(true, std::memory_order_relaxed);
    if (stopPipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = write(stopPipe[1], &wake, 1);
    }
}

bool StopRequested() { return stopRequested.load(std::memory_order_relaxed); }

}  // namespace pulsegram
