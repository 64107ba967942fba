#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "receive/connection.h"
#include "receive/counting.h"
#include "receive/datagram_reader.h"
#include "receive/line_throttle.h"
#include "receive/listeners.h"
#include "receive/loop_counts.h"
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
    // The run ends once this is set and what already waits in the sockets has been read: another
    // thread's end (pulsegram-ramp's), when given.
    const std::atomic<bool>* stop = nullptr;
    // Each called every interval while the run goes (the status line, the statistics lines), on
    // a schedule from the start of the run that late calls do not push back, with the kernel's
    // drops of the UDP listeners brought up to date in Counts().
    struct Tick {
        std::chrono::duration<double> interval;
        std::function<void()> call;
    };
    std::vector<Tick> ticks;
    // Called after each round of reads (the message lines leave), when set.
    std::function<void()> afterReads;
    // The TLS listeners' side of their sessions; it outlives the loop. Null without TLS listeners.
    const TlsServerContext* tls = nullptr;
    // A TLS connection whose handshake is not done by then, or whose peer takes nothing its
    // session owes it for as long, is closed as a failed one.
    std::chrono::duration<double> handshakeTimeout{10};
};

// One thread that waits on every listener and connection at once (epoll) and hands each ready
// socket to what reads it: a UDP listener's to the DatagramReader, a connection's to its
// InboundConnection, so that a slow or hostile peer holds up no one else. The loop accepts,
// keeps the limit of connections, their table and the deadlines of their TLS sessions.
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

    // Until the end, the idle timeout or every expected number, once what already waits in the
    // sockets has been read; or until a stop request (Ctrl-C). Then
    // the connections still open are closed; one inside a message is reported and counted, its
    // message not. Only a connection that ends in order (FIN, or TLS close_notify) hands on a
    // last message without its LF.
    void Run();

    const LoopCounts& Counts() const { return counts_; }

private:
    // One round: waits until wake at the latest for sockets that are ready, and serves each of
    // them and each read to repeat; returns how many it served.
    std::size_t WaitAndServe(Deadline wake);
    void Watch(int socket, std::uint64_t tag);
    // Drops the kernel counted on the UDP listeners that no datagram has told of yet.
    void CountUnseenDrops();
    // Waits on the socket for these events from now on.
    void Rewatch(int socket, std::uint32_t events);
    void Accept(std::size_t listener);
    void ServeConnection(int socket);
    // Closes the connections whose handshake, or whose peer's taking what it is owed, is past
    // its deadline.
    void EndLateTlsWaits(Deadline now);
    void CloseConnection(int socket, InboundConnection::Ending ending);
    // "tls://127.0.0.1:6514 from 127.0.0.1:40000: " and the fault; without a peer, the listener's
    // own fault.
    void Report(std::size_t listener, const std::string& peer, const std::string& fault);

    std::vector<Listener> listeners_;
    MessageCounter& counter_;
    LoopSettings settings_;
    LineThrottle throttle_;
    FileDescriptor epoll_;
    LoopCounts counts_;
    DatagramReader datagrams_;
    ConnectionContext connectionContext_;
    std::unordered_map<int, std::unique_ptr<InboundConnection>> connections_;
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
};

}  // namespace pulsegram
