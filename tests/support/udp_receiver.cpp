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

UdpReceiver::UdpReceiver(const std::string& address, std::uint16_t port) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) Fail("receiver socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        throw std::runtime_error("receiver address " + address);
    if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int bindErrno = errno;
        close(socket_);
        errno = bindErrno;
        Fail("bind " + address + ":" + std::to_string(port));
    }
    socklen_t length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
}

UdpReceiver::~UdpReceiver() { close(socket_); }

std::optional<Datagram> UdpReceiver::Receive(std::chrono::milliseconds timeout) {
    pollfd waiting{socket_, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(timeout.count()));
    if (ready < 0) Fail("poll");
    if (ready == 0) return std::nullopt;
    std::vector<char> buffer(65536);
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t received =
        recvfrom(socket_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (received < 0) Fail("recvfrom");
    char sourceText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &source.sin_addr, sourceText, sizeof sourceText);
    return Datagram{std::string(buffer.data(), static_cast<std::size_t>(received)), sourceText, ntohs(source.sin_port)};
}

std::string SystemHostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

}  // namespace pulsegram::testing
