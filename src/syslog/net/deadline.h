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
// false at the deadline, and once a stop was requested; a failure of poll itself is thrown as
// the socket error.
bool WaitForSocket(int socket, short events, Deadline deadline);

// Sleeps until the deadline, or until a stop is requested; false in that case.
bool SleepUntil(Deadline deadline);

// The process is asked to stop (Ctrl-C): every wait of every thread ends at once, and later ones
// do not wait. Safe to call from a signal handler, once PrepareForStopRequests has run.
void PrepareForStopRequests();
void RequestStop();
bool StopRequested();

}  // namespace pulsegram
