#include "receive/event_loop.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "syslog/framing/stream_deframer.h"
#include "syslog/id_exception.h"
#include "syslog/net/plain_channel.h"
#include "syslog/net/tls_channel.h"

namespace pulsegram {
namespace {

// Listeners are told from connections by this bit of their epoll tag.
constexpr std::uint64_t kListenerTag = std::uint64_t{1} << 63;
constexpr std::size_t kBatch = 64;
// A read takes what a busy sender's socket holds in one go, yet is small enough that the other
// connections wait for no more than that.
constexpr std::size_t kReadBytes = 256 << 10;
// Ctrl-C is seen within this, whatever the loop waits for.
constexpr std::chrono::milliseconds kLongestWait{100};
// A datagram holds at most this many bytes of payload.
constexpr std::size_t kLargestDatagram = 65535;

}  // namespace

struct EventLoop::Connection {
    Connection(FileDescriptor descriptor, std::string from, std::size_t listener, ListenTransport kind,
               std::size_t maxBytes, const TlsServerContext* tlsContext)
        : socket(std::move(descriptor)),
          deframer(maxBytes),
          peer(std::move(from)),
          listenerIndex(listener),
          transport(kind) {
        if (kind == ListenTransport::Tls) {
            auto session = std::make_unique<TlsChannel>(*tlsContext, socket.Get());
            handshaking = session.get();
            tls = session.get();
            channel = std::move(session);
        } else {
            channel = std::make_unique<PlainChannel>(socket.Get());
        }
    }

    FileDescriptor socket;
    std::unique_ptr<ByteChannel> channel;
    // The TLS channel, and the same while its handshake is not done.
    TlsChannel* tls = nullptr;
    TlsChannel* handshaking = nullptr;
    // When the handshake must be done, or the peer must have taken what its session owes it.
    Deadline tlsEnd;
    // The session waits for its peer to take what it owes it (see TlsChannel::WaitsToWrite).
    bool stalled = false;
    // What the socket is watched for.
    std::uint32_t events = EPOLLIN;
    StreamDeframer deframer;
    std::string peer;
    std::size_t listenerIndex;
    ListenTransport transport;
    // Bytes came: a reset before any is a probe of the port, which lost nothing.
    bool anyBytes = false;
};

EventLoop::EventLoop(std::vector<Listener> listeners, MessageCounter& counter, LoopSettings settings,
                     std::function<void(const std::string&)> report)
    : listeners_(std::move(listeners)),
      counter_(counter),
      settings_(std::move(settings)),
      throttle_(std::move(report)),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      drops_(listeners_.size(), 0) {
    if (!epoll_.Valid()) throw EIdException(std::string("Cannot wait on sockets: ") + std::strerror(errno));
    for (std::size_t i = 0; i < listeners_.size(); ++i) Watch(listeners_[i].socket.Get(), kListenerTag | i);
    datagrams_.resize(kBatch * (std::min(settings_.maxMessageBytes, kLargestDatagram) + 1));
}

EventLoop::~EventLoop() = default;

void EventLoop::Watch(int socket, std::uint64_t tag) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag;
    if (epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, socket, &event) != 0)
        throw EIdException(std::string("Cannot wait on a socket: ") + std::strerror(errno));
}

void EventLoop::Rewatch(Connection& connection, std::uint32_t events) {
    if (connection.events == events) return;
    epoll_event event{};
    event.events = events;
    event.data.u64 = static_cast<std::uint64_t>(connection.socket.Get());
    if (epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, connection.socket.Get(), &event) != 0)
        throw EIdException(std::string("Cannot wait on a socket: ") + std::strerror(errno));
    connection.events = events;
}

void EventLoop::Report(std::size_t listener, const std::string& peer, const std::string& fault) {
    const std::string where = ListenAddressText(listeners_[listener].address);
    throttle_.Offer(where + ": " + fault, peer.empty() ? where + ": " + fault : where + " from " + peer + ": " + fault,
                    SteadyClock::now());
}

void EventLoop::Run() {
    const Deadline started = SteadyClock::now();
    lastArrival_ = started;
    Deadline nextTick = started + settings_.tickInterval;
    std::array<epoll_event, kBatch> events;
    while (!StopRequested() && !counter_.Complete()) {
        const Deadline now = SteadyClock::now();
        Deadline wake = now + kLongestWait;
        if (settings_.end) {
            if (now >= *settings_.end) break;
            wake = std::min(wake, *settings_.end);
        }
        if (settings_.idleTimeout) {
            const Deadline idleEnd = DeadlineAfter(*settings_.idleTimeout, lastArrival_);
            if (now >= idleEnd) break;
            wake = std::min(wake, idleEnd);
        }
        if (settings_.tick) {
            if (now >= nextTick) {
                settings_.tick();
                nextTick = now + settings_.tickInterval;
            }
            wake = std::min(wake, nextTick);
        }
        if (!tlsDeadlines_.empty()) wake = std::min(wake, tlsDeadlines_.front().first);
        // What a session holds is read before waiting again.
        if (!unfinishedReads_.empty()) wake = now;
        const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        const int ready = epoll_wait(epoll_.Get(), events.data(), static_cast<int>(events.size()),
                                     static_cast<int>(std::max<std::int64_t>(timeout, 0)));
        if (ready < 0 && errno != EINTR)
            throw EIdException(std::string("Cannot wait on sockets: ") + std::strerror(errno));
        for (int i = 0; i < ready; ++i) {
            const std::uint64_t tag = events[static_cast<std::size_t>(i)].data.u64;
            if (tag & kListenerTag) {
                const std::size_t listener = tag & ~kListenerTag;
                if (listeners_[listener].address.transport == ListenTransport::Udp)
                    ReceiveDatagrams(listener);
                else
                    Accept(listener);
            } else {
                ReadConnection(static_cast<int>(tag));
            }
        }
        EndLateTlsWaits(SteadyClock::now());
        throttle_.TellHeldBack(SteadyClock::now());
        rereads_.swap(unfinishedReads_);
        for (const int socket : rereads_) ReadConnection(socket);
        rereads_.clear();
        if (settings_.afterReads) settings_.afterReads();
    }
    while (!connections_.empty()) CloseConnection(connections_.begin()->first, Ending::RunOver);
    CountUnseenDrops();
    throttle_.TellHeldBack(SteadyClock::now(), true);
}

void EventLoop::CountUnseenDrops() {
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].address.transport == ListenTransport::Udp)
            if (const std::optional<std::uint32_t> drops = KernelDrops(listeners_[i].socket.Get())) {
                counts_.kernelDrops += static_cast<std::uint32_t>(*drops - drops_[i]);
                drops_[i] = *drops;
            }
}

void EventLoop::ReceiveDatagrams(std::size_t listener) {
    const std::size_t room = datagrams_.size() / kBatch;
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_storage, kBatch> peers{};
    alignas(cmsghdr) std::array<char, kBatch * CMSG_SPACE(sizeof(std::uint32_t))> control{};
    for (std::size_t i = 0; i < kBatch; ++i) {
        vectors[i] = {datagrams_.data() + i * room, room};
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_name = &peers[i];
        headers[i].msg_hdr.msg_namelen = sizeof peers[i];
        headers[i].msg_hdr.msg_control = control.data() + i * CMSG_SPACE(sizeof(std::uint32_t));
        headers[i].msg_hdr.msg_controllen = CMSG_SPACE(sizeof(std::uint32_t));
    }
    const int received = recvmmsg(listeners_[listener].socket.Get(), headers.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (received <= 0) return;
    lastArrival_ = SteadyClock::now();
    for (std::size_t i = 0; i < static_cast<std::size_t>(received); ++i) {
        msghdr& header = headers[i].msg_hdr;
        for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part))
            if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SO_RXQ_OVFL) {
                std::uint32_t drops = 0;
                std::memcpy(&drops, CMSG_DATA(part), sizeof drops);
                // The count runs on and wraps as an unsigned 32-bit number.
                counts_.kernelDrops += static_cast<std::uint32_t>(drops - drops_[listener]);
                drops_[listener] = drops;
            }
        const std::string& peer = peerTexts_.Of(peers[i]);
        const std::size_t length = headers[i].msg_len;
        if (length > settings_.maxMessageBytes || (header.msg_flags & MSG_TRUNC)) {
            ++counts_.oversizeDatagrams;
            Report(listener, peer,
                   "a datagram of more than " + std::to_string(settings_.maxMessageBytes) +
                       " bytes (--max-size) was not counted.");
            continue;
        }
        std::string_view message(datagrams_.data() + i * room, length);
        // A datagram is one message; a trailing LF is a habit of some senders, no part of it.
        if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
        counter_.Add(message, {peer, ListenTransport::Udp});
    }
}

void EventLoop::Accept(std::size_t listener) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        FileDescriptor socket(accept4(listeners_[listener].socket.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                      SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.Valid()) {
            if (errno == EMFILE || errno == ENFILE)
                Report(listener, "", std::string("cannot take a connection: ") + std::strerror(errno));
            return;
        }
        ++counts_.connections;
        if (connections_.size() >= settings_.maxConnections) {
            ++counts_.refusedConnections;
            if (!std::exchange(refusalTold_, true))
                Report(listener, "",
                       std::to_string(settings_.maxConnections) +
                           " connections are open (--max-connections); more are closed at once.");
            continue;
        }
        const int descriptor = socket.Get();
        const ListenTransport transport = listeners_[listener].address.transport;
        std::unique_ptr<Connection> connection;
        try {
            connection = std::make_unique<Connection>(std::move(socket), PeerText(peer), listener, transport,
                                                      settings_.maxMessageBytes, settings_.tls);
        } catch (const EIdException& error) {
            ++counts_.failedHandshakes;
            Report(listener, PeerText(peer), error.what());
            continue;
        }
        if (connection->handshaking) {
            connection->tlsEnd = DeadlineAfter(settings_.handshakeTimeout, SteadyClock::now());
            tlsDeadlines_.emplace_back(connection->tlsEnd, descriptor);
        }
        Watch(descriptor, static_cast<std::uint64_t>(descriptor));
        connections_.emplace(descriptor, std::move(connection));
        counts_.openConnections = connections_.size();
    }
}

bool EventLoop::Handshake(Connection& connection) {
    TlsChannel::Step step = TlsChannel::Step::Done;
    try {
        step = connection.handshaking->Handshake();
    } catch (const EIdException& error) {
        // A connection that ended before its first byte lost nothing, as on TCP: a probe of the
        // port, or a sender that gave up before it began.
        if (connection.handshaking->NothingArrived())
            CloseConnection(connection.socket.Get(), Ending::Broken);
        else
            FailTls(connection, error.what());
        return false;
    }
    // EPOLLOUT only while the session wants to write: a writable socket is nearly always ready.
    Rewatch(connection, step == TlsChannel::Step::Write ? EPOLLOUT : EPOLLIN);
    if (step != TlsChannel::Step::Done) return false;
    connection.handshaking = nullptr;
    return true;
}

void EventLoop::FailTls(Connection& connection, const std::string& reason) {
    ++counts_.failedHandshakes;
    Report(connection.listenerIndex, connection.peer, reason);
    CloseConnection(connection.socket.Get(), Ending::Broken);
}

void EventLoop::EndLateTlsWaits(Deadline now) {
    while (!tlsDeadlines_.empty() && tlsDeadlines_.front().first <= now) {
        const auto [end, socket] = tlsDeadlines_.front();
        tlsDeadlines_.pop_front();
        // The socket may since have closed, and its number gone to a later connection; the
        // connection may since have done what it was waited for.
        const auto found = connections_.find(socket);
        if (found == connections_.end() || found->second->tlsEnd != end) continue;
        Connection& connection = *found->second;
        if (!connection.handshaking && !connection.stalled) continue;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", settings_.handshakeTimeout.count());
        FailTls(connection, connection.handshaking ? std::string("TLS handshake failed: not done within ") + seconds +
                                                         " s (--handshake-timeout)"
                                                   : std::string("TLS session ended: the sender took nothing it "
                                                                 "was sent for ") +
                                                         seconds + " s (--handshake-timeout)");
    }
}

void EventLoop::FollowTlsWrites(Connection& connection) {
    const bool stalled = connection.tls->WaitsToWrite();
    // While the session owes its peer, the socket is watched for room alone: the peer's unread
    // bytes would make it readable at once, and the read could not go on before the write.
    Rewatch(connection, stalled ? EPOLLOUT : EPOLLIN);
    if (stalled && !connection.stalled) {
        connection.tlsEnd = DeadlineAfter(settings_.handshakeTimeout, SteadyClock::now());
        tlsDeadlines_.emplace_back(connection.tlsEnd, connection.socket.Get());
    }
    connection.stalled = stalled;
}

void EventLoop::ReadConnection(int socket) {
    // A connection asked again for what its session holds may have closed since.
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    if (connection.handshaking && !Handshake(connection)) return;
    bool closed = false;
    std::string broken;
    read_.clear();
    try {
        closed = connection.channel->ReadArrived(read_, kReadBytes);
    } catch (const ETlsSessionAbuse& error) {
        FailTls(connection, error.what());
        return;
    } catch (const EIdSocketError& error) {
        broken = error.SystemText();
    } catch (const EIdException& error) {
        broken = error.what();
    }
    if (!closed && broken.empty() && connection.tls) FollowTlsWrites(connection);
    // A plain socket that still holds bytes is announced by the next wait, as epoll is level-triggered.
    if (!closed && broken.empty() && connection.transport == ListenTransport::Tls && read_.size() >= kReadBytes)
        unfinishedReads_.push_back(socket);
    connection.anyBytes = connection.anyBytes || !read_.empty();
    messages_.clear();
    try {
        connection.deframer.Feed(read_, messages_);
    } catch (const EStreamFraming& error) {
        Count(connection);
        ++counts_.brokenStreams;
        Report(connection.listenerIndex, connection.peer, error.what());
        CloseConnection(socket, Ending::Broken);
        return;
    }
    Count(connection);
    // A reset, an alert or a failed read may have cut the stream anywhere: what its last frame
    // held is no message, and what the sender wrote after it is lost.
    if (!broken.empty() && !connection.anyBytes) {
        CloseConnection(socket, Ending::Broken);
    } else if (!broken.empty()) {
        ++counts_.brokenStreams;
        Report(connection.listenerIndex, connection.peer,
               "the connection broke: " + broken +
                   (CutInsideAMessage(connection) ? " (inside a message, which is not counted)" : ""));
        CloseConnection(socket, Ending::Broken);
    } else if (closed) {
        const bool inOrder = !connection.tls || connection.tls->ClosedInOrder();
        CloseConnection(socket, inOrder ? Ending::Orderly : Ending::Unconfirmed);
    }
}

void EventLoop::Count(const Connection& connection) {
    // The idle timeout waits for messages: a sender that trickles bytes keeps no run open.
    if (!messages_.empty()) lastArrival_ = SteadyClock::now();
    for (const std::string_view message : messages_) counter_.Add(message, {connection.peer, connection.transport});
}

bool EventLoop::CutInsideAMessage(Connection& connection) {
    try {
        return connection.deframer.Finish().has_value();
    } catch (const EStreamFraming&) {
        return true;
    }
}

void EventLoop::CloseConnection(int socket, Ending ending) {
    const auto found = connections_.find(socket);
    Connection& connection = *found->second;
    if (ending == Ending::Orderly) {
        try {
            if (const std::optional<std::string_view> last = connection.deframer.Finish())
                counter_.Add(*last, {connection.peer, connection.transport});
        } catch (const EStreamFraming& error) {
            ++counts_.brokenStreams;
            Report(connection.listenerIndex, connection.peer, error.what());
        }
    } else if (ending == Ending::Unconfirmed && CutInsideAMessage(connection)) {
        ++counts_.brokenStreams;
        Report(connection.listenerIndex, connection.peer,
               "the connection closed inside a message without the TLS closing alert; the message is not "
               "counted");
    } else if (ending == Ending::RunOver && CutInsideAMessage(connection)) {
        ++counts_.cutOffAtEnd;
        Report(connection.listenerIndex, connection.peer, "the run ended inside a message, which is not counted");
    }
    epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, socket, nullptr);
    connections_.erase(found);
    counts_.openConnections = connections_.size();
}

}  // namespace pulsegram
