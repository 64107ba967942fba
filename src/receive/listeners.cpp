/*
 * Opens the sockets a run listens on and turns peers' addresses into text. OpenListener resolves
 * the address, sets the options, and only then binds, so that no traffic meets a half-configured
 * socket; each failing step throws through CannotListen, and the FileDescriptor and the address
 * list are released by their owners. KernelDrops serves both as a check at opening and as a later
 * reading of the drop count. PeerTexts caches what PeerText makes, under a fixed-size key of raw
 * address bytes.
 */
#include "receive/listeners.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "command_line/host_port.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

// Bursts of datagrams wait here while the loop counts; the kernel caps it at rmem_max unless the
// process may force it.
constexpr int kReceiveBufferBytes = 32 << 20;

[[noreturn]] void CannotListen(const ListenAddress& address, const std::string& reason) {
    throw EIdException("Cannot listen on " + ListenAddressText(address) + ": " + reason);
}

void SetOption(int socket, int level, int name, int value, const ListenAddress& address, const char* what) {
    if (setsockopt(socket, level, name, &value, sizeof value) != 0)
        CannotListen(address, std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

FileDescriptor OpenListener(const ListenAddress& address) {
    const int type = address.transport == ListenTransport::Udp ? SOCK_DGRAM : SOCK_STREAM;
    addrinfo hints{};
    hints.ai_socktype = type;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int error = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); error != 0)
        CannotListen(address, gai_strerror(error));
    // Frees the address list on every way out, the throws of CannotListen included.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);

    // Only the first address found is used, so a name that resolves to several listens on one.
    // Setting the flags in the call itself leaves no moment in which another thread's exec could
    // inherit the socket.
    FileDescriptor socket(::socket(found->ai_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) CannotListen(address, std::strerror(errno));
    if (found->ai_family == AF_INET6)
        SetOption(socket.Get(), IPPROTO_IPV6, IPV6_V6ONLY, 1, address, "cannot keep to IPv6");
    if (type == SOCK_STREAM) {
        // Lets a restarted receiver bind while old connections linger in TIME_WAIT. UDP goes
        // without it, since on Linux it could let two sockets share one port and split or hide the
        // datagrams.
        SetOption(socket.Get(), SOL_SOCKET, SO_REUSEADDR, 1, address, "cannot reuse the address");
    } else {
        // The kernel caps the size at rmem_max, and only a privileged process may force it past:
        // a smaller buffer drops sooner, and its drops are counted all the same.
        const int size = kReceiveBufferBytes;
        if (setsockopt(socket.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            SetOption(socket.Get(), SOL_SOCKET, SO_RCVBUF, size, address, "cannot size the receive buffer");
        SetOption(socket.Get(), SOL_SOCKET, SO_RXQ_OVFL, 1, address, "cannot count the kernel's drops");
        // Read again at the end of the run, since a datagram tells only the drops before it.
        if (!KernelDrops(socket.Get()))
            CannotListen(address, std::string("cannot read the kernel's count of drops: ") + std::strerror(errno));
    }
    if (bind(socket.Get(), found->ai_addr, found->ai_addrlen) != 0) CannotListen(address, std::strerror(errno));
    if (type == SOCK_STREAM && listen(socket.Get(), SOMAXCONN) != 0) CannotListen(address, std::strerror(errno));
    return socket;
}

std::optional<std::uint32_t> KernelDrops(int udpSocket) {
    std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
    socklen_t length = sizeof memory;
    if (getsockopt(udpSocket, SOL_SOCKET, SO_MEMINFO, memory.data(), &length) != 0) return std::nullopt;
    // The kernel sets length to the bytes it filled in. The drops stand at index 8, so 32 bytes or
    // fewer do not reach them and at least 36 are needed.
    if (length <= SK_MEMINFO_DROPS * sizeof(std::uint32_t)) {
        // getsockopt succeeded here and left errno alone, so it is set by hand for the caller,
        // which prints it.
        errno = ENOPROTOOPT;
        return std::nullopt;
    }
    return memory[SK_MEMINFO_DROPS];
}

std::string PeerText(const sockaddr_storage& address) {
    char host[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &six.sin6_addr, host, sizeof host);
        return HostPortText(host, ntohs(six.sin6_port));
    }
    // Any family other than AF_INET6 is read as IPv4, so callers must pass one of the two.
    const auto& four = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &four.sin_addr, host, sizeof host);
    return HostPortText(host, ntohs(four.sin_port));
}

const std::string& PeerTexts::Of(const sockaddr_storage& address) {
    Key key{};
    key[0] = static_cast<unsigned char>(address.ss_family);
    if (address.ss_family == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(&key[2], &six.sin6_port, sizeof six.sin6_port);
        std::memcpy(&key[4], &six.sin6_addr, sizeof six.sin6_addr);
    } else {
        const auto& four = reinterpret_cast<const sockaddr_in&>(address);
        std::memcpy(&key[2], &four.sin_port, sizeof four.sin_port);
        std::memcpy(&key[4], &four.sin_addr, sizeof four.sin_addr);
    }
    if (const auto found = texts_.find(key); found != texts_.end()) return found->second;
    // The whole cache goes at once, which needs no record of age; this is what ends the life of
    // references returned earlier.
    if (texts_.size() >= kMostKept) texts_.clear();
    return texts_.emplace(key, PeerText(address)).first->second;
}

std::size_t PeerTexts::KeyHash::operator()(const Key& key) const noexcept {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

}  // namespace pulsegram
