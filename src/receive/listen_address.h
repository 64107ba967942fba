#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/transport_kind.h"

namespace pulsegram {

// The transports a receiver listens on: of the kinds both programs speak, udp, tcp and tls, and
// no other, with their values, so that they take their names.
enum class ListenTransport {
    Udp = static_cast<int>(TransportKind::Udp),
    Tcp = static_cast<int>(TransportKind::Tcp),
    Tls = static_cast<int>(TransportKind::Tls),
};

struct ListenAddress {
    ListenTransport transport = ListenTransport::Udp;
    // A numeric IPv4 or IPv6 address (without brackets) or a name the system looks up.
    std::string host;
    std::uint16_t port = 0;
};

// 514, or 6514 for TLS (RFC 5425).
std::uint16_t DefaultPort(ListenTransport transport);

// "udp", "tcp" or "tls".
std::string_view TransportName(ListenTransport transport);

// "udp://127.0.0.1:514", "tls://[::1]:6514".
std::string ListenAddressText(const ListenAddress& address);

// "udp://HOST:PORT", "tcp://[IPv6]:PORT" or "tls://HOST:PORT"; the port may be left out for the
// transport's own. Anything else is an EUsageError that names the option it was given to.
ListenAddress ParseListenUrl(std::string_view url, std::string_view option = "--listen");

}  // namespace pulsegram
