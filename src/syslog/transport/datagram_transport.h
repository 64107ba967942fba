#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "syslog/net/file_descriptor.h"
#include "syslog/transport/transport.h"

namespace pulsegram {

// The largest payload this sender puts in one UDP datagram: what IPv4 carries (65535 less the
// IP and UDP headers). A receiver takes up to 65535, the most a datagram can have on any family.
inline constexpr std::size_t kLargestDatagramSent = 65507;

// Refuses (EMessageRefused) a payload that does not fit in one datagram.
void CheckDatagramSize(std::string_view payload);

enum class DatagramRules {
    // The window's: an IPv4 socket made on activation; Host resolved at every send (LOCALHOST
    // and dotted quads without a lookup); one unconnected send-to per message; nothing retried.
    Window,
    // Host resolved to IPv4 or IPv6 by the system's lookup once per destination; a socket of
    // that family connected to it; batches in sendmmsg calls; a shortage of system buffers is
    // waited out instead of dropping the message.
    Connected,
};

// One datagram socket that carries each message as one datagram. It is never bound
// explicitly, so every datagram of one socket leaves from the same source port.
class DatagramTransport : public Transport {
public:
    explicit DatagramTransport(DatagramRules rules);
    ~DatagramTransport() override;

    DatagramRules Rules() const { return rules_; }
    // The destination is only stored; it is taken at the next send.
    void SetHost(std::string host) { SetDestination(std::move(host), Port()); }
    void SetPort(std::int32_t port) { SetDestination(Host(), port); }

    bool Active() const override { return socket_.Valid(); }
    // Under the Connected rules, activation resolves Host and connects the new socket.
    void SetActive(bool active) override;
    bool BroadcastEnabled() const { return broadcastEnabled_; }
    void SetBroadcastEnabled(bool enabled);
    // Under the Connected rules: the path of a local datagram socket (as /dev/log) to send to
    // instead of Host and Port.
    const std::string& SocketPath() const { return socketPath_; }
    void SetSocketPath(std::string path) { socketPath_ = std::move(path); }

    // A message is Refused when it does not fit in a datagram, and Lost when the system did
    // not take it.
    BatchOutcome SendBatch(std::span<const std::string_view> messages) override;

private:
    void SendTo(std::string_view payload);
    void SendConnected(std::span<const std::string_view> messages, std::size_t& sent);
    void MakeConnectedSocket();

    DatagramRules rules_;
    FileDescriptor socket_;
    bool broadcastEnabled_ = false;
    std::string socketPath_;
    // Under the Connected rules: the destination the socket is connected to.
    std::string connectedHost_;
    std::int32_t connectedPort_ = 0;
    std::vector<mmsghdr> headers_;
    std::vector<iovec> payloads_;
};

}  // namespace pulsegram
