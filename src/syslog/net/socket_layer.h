#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/host_name.h"
#include "syslog/shared_instance.h"

namespace pulsegram {

// The process's one wrapper of the system socket interface. The first network component
// that is constructed starts it, which reads the local host name once for the whole run;
// the last one to be destroyed stops it. Components hold a SocketLayer::Use for their life.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

class SocketLayer {
public:
    using Use = SharedInstance<SocketLayer>::Use;

    // The host name as the system reported it when the layer started.
    const std::string& LocalHostName() const { return localHost_->Name(); }

    // IPv4 address, in network byte order, that a destination text stands for: LOCALHOST in
    // any case is the loopback address, a dotted quad is taken as it is, anything else goes to
    // the system's name lookup.
    std::uint32_t ResolveHost(const std::string& host) const;

    // Every address, IPv4 or IPv6, that the system's lookup gives for host, in its order of
    // preference, with port set. A failed lookup is the layer's "Host not found." error.
    std::vector<SocketAddress> ResolveAddresses(const std::string& host, std::uint16_t port, int socketType) const;

    int NewSocket(int family, int type) const;
    int NewDatagramSocket(bool broadcastEnabled) const;
    void SetBroadcast(int socket, bool enabled) const;
    void CloseSocket(int socket) const;
    // Returns the number of bytes the system accepted.
    std::size_t SendTo(int socket, std::string_view payload, std::uint32_t address, std::uint16_t port) const;

private:
    friend class SharedInstance<SocketLayer>;
    SocketLayer() = default;

    LocalHost::Use localHost_;
};

// Parses a dotted IPv4 address: exactly four parts separated by ".", each a decimal number
// from 0 to 255. Returns false for anything else.
bool ParseDottedQuad(std::string_view text, std::uint32_t& networkOrderAddress);

// The Windows Sockets code and text under which a system error number is reported.
struct SocketErrorText {
    int code;
    std::string text;
};
SocketErrorText SocketErrorForErrno(int errnoValue);
[[noreturn]] void ThrowSocketError(int errnoValue);

// A port as the 16 bits that a socket address holds; anything outside 0..65535 is a range error.
std::uint16_t CheckedPort(std::int32_t port);

}  // namespace pulsegram
