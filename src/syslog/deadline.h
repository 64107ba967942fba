#pragma once

#include <chrono>

namespace pulsegram {

using SteadyClock = std::chrono::steady_clock;
// The moment by which a wait must have ended.
using Deadline = SteadyClock::time_point;

// now + seconds, saturated, so that a huge timeout given by a user means "a very long time"
// rather than an overflow into the past.
Deadline DeadlineAfter(std::chrono::duration<double> seconds, Deadline now = SteadyClock::now());

// Waits until the socket is ready for events (poll's), or the deadline has passed. Returns
// false at the deadline; a failure of poll itself is thrown as the socket error.
bool WaitForSocket(int socket, short events, Deadline deadline);

}  // namespace pulsegram
