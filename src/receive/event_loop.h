#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "receive/counting.h"
#include "receive/listeners.h"
#include "syslog/deadline.h"
#include "syslog/file_descriptor.h"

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
};

// What went wrong on the way in, apart from what the messages' numbers say.
struct LoopCounts {
    // Datagrams the kernel dropped for want of room in a socket's buffer.
    std::uint64_t kernelDrops = 0;
    // Datagrams longer than the limit, cut and not counted as messages.
    std::uint64_t oversizeDatagrams = 0;
    // Connections closed for breaking their framing or the limit.
    std::uint64_t brokenStreams = 0;
    // Connections closed at once since the limit of connections was reached.
    std::uint64_t refusedConnections = 0;
    std::uint64_t connections = 0;
    std::size_t openConnections = 0;
};

// One thread that waits on every listener and connection at once (epoll) and hands each message
// to the counter as it is read: datagrams in batches (recvmmsg), streams through their channel
// and their own deframer, so that a slow or hostile peer holds up no one else.
class EventLoop {
public:
    struct Listener {
        ListenAddress address;
        FileDescriptor socket;
    };

    // report tells one fault (a broken connection, a datagram too long) as a line.
    EventLoop(std::vector<Listener> listeners, MessageCounter& counter, LoopSettings settings,
              std::function<void(const std::string&)> report);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Until the end, the idle timeout, every expected number, or a stop request (Ctrl-C). Then
    // the connections still open give up what they hold: a last message without its LF counts,
    // a frame cut short is reported.
    void Run();

    const LoopCounts& Counts() const { return counts_; }

private:
    struct Connection;

    void Watch(int socket, std::uint64_t tag);
    void ReceiveDatagrams(std::size_t listener);
    void Accept(std::size_t listener);
    void ReadConnection(int socket);
    void CloseConnection(int socket, bool finish);
    void Report(const std::string& text);

    std::vector<Listener> listeners_;
    MessageCounter& counter_;
    LoopSettings settings_;
    std::function<void(const std::string&)> report_;
    FileDescriptor epoll_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    // Per UDP listener: the kernel's running count of drops.
    std::vector<std::uint32_t> drops_;
    PeerTexts peerTexts_;
    std::vector<char> datagrams_;
    std::string read_;
    std::vector<std::string_view> messages_;
    Deadline lastArrival_;
    bool refusalTold_ = false;
    LoopCounts counts_;
};

}  // namespace pulsegram
