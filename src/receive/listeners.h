#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "receive/listen_address.h"
#include "syslog/net/file_descriptor.h"

struct sockaddr_storage;

namespace pulsegram {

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
