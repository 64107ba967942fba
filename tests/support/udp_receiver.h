#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "syslog/message/date_time.h"

namespace pulsegram::testing {

struct Datagram {
    std::string bytes;
    std::string sourceAddress;
    std::uint16_t sourcePort = 0;
};

// A UDP socket bound on a loopback address, IPv4 or IPv6 (an ephemeral port unless one is asked for) that
// hands back every datagram it receives, byte for byte.
class UdpReceiver {
public:
    // receiveBufferBytes: the socket's receive buffer, beyond the system's limit where the
    // process may; 0 keeps the system's default.
    explicit UdpReceiver(const std::string& address = "127.0.0.1", std::uint16_t port = 0, int receiveBufferBytes = 0);
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // The next datagram, or nothing when none arrives within the timeout.
    std::optional<Datagram> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(2));

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// The host name as the system reports it now.
std::string SystemHostName();

inline Clock FixedClock(DateTime moment) {
    return [moment] { return moment; };
}

}  // namespace pulsegram::testing
