#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "receive/counting.h"
#include "receive/line_throttle.h"
#include "receive/listeners.h"
#include "syslog/net/deadline.h"
#include "syslog/net/file_descriptor.h"
#include "syslog/net/tls_context.h"

namespace pulsegram {

struct LoopSettings {
    std::size_t maxMessageBytes = 0;
    std::size_t maxConnections = 0;
    // When the run ends, whatever arrives.
    std::optional<Deadline> end;
    // The run ends when nothing arrived for this long.
    std::optional<std::chrono::duration<double>> idleTimeout;
    // Called every tickInterval while the run goes (the status line), when set.
    std::function<void()> tick;
    std::chrono::milliseconds tickInterval{250};
    // Called after each round of reads (the message lines leave), when set.
    std::function<void()> afterReads;
    // The TLS listeners' side of their sessions; it outlives the loop. Null without TLS listeners.
    const TlsServerContext* tls = nullptr;
    // A TLS connection whose handshake is not done by then, or whose peer takes nothing its
    // session owes it for as long, is closed as a failed one.
    std::chrono::duration<double> handshakeTimeout{10};
};

// What went wrong on the way in, apart from what the messages' numbers say.
struct LoopCounts {
    // Datagrams the kernel dropped for want of room in a socket's buffer.
    std::uint64_t kernelDrops = 0;
    // Datagrams longer than the limit, cut and not counted as messages.
    std::uint64_t oversizeDatagrams = 0;
    // Connections closed for breaking their framing or the limit, or broken off by a reset, an
    // alert or a failed read.
    std::uint64_t brokenStreams = 0;
    // Connections inside a message when the run ended: the part that came is not counted.
    std::uint64_t cutOffAtEnd = 0;
    // Connections closed at once since the limit of connections was reached.
    std::uint64_t refusedConnections = 0;
    // TLS connections closed because their handshake failed or took too long, or their peer
    // abused or stalled its session.
    std::uint64_t failedHandshakes = 0;
    std::uint64_t connections = 0;
    std::size_t openConnections = 0;
};

// One thread that waits on every listener and connection at once (epoll) and hands each message
// to the counter as it is read: datagrams in batches (recvmmsg), streams through their channel
// and their own deframer, so that a slow or hostile peer holds up no one else. A TLS handshake
// goes step by step as its socket becomes ready, within its own deadline.
class EventLoop {
public:
    struct Listener {
        ListenAddress address;
        FileDescriptor socket;
    };

    // report tells one fault (a broken connection, a datagram too long) as a line; each kind of
    // fault at most once a second, with a count of those not told (LineThrottle).
    EventLoop(std::vector<Listener> listeners, MessageCounter& counter, LoopSettings settings,
              std::function<void(const std::string&)> report);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Until the end, the idle timeout, every expected number, or a stop request (Ctrl-C). Then
    // the connections still open are closed; one inside a message is reported and counted, its
    // message not. Only a connection that ends in order (FIN, or TLS close_notify) hands on a
    // last message without its LF.
    void Run();

    const LoopCounts& Counts() const { return counts_; }

private:
    struct Connection;

    void Watch(int socket, std::uint64_t tag);
    // Waits on the connection's socket for these events (EPOLLIN or EPOLLOUT) from now on.
    void Rewatch(Connection& connection, std::uint32_t events);
    void ReceiveDatagrams(std::size_t listener);
    // A datagram tells the drops before it alone: a burst dropped whole, with nothing after it,
    // is found in the socket's own count.
    void CountUnseenDrops();
    void Accept(std::size_t listener);
    void ReadConnection(int socket);
    // The next step of a TLS handshake; true once it is done.
    bool Handshake(Connection& connection);
    // Closes the connections whose handshake, or whose peer's taking what it is owed, is past
    // its deadline.
    void EndLateTlsWaits(Deadline now);
    // After a read: what the socket is watched for, and from when a peer that takes nothing is late.
    void FollowTlsWrites(Connection& connection);
    void FailTls(Connection& connection, const std::string& reason);
    // Counts the messages of the last read, which came on connection.
    void Count(const Connection& connection);
    // Whether the connection's stream stops inside a message; its deframer is of no use after.
    static bool CutInsideAMessage(Connection& connection);
    // How a connection ended, which decides what becomes of a message it left unfinished.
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
    void CloseConnection(int socket, Ending ending);
    // "tls://127.0.0.1:6514 from 127.0.0.1:40000: " and the fault; without a peer, the listener's
    // own fault.
    void Report(std::size_t listener, const std::string& peer, const std::string& fault);

    std::vector<Listener> listeners_;
    MessageCounter& counter_;
    LoopSettings settings_;
    LineThrottle throttle_;
    FileDescriptor epoll_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    // Per UDP listener: the kernel's running count of drops.
    std::vector<std::uint32_t> drops_;
    PeerTexts peerTexts_;
    std::vector<char> datagrams_;
    std::string read_;
    std::vector<std::string_view> messages_;
    // The handshakes under way and the sessions whose peer takes nothing, by deadline (one
    // timeout for both, so they come in order).
    std::deque<std::pair<Deadline, int>> tlsDeadlines_;
    // TLS connections whose last read stopped at its size: the session may hold more, which no
    // event of the socket would announce. Read again after each wait, through rereads_, which
    // keeps its room from turn to turn.
    std::vector<int> unfinishedReads_;
    std::vector<int> rereads_;
    Deadline lastArrival_;
    bool refusalTold_ = false;
    LoopCounts counts_;
};

}  // namespace pulsegram
