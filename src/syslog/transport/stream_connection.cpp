/*
 * Makes a TCP connection and keeps it with its channel until it is closed or breaks.
 * StreamSession::Connect has StreamConnection try the addresses, puts a TLS or plain channel on
 * the socket and runs the greeting, all on one deadline. A failure there goes through Break, which
 * stores the exception and has Backoff set when ConnectUnlessBackingOff may try again.
 */
#include "syslog/transport/stream_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "syslog/id_exception.h"
#include "syslog/net/plain_channel.h"
#include "syslog/net/socket_layer.h"
#include "syslog/net/tls_channel.h"

namespace pulsegram {
namespace {

constexpr std::chrono::milliseconds kFirstBackoff{100};
constexpr std::chrono::milliseconds kLongestBackoff{3200};

}  // namespace

void Backoff::Failed(Deadline now) {
    // Failures in a row give waits of 100, 200, 400, 800, 1600 and 3200 ms, then 3200 ms each
    // time. A wait of zero marks a fresh start.
    wait_ = wait_.count() == 0 ? kFirstBackoff : std::min(wait_ * 2, kLongestBackoff);
    readyAt_ = now + wait_;
}

Deadline StreamConnection::Connect() {
    socket_.Reset();
    const Deadline deadline = SteadyClock::now() + connectTimeout_;
    std::exception_ptr failure;
    for (const SocketAddress& address : Stack().ResolveAddresses(host_, port_, SOCK_STREAM)) {
        try {
            socket_ = ConnectTo(address, deadline);
            return deadline;
        } catch (const EIdException&) {
            failure = std::current_exception();
        }
    }
    std::rethrow_exception(failure);
}

FileDescriptor StreamConnection::ConnectTo(const SocketAddress& address, Deadline deadline) const {
    FileDescriptor made(Stack().NewSocket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK));
    if (connect(made.Get(), address.Get(), address.length) != 0) {
        if (errno != EINPROGRESS) ThrowSocketError(errno);
        if (!WaitForSocket(made.Get(), POLLOUT, deadline)) ThrowSocketError(ETIMEDOUT);
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(made.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error != 0) ThrowSocketError(error);
    }
    // Frames are gathered into large writes here already; the system's own delay would only
    // hold back the last one.
    const int on = 1;
    setsockopt(made.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return made;
}

void StreamConnection::AcknowledgeAtOnce() const {
    const int on = 1;
    setsockopt(socket_.Get(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

StreamSession::StreamSession(const ConnectionSettings& settings)
    : settings_(settings), connection_(settings.host, CheckedPort(settings.port), settings.connectTimeout) {}

// Defined here because the header only declares ByteChannel, and deleting channel_ needs the whole
// type.
StreamSession::~StreamSession() = default;

void StreamSession::Connect(const std::function<void(Deadline)>& greet) {
    try {
        const Deadline deadline = connection_.Connect();
        if (settings_.tls)
            channel_ = std::make_unique<TlsChannel>(*settings_.tls, connection_.Socket(), settings_.host);
        else
            channel_ = std::make_unique<PlainChannel>(connection_.Socket());
        channel_->Start(deadline);
        if (greet) greet(deadline);
    } catch (const EIdException&) {
        Break();
        throw;
    }
}

std::exception_ptr StreamSession::ConnectUnlessBackingOff(const std::function<void()>& start) {
    if (SteadyClock::now() < ReadyAt()) return lastFailure_;
    try {
        start();
    } catch (const EIdException&) {
        // A failure in Connect is already stored and counted by Break, so here it is only handed
        // back.
        return std::current_exception();
    }
    return nullptr;
}

void StreamSession::Close() {
    // The channel works on the connection's socket, so it goes while that is still open.
    channel_.reset();
    connection_.Close();
}

void StreamSession::Break() {
    // Must run while an exception is being handled: otherwise this is null, and batches refused
    // during the back-off would get no cause.
    lastFailure_ = std::current_exception();
    Close();
    backoff_.Failed();
}

}  // namespace pulsegram
