#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "syslog/net/deadline.h"
#include "syslog/net/file_descriptor.h"
#include "syslog/net/id_component.h"
#include "syslog/net/tls_context.h"

namespace pulsegram {

class ByteChannel;

// Where a stream goes, plain or inside TLS, and how long its waits may be.
struct ConnectionSettings {
    ConnectionSettings(std::string destinationHost, std::int32_t destinationPort)
        : host(std::move(destinationHost)), port(destinationPort) {}

    std::string host;
    std::int32_t port;
    // The most that making a connection, with its handshakes, may take.
    std::chrono::milliseconds connectTimeout{5000};
    // The most that the receiver may take nothing (and, where it answers, answer nothing).
    std::chrono::milliseconds stallTimeout{10000};
    // TLS with this context; none for plain TCP.
    std::shared_ptr<const TlsClientContext> tls;
};

// Waits between failed tries that grow from 100 ms, doubling up to 3.2 s, and start over after
// a success. It never sleeps: it says when the next try may be made.
class Backoff {
public:
    Deadline ReadyAt() const { return readyAt_; }
    void Failed(Deadline now = SteadyClock::now());
    void Succeeded() { wait_ = {}; }

private:
    std::chrono::milliseconds wait_{0};
    Deadline readyAt_{};
};

// The TCP socket of one stream to a fixed destination: the host is looked up at each connect
// and its addresses are tried in turn, without blocking, within the connect timeout.
class StreamConnection : public TIdBaseComponent {
public:
    StreamConnection(std::string host, std::uint16_t port, std::chrono::milliseconds connectTimeout)
        : host_(std::move(host)), port_(port), connectTimeout_(connectTimeout) {}

    bool Connected() const { return socket_.Valid(); }
    // The connected, non-blocking socket.
    int Socket() const { return socket_.Get(); }
    // Connects; returns the deadline that the connect had, for what follows it (a handshake).
    // A failure is thrown as the last address's.
    Deadline Connect();
    void Close() { socket_.Reset(); }
    // Has the system acknowledge what arrives at once, until it next decides otherwise. A
    // receiver that answers in many small writes holds all but the first back (Nagle's
    // algorithm) until that one is acknowledged, and the usual delay of an acknowledgement
    // (40 ms) would then be paid by every wait for answers.
    void AcknowledgeAtOnce() const;

private:
    FileDescriptor ConnectTo(const SocketAddress& address, Deadline deadline) const;

    std::string host_;
    std::uint16_t port_;
    std::chrono::milliseconds connectTimeout_;
    FileDescriptor socket_;
};

// A stream transport's one connection and its channel, kept from batch to batch: made on
// demand, and dropped at a failure, which starts the back-off and is kept as the cause of the
// batches refused during it.
class StreamSession {
public:
    // The port is checked here: one outside 0..65535 is a range error. The settings outlive
    // the session.
    explicit StreamSession(const ConnectionSettings& settings);
    ~StreamSession();

    bool Open() const { return connection_.Connected(); }
    // Connects and starts the channel (TLS with settings.tls, or plain TCP), then runs greet, a
    // protocol's own opening, with the deadline the connect had. A failure of either is handled
    // as Break does, and thrown.
    void Connect(const std::function<void(Deadline)>& greet = {});
    // Connects again for the next batch, unless the back-off after a failure still holds: start
    // is the transport's own activation (Connect with its greeting). Returns why there is no
    // connection (the last failure during the back-off, or start's failure), or null once open.
    std::exception_ptr ConnectUnlessBackingOff(const std::function<void()>& start);
    // Drops the connection without waiting.
    void Close();
    // Drops the connection after the failure being handled (the current exception), which is
    // kept, and starts the back-off.
    void Break();

    ByteChannel& Channel() const { return *channel_; }
    const StreamConnection& Connection() const { return connection_; }
    pulsegram::Backoff& Backoff() { return backoff_; }
    Deadline ReadyAt() const { return backoff_.ReadyAt(); }
    // Why the last connection failed or broke.
    const std::exception_ptr& LastFailure() const { return lastFailure_; }

private:
    const ConnectionSettings& settings_;
    StreamConnection connection_;
    std::unique_ptr<ByteChannel> channel_;
    pulsegram::Backoff backoff_;
    std::exception_ptr lastFailure_;
};

}  // namespace pulsegram
