#include "syslog/deadline.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "syslog/socket_layer.h"

namespace pulsegram {

Deadline DeadlineAfter(std::chrono::duration<double> seconds, Deadline now) {
    const std::chrono::duration<double> room = Deadline::max() - now;
    if (!(seconds < room)) return Deadline::max();
    return now + std::chrono::ceil<Deadline::duration>(std::max(seconds, std::chrono::duration<double>(0)));
}

bool WaitForSocket(int socket, short events, Deadline deadline) {
    pollfd state{socket, events, 0};
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        const int timeout =
            deadline == Deadline::max() ? -1 : static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
        const int ready = poll(&state, 1, timeout);
        if (ready > 0) return true;
        if (ready == 0 && (deadline == Deadline::max() || SteadyClock::now() >= deadline)) return false;
        if (ready < 0 && errno != EINTR) ThrowSocketError(errno);
    }
}

}  // namespace pulsegram
