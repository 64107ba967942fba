#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "command_line/transport_kind.h"
#include "syslog/net/file_descriptor.h"

struct sockaddr_storage;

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
// transport's own.
// Anything else is an EUsageError.
ListenAddress ParseListenUrl(std::string_view url);

// A bound socket, non-blocking: TCP (and so TLS) listening, UDP with a large receive buffer and the kernel's
// count of the datagrams it dropped for want of room (SO_RXQ_OVFL on each datagram, and KernelDrops
// at any time); a kernel that cannot tell that count is a failure. An IPv6 socket takes IPv6
// alone, so that [::] and 0.0.0.0 can both be listened on. A failure is an EIdException:
// "Cannot listen on tcp://127.0.0.1:514: Address already in use".
FileDescriptor OpenListener(const ListenAddress& address);

// The datagrams a UDP socket's kernel has dropped since it was opened (SO_MEMINFO), a count that
// wraps at 2^32; nullopt, with errno, when the kernel does not tell.
std::optional<std::uint32_t> KernelDrops(int udpSocket);

// A peer's address as "127.0.0.1:40000" or "[::1]:40000".
std::string PeerText(const sockaddr_storage& address);

// PeerText, made once for each address: a busy UDP listener would otherwise spend a tenth of its
// time formatting the same few addresses again for every datagram. A flood from ever new
// addresses costs at most kMostKept texts.
class PeerTexts {
public:
    static constexpr std::size_t kMostKept = 65536;

    // Valid until the next call.
    const std::string& Of(const sockaddr_storage& address);

private:
    // The family, port and address bytes.
    using Key = std::array<unsigned char, 20>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    std::unordered_map<Key, std::string, KeyHash> texts_;
};

}  // namespace pulsegram
