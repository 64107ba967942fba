/*
 * Turns host names and ports into socket addresses, opens sockets and sends datagrams over them,
 * throwing EIdSocketError when a lookup or one of these calls fails. IPv4 addresses pass from
 * ResolveHost to SendTo in network byte order, while ports stay in host order until they are
 * written into a sockaddr. Failed system calls go through ThrowSocketError, which translates
 * errno; failed lookups go through ThrowHostNotFound, because getaddrinfo returns its own kind of
 * error code. The layer keeps no descriptor, so whoever receives one from NewSocket must hand it
 * to CloseSocket.
 */
#include "syslog/net/socket_layer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "syslog/ascii.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

constexpr int kHostNotFound = 11001;

// Zero means the lookup itself succeeded but gave nothing usable; gai_strerror would describe that
// as success, hence the separate text.
[[noreturn]] void ThrowHostNotFound(int lookupResult) {
    throw EIdSocketError(kHostNotFound, "Host not found.",
                         lookupResult == 0 ? "No address" : gai_strerror(lookupResult));
}

std::uint32_t LookUpIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &answer);
    if (result != 0 || answer == nullptr) ThrowHostNotFound(result);
    // Only the first answer is used, and it must be copied out before freeaddrinfo releases the
    // list.
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(answer);
    return address;
}

}  // namespace

EIdSocketError::EIdSocketError(int code, const std::string& text, std::string systemText)
    : EIdException("Socket Error # " + std::to_string(code) + "\r\n" + text),
      code_(code),
      systemText_(std::move(systemText)) {}

std::uint32_t SocketLayer::ResolveHost(const std::string& host) const {
    if (EqualsIgnoringAsciiCase(host, "LOCALHOST")) return htonl(INADDR_LOOPBACK);
    std::uint32_t address = 0;
    // Numeric addresses are settled here without a system lookup.
    if (ParseDottedQuad(host, address)) return address;
    return LookUpIPv4(host);
}

std::vector<SocketAddress> SocketLayer::ResolveAddresses(const std::string& host, std::uint16_t port,
                                                         int socketType) const {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = socketType;
    addrinfo* answer = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &answer);
    if (result != 0 || answer == nullptr) ThrowHostNotFound(result);
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        SocketAddress& address = addresses.emplace_back();
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        // The lookup was given no service, so its entries carry no port; the field to fill depends
        // on the family.
        if (entry->ai_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
        else
            reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
    }
    freeaddrinfo(answer);
    // Reached when the lookup answered but every entry was of another family and skipped.
    if (addresses.empty()) ThrowHostNotFound(0);
    return addresses;
}

int SocketLayer::NewSocket(int family, int type) const {
    // Setting close-on-exec at creation leaves no moment in which another thread's exec could
    // inherit the socket.
    const int socketHandle = socket(family, type | SOCK_CLOEXEC, 0);
    if (socketHandle < 0) ThrowSocketError(errno);
    return socketHandle;
}

int SocketLayer::NewDatagramSocket(bool broadcastEnabled) const {
    const int socketHandle = NewSocket(AF_INET, SOCK_DGRAM);
    // The caller has not received the handle yet, so a failure here must close it or it would
    // leak.
    try {
        SetBroadcast(socketHandle, broadcastEnabled);
    } catch (...) {
        close(socketHandle);
        throw;
    }
    return socketHandle;
}

void SocketLayer::SetBroadcast(int socketHandle, bool enabled) const {
    const int value = enabled ? 1 : 0;
    if (setsockopt(socketHandle, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) ThrowSocketError(errno);
}

void SocketLayer::CloseSocket(int socketHandle) const { close(socketHandle); }

std::size_t SocketLayer::SendTo(int socketHandle, std::string_view payload, std::uint32_t address,
                                std::uint16_t port) const {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = address;
    destination.sin_port = htons(port);
    const ssize_t sent = sendto(socketHandle, payload.data(), payload.size(), 0,
                                reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    // Tested before the cast, which would turn -1 into a huge byte count.
    if (sent < 0) ThrowSocketError(errno);
    return static_cast<std::size_t>(sent);
}

bool ParseDottedQuad(std::string_view text, std::uint32_t& networkOrderAddress) {
    std::uint32_t hostOrder = 0;
    int parts = 0;
    std::size_t position = 0;
    while (true) {
        unsigned value = 0;
        std::size_t digits = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[position] - '0');
            // Checking after each digit keeps value at 2559 or less, so a long run of digits
            // cannot overflow it.
            if (value > 255) return false;
            ++position;
            ++digits;
        }
        if (digits == 0) return false;
        hostOrder = hostOrder << 8 | value;
        if (++parts == 4) break;
        if (position >= text.size() || text[position] != '.') return false;
        ++position;
    }
    // Refuses anything after the fourth part, as in "1.2.3.4."; the output is written only past
    // this point.
    if (position != text.size()) return false;
    networkOrderAddress = htonl(hostOrder);
    return true;
}

void ThrowSocketError(int errnoValue) {
    const SocketErrorText error = SocketErrorForErrno(errnoValue);
    throw EIdSocketError(error.code, error.text, std::strerror(errnoValue));
}

std::uint16_t CheckedPort(std::int32_t port) {
    // Checked before narrowing, since 65536 would otherwise become port 0.
    if (port < 0 || port > 65535) throw ERangeError();
    return static_cast<std::uint16_t>(port);
}

SocketErrorText SocketErrorForErrno(int errnoValue) {
    switch (errnoValue) {
        case EACCES: return {10013, "Access denied."};
        case EINVAL: return {10022, "Invalid argument."};
        case EMFILE:
        case ENFILE: return {10024, "Too many open files."};
        case EAFNOSUPPORT: return {10047, "Address family not supported by protocol family."};
        case EADDRNOTAVAIL: return {10049, "Cannot assign requested address."};
        case ENETDOWN: return {10050, "Network is down."};
        case ENETUNREACH: return {10051, "Network is unreachable."};
        case ENOBUFS:
        case ENOMEM: return {10055, "No buffer space available."};
        case EHOSTUNREACH: return {10065, "No route to host."};
        // An error without an entry above keeps its errno number as the code.
        default: return {errnoValue, std::strerror(errnoValue)};
    }
}

}  // namespace pulsegram
