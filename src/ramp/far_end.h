#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "receive/counting.h"
#include "receive/event_loop.h"
#include "receive/listen_address.h"
#include "receive/report.h"
#include "syslog/net/tls_context.h"

namespace pulsegram {

// The receiver at the pipeline's far end, in the ramp's own process: pulsegram-receive's loop on
// a thread of its own for the whole ramp, so that no step is counted by a receiver that has just
// started, and a pipeline that reconnects slowly to a destination that went away (syslog-ng waits
// a minute) never sees one go.
class FarEnd {
public:
    using Clock = std::chrono::steady_clock;

    // What the receiver has counted so far, as its last tick saw it.
    struct SoFar {
        std::uint64_t received = 0;
        std::uint64_t kernelDrops = 0;
        // The epoch before the first message.
        Clock::time_point lastArrival;
    };

    // Listens at address from now on; one it cannot listen at is an EIdException. report tells
    // each fault on the way in, from the receiver's thread.
    // tls: the listener's side of a tls:// address; its warnings are told through report too.
    FarEnd(const ListenAddress& address, const std::optional<TlsSettings>& tls,
           std::function<void(const std::string&)> report);
    // Stops the receiver, if Stop was not called.
    ~FarEnd();
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    SoFar Now() const;
    // Reads what already waits in the sockets, stops, and gives the counts of the whole ramp.
    ReceiveSummary Stop();

private:
    void Run();

    std::unique_ptr<const TlsServerContext> tls_;
    MessageCounter counter_;
    std::atomic<bool> stop_{false};
    std::optional<EventLoop> loop_;
    mutable std::mutex mutex_;
    SoFar soFar_;
    // A failure of the loop itself (epoll), told when the ramp stops.
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace pulsegram
