#include "receive/event_loop.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

// Listeners are told from connections by this bit of their epoll tag.
constexpr std::uint64_t kListenerTag = std::uint64_t{1} << 63;
constexpr std::size_t kEventBatch = 64;
// Ctrl-C is seen within this, whatever the loop waits for.
constexpr std::chrono::milliseconds kLongestWait{100};

}  // namespace

// Members are initialised in the order the class declares them, so listeners_, settings_ and
// counts_ must stay ahead of datagrams_ and connectionContext_, which read or refer to them. Both
// fault callbacks capture this, which ties them to the loop's address.
EventLoop::EventLoop(std::vector<Listener> listeners, MessageCounter& counter, LoopSettings settings,
                     std::function<void(const std::string&)> report)
    : listeners_(std::move(listeners)),
      counter_(counter),
      settings_(std::move(settings)),
      throttle_(std::move(report)),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      datagrams_(listeners_.size(), settings_.maxMessageBytes, counter, counts_,
                 [this](std::size_t listener, const std::string& peer, const std::string& fault) {
                     Report(listener, peer, fault);
                 }),
      connectionContext_{counter,
                         counts_,
                         [this](std::size_t listener, const std::string& peer, const std::string& fault) {
                             Report(listener, peer, fault);
                         },
                         settings_.maxMessageBytes,
                         settings_.tls,
                         settings_.handshakeTimeout,
                         {},
                         {}} {
    if (!epoll_.Valid()) throw EIdException(std::string("Cannot wait on sockets: ") + std::strerror(errno));
    // Listener 2 gets the tag 0x8000000000000002, while a connection on descriptor 7 gets plain 7,
    // so the two cannot collide.
    for (std::size_t i = 0; i < listeners_.size(); ++i) Watch(listeners_[i].socket.Get(), kListenerTag | i);
}

EventLoop::~EventLoop() = default;

void EventLoop::Watch(int socket, std::uint64_t tag) {
    epoll_event event{};
    // Without EPOLLET the watch is level-triggered: a socket with data left unread is reported
    // again by the next wait. Reading a single batch of datagrams per event relies on this.
    event.events = EPOLLIN;
    event.data.u64 = tag;
    if (epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, socket, &event) != 0)
        throw EIdException(std::string("Cannot wait on a socket: ") + std::strerror(errno));
}

// EPOLL_CTL_MOD replaces both the event set and the tag, so events must name everything still
// wanted, and the tag is given again.
void EventLoop::Rewatch(int socket, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = static_cast<std::uint64_t>(socket);
    if (epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, socket, &event) != 0)
        throw EIdException(std::string("Cannot wait on a socket: ") + std::strerror(errno));
}

void EventLoop::Report(std::size_t listener, const std::string& peer, const std::string& fault) {
    const std::string where = ListenAddressText(listeners_[listener].address);
    // The first text leaves out the peer, so the same fault from many peers of one listener counts
    // as one kind.
    throttle_.Offer(where + ": " + fault, peer.empty() ? where + ": " + fault : where + " from " + peer + ": " + fault,
                    SteadyClock::now());
}

void EventLoop::Run() {
    const Deadline started = SteadyClock::now();
    lastArrival_ = started;
    std::vector<Deadline> ticksDue;
    for (const LoopSettings::Tick& tick : settings_.ticks) ticksDue.push_back(DeadlineAfter(tick.interval, started));
    std::optional<Deadline> endingSince;
    while (!StopRequested()) {
        const Deadline now = SteadyClock::now();
        const std::optional<Deadline> idleEnd =
            settings_.idleTimeout ? std::optional(DeadlineAfter(*settings_.idleTimeout, lastArrival_)) : std::nullopt;
        const bool stopped = settings_.stop && settings_.stop->load();
        if (stopped || counter_.Complete() || (settings_.end && now >= *settings_.end) ||
            (idleEnd && now >= *idleEnd)) {
            // A round reads only the sockets that were ready when it began, and a receiver that
            // was held up (a stopped process, a busy machine) may find its idle time gone with
            // datagrams still queued: before the run ends, every socket is looked at once more
            // and what waits there is read, which may bring a stream that is not whole yet or end
            // the idleness. A sender that goes on and on is given kLongestWait of it.
            if (!endingSince) endingSince = now;
            if (now - *endingSince >= kLongestWait || WaitAndServe(now) == 0) break;
            continue;
        }
        endingSince.reset();
        Deadline wake = now + kLongestWait;
        if (settings_.end) wake = std::min(wake, *settings_.end);
        if (idleEnd) wake = std::min(wake, *idleEnd);
        for (std::size_t i = 0; i < ticksDue.size(); ++i) {
            if (now >= ticksDue[i]) {
                CountUnseenDrops();
                settings_.ticks[i].call();
                // A loop held up past a whole interval goes on from now rather than calling in a burst.
                ticksDue[i] = DeadlineAfter(settings_.ticks[i].interval, ticksDue[i]);
                if (ticksDue[i] <= now) ticksDue[i] = DeadlineAfter(settings_.ticks[i].interval, now);
            }
            wake = std::min(wake, ticksDue[i]);
        }
        if (!tlsDeadlines_.empty()) wake = std::min(wake, tlsDeadlines_.front().first);
        WaitAndServe(wake);
    }
    while (!connections_.empty()) CloseConnection(connections_.begin()->first, InboundConnection::Ending::RunOver);
    CountUnseenDrops();
    throttle_.TellHeldBack(SteadyClock::now(), true);
}

void EventLoop::CountUnseenDrops() {
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].address.transport == ListenTransport::Udp)
            datagrams_.CountUnseenDrops(i, listeners_[i].socket.Get());
}

std::size_t EventLoop::WaitAndServe(Deadline wake) {
    // What a session holds is read before waiting again.
    if (!unfinishedReads_.empty()) wake = SteadyClock::now();
    const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(wake - SteadyClock::now()).count();
    std::array<epoll_event, kEventBatch> events;
    const int ready = epoll_wait(epoll_.Get(), events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(std::max<std::int64_t>(timeout, 0)));
    if (ready < 0 && errno != EINTR) throw EIdException(std::string("Cannot wait on sockets: ") + std::strerror(errno));
    for (int i = 0; i < ready; ++i) {
        const std::uint64_t tag = events[static_cast<std::size_t>(i)].data.u64;
        if (tag & kListenerTag) {
            const std::size_t listener = tag & ~kListenerTag;
            if (listeners_[listener].address.transport != ListenTransport::Udp)
                Accept(listener);
            else if (datagrams_.Read(listener, listeners_[listener].socket.Get()))
                lastArrival_ = SteadyClock::now();
        } else {
            ServeConnection(static_cast<int>(tag));
        }
    }
    EndLateTlsWaits(SteadyClock::now());
    throttle_.TellHeldBack(SteadyClock::now());
    rereads_.swap(unfinishedReads_);
    for (const int socket : rereads_) ServeConnection(socket);
    const std::size_t served = static_cast<std::size_t>(std::max(ready, 0)) + rereads_.size();
    rereads_.clear();
    if (settings_.afterReads) settings_.afterReads();
    return served;
}

void EventLoop::Accept(std::size_t listener) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        FileDescriptor socket(accept4(listeners_[listener].socket.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                      SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.Valid()) {
            // Other failures, such as EAGAIN once the queue is empty, end the round silently.
            if (errno == EMFILE || errno == ENFILE)
                Report(listener, "", std::string("cannot take a connection: ") + std::strerror(errno));
            return;
        }
        ++counts_.connections;
        // A refused connection counts in both connections and refusedConnections. The line about
        // it is told once per loop, as refusalTold_ is never reset.
        if (connections_.size() >= settings_.maxConnections) {
            ++counts_.refusedConnections;
            if (!std::exchange(refusalTold_, true))
                Report(listener, "",
                       std::to_string(settings_.maxConnections) +
                           " connections are open (--max-connections); more are closed at once.");
            continue;
        }
        // Taken before socket is moved from; it becomes the table key and the epoll tag.
        const int descriptor = socket.Get();
        std::unique_ptr<InboundConnection> connection;
        try {
            connection =
                std::make_unique<InboundConnection>(std::move(socket), PeerText(peer), listener,
                                                    listeners_[listener].address.transport, connectionContext_);
        } catch (const EIdException& error) {
            ++counts_.failedHandshakes;
            Report(listener, PeerText(peer), error.what());
            continue;
        }
        if (connection->Handshaking()) tlsDeadlines_.emplace_back(connection->TlsEnd(), descriptor);
        Watch(descriptor, static_cast<std::uint64_t>(descriptor));
        connections_.emplace(descriptor, std::move(connection));
        counts_.openConnections = connections_.size();
    }
}

void EventLoop::EndLateTlsWaits(Deadline now) {
    while (!tlsDeadlines_.empty() && tlsDeadlines_.front().first <= now) {
        const auto [end, socket] = tlsDeadlines_.front();
        tlsDeadlines_.pop_front();
        // The socket may since have closed, and its number gone to a later connection.
        auto found = connections_.find(socket);
        if (found == connections_.end() || !found->second->WaitsFor(end)) continue;
        // The loop may be behind the connection's events (a burst of connections on a slow
        // machine): what has arrived by now decides before the wait does, so that a probe that
        // closed at once is not taken for a late handshake.
        ServeConnection(socket);
        // Looked up again because ServeConnection may have closed the connection and erased its
        // entry, leaving the old iterator invalid.
        found = connections_.find(socket);
        if (found == connections_.end()) continue;
        if (const std::optional<InboundConnection::Ending> ending = found->second->EndIfLate(end))
            CloseConnection(socket, *ending);
    }
}

void EventLoop::ServeConnection(int socket) {
    // A connection asked again for what its session holds may have closed since.
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    InboundConnection& connection = *found->second;
    const InboundConnection::Turn turn = connection.Serve();
    if (turn.rewatch) Rewatch(socket, *turn.rewatch);
    // Appending keeps the queue sorted only because handshakes and stalled sessions share one
    // timeout; EndLateTlsWaits stops at the first entry not yet due.
    if (turn.newDeadline) tlsDeadlines_.emplace_back(connection.TlsEnd(), socket);
    if (turn.unfinished) unfinishedReads_.push_back(socket);
    // The idle timeout waits for messages: a sender that trickles bytes keeps no run open.
    if (turn.messages) lastArrival_ = SteadyClock::now();
    // Comes last, since closing destroys the object that connection refers to.
    if (turn.ending) CloseConnection(socket, *turn.ending);
}

// The socket must be in connections_, as the lookup is not checked. It leaves epoll before the
// erase destroys the connection, while its descriptor number still belongs to it.
void EventLoop::CloseConnection(int socket, InboundConnection::Ending ending) {
    const auto found = connections_.find(socket);
    found->second->End(ending);
    epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, socket, nullptr);
    connections_.erase(found);
    counts_.openConnections = connections_.size();
}

}  // namespace pulsegram
