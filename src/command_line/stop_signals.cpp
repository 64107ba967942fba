/*
 * Records the stopping signal in a flag and passes the request on to the waits.
 */
#include "command_line/stop_signals.h"

#include <signal.h>

#include <csignal>

#include "syslog/net/deadline.h"

namespace pulsegram {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

}  // namespace

void StopOnSignals() {
    // Must precede sigaction, as a signal may call RequestStop as soon as the handler is
    // installed.
    PrepareForStopRequests();
    struct sigaction stop {};
    stop.sa_handler = [](int signal) {
        stopSignal = signal;
        RequestStop();
    };
    stop.sa_flags = SA_RESETHAND;
    sigemptyset(&stop.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &stop, nullptr);
}

int StopSignal() { return stopSignal; }

}  // namespace pulsegram
