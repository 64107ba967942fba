/*
 * Binds a UDP socket to a numeric IPv4 or IPv6 address and hands out its datagrams one at a time,
 * each with its source. The constructor does all the setup and leaves the port really bound in
 * port_, so a sender can be aimed at it afterwards. What is sent before Receive is called waits in
 * the kernel's receive buffer, whose size therefore limits how large a burst can be. A failure to
 * create, bind or read the socket throws, while a quiet socket gives an empty result.
 */
#include "udp_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace pulsegram::testing {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

UdpReceiver::UdpReceiver(const std::string& address, std::uint16_t port, int receiveBufferBytes) {
    const bool v6 = address.find(':') != std::string::npos;
    socket_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) Fail("receiver socket");
    // SO_RCVBUFFORCE may exceed the system's limit but needs CAP_NET_ADMIN. Without that right the
    // plain option is tried, which the kernel caps at the limit.
    if (receiveBufferBytes > 0 &&
        setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBufferBytes, sizeof receiveBufferBytes) != 0)
        setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    sockaddr_storage local{};
    socklen_t length;
    int parsed;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        parsed = inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&local);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        parsed = inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        length = sizeof *in4;
    }
    // inet_pton returns 0 for malformed text without setting errno, so this error carries the
    // address instead. The destructor does not run when a constructor throws, hence the close
    // here.
    if (parsed != 1) {
        close(socket_);
        throw std::runtime_error("receiver address " + address);
    }
    if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), length) != 0) {
        // close may overwrite errno, which Fail turns into the text.
        const int bindErrno = errno;
        close(socket_);
        errno = bindErrno;
        Fail("bind " + address + ":" + std::to_string(port));
    }
    // With port 0 the system picks the port during bind, so it has to be read back.
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

UdpReceiver::~UdpReceiver() { close(socket_); }

std::optional<Datagram> UdpReceiver::Receive(std::chrono::milliseconds timeout) {
    pollfd waiting{socket_, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(timeout.count()));
    if (ready < 0) Fail("poll");
    if (ready == 0) return std::nullopt;
    // Larger than any UDP payload, so recvfrom cannot cut a datagram short.
    std::vector<char> buffer(65536);
    sockaddr_storage source{};
    socklen_t length = sizeof source;
    const ssize_t received =
        recvfrom(socket_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (received < 0) Fail("recvfrom");
    char sourceText[INET6_ADDRSTRLEN] = {};
    std::uint16_t sourcePort;
    if (source.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&source);
        inet_ntop(AF_INET6, &in6->sin6_addr, sourceText, sizeof sourceText);
        sourcePort = ntohs(in6->sin6_port);
    } else {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&source);
        inet_ntop(AF_INET, &in4->sin_addr, sourceText, sizeof sourceText);
        sourcePort = ntohs(in4->sin_port);
    }
    return Datagram{std::string(buffer.data(), static_cast<std::size_t>(received)), sourceText, sourcePort};
}

std::string SystemHostName() {
    // Zero-filled and one byte longer than gethostname is told, so a truncated name still ends in
    // NUL.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

}  // namespace pulsegram::testing
