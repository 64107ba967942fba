#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pulsegram {

enum class ListenTransport { Udp, Tcp, Tls };

struct ListenAddress {
    ListenTransport transport = ListenTransport::Udp;
    // A numeric IPv4 or IPv6 address (without brackets) or a name the system looks up.
    std::string host;
    std::uint16_t port = 0;
};

// 514, or 6514 for TLS (RFC 5425).
std::uint16_t DefaultPort(ListenTransport transport);

// "udp", "tcp" or "tls".
const char* TransportName(ListenTransport transport);

// "udp://127.0.0.1:514", "tls://[::1]:6514".
std::string ListenAddressText(const ListenAddress& address);

// "udp://HOST:PORT", "tcp://[IPv6]:PORT" or "tls://HOST:PORT"; the port may be left out for the
// transport's own.
// Anything else is an EUsageError.
ListenAddress ParseListenUrl(std::string_view url);

}  // namespace pulsegram
