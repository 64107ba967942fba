#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receive/listen_address.h"
#include "receive/loop_counts.h"
#include "syslog/framing/stream_deframer.h"
#include "syslog/net/deadline.h"
#include "syslog/net/file_descriptor.h"

namespace pulsegram {

class ByteChannel;
class MessageCounter;
class TlsChannel;
class TlsServerContext;

// What the connections of one loop share: where their messages, counts and faults go, the TLS
// side of their sessions, and the room each read uses in turn, so that a read allocates nothing.
struct ConnectionContext {
    MessageCounter& counter;
    LoopCounts& counts;
    FaultReport report;
    std::size_t maxMessageBytes = 0;
    // Null without TLS listeners; it outlives the connections.
    const TlsServerContext* tls = nullptr;
    // A TLS connection whose handshake is not done by then, or whose peer takes nothing its
    // session owes it for as long, is closed as a failed one.
    std::chrono::duration<double> handshakeTimeout{10};
    std::string read;
    std::vector<std::string_view> messages;
};

// One accepted connection of a TCP or TLS listener, as the loop hands it its socket's events: its
// channel, its TLS handshake step by step, its reads through its own deframer to the counter, and
// its way of ending, which decides what becomes of a message it left unfinished.
class InboundConnection {
public:
    // How a connection ended.
    enum class Ending {
        // FIN, or TLS close_notify: an LF message without its LF is the last message.
        Orderly,
        // A TLS connection closed without close_notify, which may have cut it short.
        Unconfirmed,
        // Still open when the run ended.
        RunOver,
        // Broken (a reset, an alert, a failed handshake, a framing fault) and told already, or
        // closed before its first byte.
        Broken,
    };

    // What a turn of the connection leaves the loop to do.
    struct Turn {
        // Messages came (the idle timeout waits for messages, not bytes).
        bool messages = false;
        // The session may hold more than the read took, which no event of the socket would
        // announce: read again after the wait.
        bool unfinished = false;
        // Wait on the socket for these events (EPOLLIN or EPOLLOUT) from now on.
        std::optional<std::uint32_t> rewatch;
        // The connection is late unless its session is done waiting by then (TlsEnd).
        bool newDeadline = false;
        // Close the connection, which ended so.
        std::optional<Ending> ending;
    };

    // A TLS connection's handshake begins, against its deadline. A TLS session that cannot be
    // made is an EIdException.
    InboundConnection(FileDescriptor socket, std::string peer, std::size_t listener, ListenTransport transport,
                      ConnectionContext& context);
    ~InboundConnection();
    InboundConnection(const InboundConnection&) = delete;
    InboundConnection& operator=(const InboundConnection&) = delete;

    // Its socket is ready: the next step of its handshake, then what arrived.
    Turn Serve();
    // Whether end is the deadline the connection waits on now: its handshake, or its peer taking
    // what it is owed.
    bool WaitsFor(Deadline end) const { return tlsEnd_ == end && (handshaking_ || stalled_); }
    // A deadline of its TLS session is due (TlsEnd, as it was when the connection was made or
    // when a turn said newDeadline): a handshake not done, or a session whose peer still takes
    // nothing it is owed, is told and fails; nullopt when the deadline no longer holds.
    std::optional<Ending> EndIfLate(Deadline end);
    // What becomes of a message it left unfinished; the loop closes its socket after.
    void End(Ending ending);

    bool Handshaking() const { return handshaking_ != nullptr; }
    Deadline TlsEnd() const { return tlsEnd_; }

private:
    // The next step of a TLS handshake; true once it is done.
    bool Handshake(Turn& turn);
    // After a read: what the socket is watched for, and from when a peer that takes nothing is late.
    void FollowTlsWrites(Turn& turn);
    void Watch(std::uint32_t events, Turn& turn);
    Ending FailTls(const std::string& reason);
    // Counts the messages of the last read.
    void Count(Turn& turn);
    // Whether the stream stops inside a message; the deframer is of no use after.
    bool CutInsideAMessage();
    void Report(const std::string& fault);

    ConnectionContext& context_;
    FileDescriptor socket_;
    std::unique_ptr<ByteChannel> channel_;
    // The TLS channel, and the same while its handshake is not done.
    TlsChannel* tls_ = nullptr;
    TlsChannel* handshaking_ = nullptr;
    // When the handshake must be done, or the peer must have taken what its session owes it.
    Deadline tlsEnd_;
    // The session waits for its peer to take what it owes it (see TlsChannel::WaitsToWrite).
    bool stalled_ = false;
    // What the socket is watched for.
    std::uint32_t events_;
    StreamDeframer deframer_;
    std::string peer_;
    std::size_t listener_;
    ListenTransport transport_;
    // Bytes came: a reset before any is a probe of the port, which lost nothing.
    bool anyBytes_ = false;
};

}  // namespace pulsegram
