/*
 * Sends syslog messages as frames over a TCP connection that is made when needed. Deliver drops a
 * connection that leads to an old host or port or that the receiver has closed, connects if there
 * is none, and gathers frames for WriteFrames, which advances sent as whole frames leave. A failed
 * connection attempt or write ends in Disconnect and DelayNextConnect, so the next Connect waits
 * first, and the error goes on to the caller.
 */
#include "syslog/stream_transport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>

#include "syslog/id_exception.h"
#include "syslog/socket_layer.h"

namespace pulsegram {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFirstBackoff{100};
constexpr std::chrono::milliseconds kLongestBackoff{3200};
// Frames are gathered into writes of about this size.
constexpr std::size_t kWriteBytes = 256 * 1024;

// Rounded up, so that 0.4 ms left waits 1 ms and does not count as expired. A past deadline gives
// 0, since poll takes a negative timeout as no limit.
int MillisecondsUntil(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
}

}  // namespace

StreamTransport::StreamTransport(pulsegram::Framing framing) : framing_(framing) {}

StreamTransport::~StreamTransport() { Disconnect(); }

void StreamTransport::SetActive(bool active) {
    if (active == Active()) return;
    if (active)
        Connect();
    else
        Disconnect();
}

// sent is both input and output: delivery starts at messages[sent], and after an exception it
// tells how far whole frames were handed over, so the caller can go on from there.
void StreamTransport::Deliver(std::span<const std::string_view> messages, std::size_t& sent) {
    if (Active() && (Host() != connectedHost_ || Port() != connectedPort_)) Disconnect();
    if (Active()) {
        try {
            CheckConnection();
        } catch (...) {
            Disconnect();
            DelayNextConnect();
            throw;
        }
    }
    if (!Active()) Connect();
    std::exception_ptr refused;
    while (sent < messages.size() && !refused) {
        frames_.clear();
        frameEnds_.clear();
        // The size is tested before a frame is added, so a message longer than kWriteBytes still
        // goes out whole, and the last frame may pass that size.
        for (std::size_t next = sent; next < messages.size() && frames_.size() < kWriteBytes; ++next) {
            try {
                AppendFrame(frames_, messages[next], framing_);
            } catch (const EIdException&) {
                refused = std::current_exception();  // sent after the frames before it
                break;
            }
            frameEnds_.push_back(frames_.size());
        }
        WriteFrames(sent);
    }
    if (refused) std::rethrow_exception(refused);
}

void StreamTransport::WriteFrames(std::size_t& sent) {
    std::size_t written = 0;
    auto frameEnd = frameEnds_.begin();
    while (written < frames_.size()) {
        try {
            written += WriteSome(std::string_view(frames_).substr(written));
        } catch (...) {
            // Part of a frame may be out already, and a new frame after it would garble the
            // stream, so the connection cannot be kept.
            Disconnect();
            DelayNextConnect();
            throw;
        }
        // With frames ending at 10, 25 and 40 and 30 bytes written, sent grows by two; the third
        // frame waits for the next write.
        for (; frameEnd != frameEnds_.end() && *frameEnd <= written; ++frameEnd) ++sent;
    }
}

std::size_t StreamTransport::WriteSome(std::string_view bytes) {
    while (true) {
        const ssize_t written = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written >= 0) return static_cast<std::size_t>(written);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitForSocket(POLLOUT, Deadline::max());
        } else if (errno != EINTR) {
            ThrowSocketError(errno);
        }
    }
}

// Finds a closed connection before messages are handed to it: a send may still succeed after the
// receiver has closed.
void StreamTransport::CheckConnection() {
    pollfd state{socket_, POLLIN | POLLRDHUP, 0};
    if (poll(&state, 1, 0) <= 0) return;
    if (state.revents & POLLERR) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length);
        ThrowSocketError(error);
    }
    char unused[4096];
    ssize_t received;
    while ((received = recv(socket_, unused, sizeof unused, MSG_DONTWAIT)) > 0) {
    }
    if (received == 0 || (state.revents & (POLLRDHUP | POLLHUP)))
        throw EIdException("Connection closed by the receiver.");
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowSocketError(errno);
}

void StreamTransport::WaitForSocket(short events, Deadline deadline) const {
    pollfd state{socket_, events, 0};
    while (true) {
        const int timeout = deadline == Deadline::max() ? -1 : MillisecondsUntil(deadline);
        const int ready = poll(&state, 1, timeout);
        if (ready > 0) return;
        if (ready == 0) ThrowSocketError(ETIMEDOUT);
        if (errno != EINTR) ThrowSocketError(errno);
    }
}

void StreamTransport::Connect() {
    const std::uint16_t port = CheckedPort(Port());
    PrepareConnect();
    if (SteadyClock::now() < nextConnect_) std::this_thread::sleep_until(nextConnect_);
    try {
        // Starts after the backoff sleep; name resolution, the attempts at all addresses and
        // StartSession share it.
        const Deadline deadline = SteadyClock::now() + connectTimeout_;
        std::exception_ptr failure;
        for (const SocketAddress& address : Stack().ResolveAddresses(Host(), port, SOCK_STREAM)) {
            try {
                socket_ = ConnectTo(address, deadline);
                break;
            } catch (const EIdException&) {
                failure = std::current_exception();
            }
        }
        if (socket_ < 0) std::rethrow_exception(failure);
        connectedHost_ = Host();
        connectedPort_ = Port();
        StartSession(deadline);
    } catch (...) {
        // Once a socket is connected, this runs EndSession even when StartSession failed midway,
        // so EndSession must cope with a half-made session.
        Disconnect();
        DelayNextConnect();
        throw;
    }
    backoff_ = std::chrono::milliseconds(0);
}

int StreamTransport::ConnectTo(const SocketAddress& address, Deadline deadline) const {
    const int socketHandle = Stack().NewSocket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK);
    try {
        if (connect(socketHandle, address.Get(), address.length) != 0) {
            if (errno != EINPROGRESS) ThrowSocketError(errno);
            pollfd state{socketHandle, POLLOUT, 0};
            int ready;
            while ((ready = poll(&state, 1, MillisecondsUntil(deadline))) < 0 && errno == EINTR) {
            }
            if (ready == 0) ThrowSocketError(ETIMEDOUT);
            // A non-blocking connect that has finished shows as writable even when it failed;
            // SO_ERROR tells which.
            int error = 0;
            socklen_t length = sizeof error;
            if (ready < 0 || getsockopt(socketHandle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            if (error != 0) ThrowSocketError(error);
        }
        // Frames are gathered into large writes here already; the system's own delay would only
        // hold back the last one.
        const int on = 1;
        setsockopt(socketHandle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    } catch (...) {
        Stack().CloseSocket(socketHandle);
        throw;
    }
    return socketHandle;
}

void StreamTransport::Disconnect() {
    if (socket_ < 0) return;
    // The session ends while its socket is still open; the -1 below makes a second call do
    // nothing.
    EndSession();
    Stack().CloseSocket(socket_);
    socket_ = -1;
}

// Failures in a row wait 100, 200, 400 and so on up to 3200 ms; a successful Connect resets the
// series.
void StreamTransport::DelayNextConnect() {
    backoff_ = backoff_.count() == 0 ? kFirstBackoff : std::min(backoff_ * 2, kLongestBackoff);
    nextConnect_ = SteadyClock::now() + backoff_;
}

}  // namespace pulsegram
