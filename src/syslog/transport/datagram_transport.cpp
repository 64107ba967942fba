/*
 * Sends each message as one datagram, under one of two rule sets. Under Window rules each message
 * resolves the host again and goes out through an unconnected socket; otherwise the socket is
 * connected once, to a local path or a resolved address, and messages leave in groups through
 * sendmmsg. SendBatch turns failures into an outcome holding the count completed, the kind of
 * fault and its exception.
 */
#include "syslog/transport/datagram_transport.h"

#include <poll.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

// The most messages that one sendmmsg call takes (UIO_MAXIOV).
constexpr std::size_t kMessagesPerCall = 1024;
// How long a send waits for the system to free buffers before it reports the shortage.
constexpr auto kBufferShortageWait = std::chrono::seconds(10);

}  // namespace

void CheckDatagramSize(std::string_view payload) {
    if (payload.size() > kLargestDatagramSent)
        throw EMessageRefused("A message of " + std::to_string(payload.size()) +
                              " bytes does not fit in one UDP datagram (at most " +
                              std::to_string(kLargestDatagramSent) + " bytes).");
}

DatagramTransport::DatagramTransport(DatagramRules rules) : rules_(rules) {}

DatagramTransport::~DatagramTransport() { SetActive(false); }

void DatagramTransport::SetActive(bool active) {
    if (active == Active()) return;
    if (!active) {
        socket_.Reset();
    } else if (rules_ == DatagramRules::Window) {
        socket_ = FileDescriptor(Stack().NewDatagramSocket(broadcastEnabled_));
    } else {
        MakeConnectedSocket();
    }
}

// Without a socket the setting is only stored, and is applied when one is made.
void DatagramTransport::SetBroadcastEnabled(bool enabled) {
    broadcastEnabled_ = enabled;
    if (Active()) Stack().SetBroadcast(socket_.Get(), enabled);
}

// socket_ and the remembered host and port change only after connect succeeds, so a failure leaves
// the transport inactive.
void DatagramTransport::MakeConnectedSocket() {
    if (!socketPath_.empty()) {
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        // An equal length is refused too, which keeps room for the terminating zero that the
        // cleared structure provides.
        if (socketPath_.size() >= sizeof local.sun_path) ThrowSocketError(ENAMETOOLONG);
        socketPath_.copy(local.sun_path, socketPath_.size());
        FileDescriptor made(Stack().NewSocket(AF_UNIX, SOCK_DGRAM));
        if (connect(made.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) ThrowSocketError(errno);
        socket_ = std::move(made);
        // Recorded for a local path as well, since SendConnected compares them before each batch
        // and would otherwise reconnect every time.
        connectedHost_ = Host();
        connectedPort_ = Port();
        return;
    }
    const std::uint16_t port = CheckedPort(Port());
    const SocketAddress destination = Stack().ResolveAddresses(Host(), port, SOCK_DGRAM).front();
    FileDescriptor made(Stack().NewSocket(destination.Family(), SOCK_DGRAM));
    Stack().SetBroadcast(made.Get(), broadcastEnabled_);
    if (connect(made.Get(), destination.Get(), destination.length) != 0) ThrowSocketError(errno);
    socket_ = std::move(made);
    connectedHost_ = Host();
    connectedPort_ = Port();
}

BatchOutcome DatagramTransport::SendBatch(std::span<const std::string_view> messages) {
    BatchOutcome outcome;
    try {
        if (rules_ == DatagramRules::Connected) {
            SendConnected(messages, outcome.completed);
        } else {
            // The count rises only after SendTo returns, so on a failure it is also the index of
            // the message that failed.
            for (; outcome.completed < messages.size(); ++outcome.completed) SendTo(messages[outcome.completed]);
        }
    } catch (const EMessageRefused&) {
        // Caught ahead of EIdException, so that a refused message is not reported as Lost.
        outcome.fault = SendFault::Refused;
        outcome.cause = std::current_exception();
    } catch (const EIdException&) {
        outcome.fault = SendFault::Lost;
        outcome.cause = std::current_exception();
    }
    return outcome;
}

void DatagramTransport::SendTo(std::string_view payload) {
    // Checked first, so an oversized message neither resolves the host nor opens a socket.
    CheckDatagramSize(payload);
    const std::uint32_t address = Stack().ResolveHost(Host());
    SetActive(true);
    const std::uint16_t port = CheckedPort(Port());
    if (Stack().SendTo(socket_.Get(), payload, address, port) != payload.size()) throw EIdNotAllBytesSent();
}

void DatagramTransport::SendConnected(std::span<const std::string_view> messages, std::size_t& sent) {
    // A changed destination needs a new socket, as the old one stays connected to the former
    // address.
    if (Active() && (Host() != connectedHost_ || Port() != connectedPort_)) SetActive(false);
    SetActive(true);
    // max() means that no shortage is under way.
    auto shortageSince = std::chrono::steady_clock::time_point::max();
    while (sent < messages.size()) {
        const std::size_t offered = std::min(messages.size() - sent, kMessagesPerCall);
        // Sized before the loop, because each header stores a pointer into payloads_ that a later
        // resize could invalidate.
        headers_.resize(offered);
        payloads_.resize(offered);
        std::size_t count = 0;
        for (; count < offered; ++count) {
            const std::string_view payload = messages[sent + count];
            // The messages before an oversized one go out first. With the third of three too
            // large, this round offers two; once both are sent, the next round starts at the
            // third, has count 0 and throws with sent at 2.
            if (payload.size() > kLargestDatagramSent) break;
            // iovec has no const form; sendmmsg only reads the bytes.
            payloads_[count] = {const_cast<char*>(payload.data()), payload.size()};
            headers_[count] = {};
            headers_[count].msg_hdr.msg_iov = &payloads_[count];
            headers_[count].msg_hdr.msg_iovlen = 1;
        }
        if (count == 0) CheckDatagramSize(messages[sent]);
        const int accepted = sendmmsg(socket_.Get(), headers_.data(), static_cast<unsigned>(count), 0);
        if (accepted >= 0) {
            // The system may take fewer than count; the next round resumes at the first message
            // not taken.
            sent += static_cast<std::size_t>(accepted);
            shortageSince = std::chrono::steady_clock::time_point::max();
            continue;
        }
        if (errno == EINTR) continue;
        // The blocking socket waits by itself while its send buffer is full; a shortage of the
        // system's buffers returns at once, so it is waited out here, within a bound.
        if (errno == ENOBUFS) {
            const auto now = std::chrono::steady_clock::now();
            // Keeps the start of the shortage over repeated failures; any successful call resets
            // it, so the bound applies to each shortage and not to the batch.
            shortageSince = std::min(shortageSince, now);
            if (now - shortageSince < kBufferShortageWait) {
                // With no descriptors, poll is just a 1 ms sleep between tries.
                poll(nullptr, 0, 1);
                continue;
            }
        }
        ThrowSocketError(errno);
    }
}

}  // namespace pulsegram
