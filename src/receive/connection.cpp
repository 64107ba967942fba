#include "receive/connection.h"

#include <sys/epoll.h>

#include <cstdio>
#include <utility>

#include "receive/counting.h"
#include "syslog/id_exception.h"
#include "syslog/net/plain_channel.h"
#include "syslog/net/tls_channel.h"

namespace pulsegram {
namespace {

// A read takes what a busy sender's socket holds in one go, yet is small enough that the other
// connections wait for no more than that.
constexpr std::size_t kReadBytes = 256 << 10;

}  // namespace

InboundConnection::InboundConnection(FileDescriptor socket, std::string peer, std::size_t listener,
                                     ListenTransport transport, ConnectionContext& context)
    : context_(context),
      socket_(std::move(socket)),
      events_(EPOLLIN),
      deframer_(context.maxMessageBytes),
      peer_(std::move(peer)),
      listener_(listener),
      transport_(transport) {
    if (transport == ListenTransport::Tls) {
        auto session = std::make_unique<TlsChannel>(*context.tls, socket_.Get());
        handshaking_ = session.get();
        tls_ = session.get();
        channel_ = std::move(session);
        tlsEnd_ = DeadlineAfter(context.handshakeTimeout, SteadyClock::now());
    } else {
        channel_ = std::make_unique<PlainChannel>(socket_.Get());
    }
}

InboundConnection::~InboundConnection() = default;

void InboundConnection::Report(const std::string& fault) { context_.report(listener_, peer_, fault); }

void InboundConnection::Watch(std::uint32_t events, Turn& turn) {
    if (events_ == events) return;
    events_ = events;
    turn.rewatch = events;
}

bool InboundConnection::Handshake(Turn& turn) {
    TlsChannel::Step step = TlsChannel::Step::Done;
    try {
        step = handshaking_->Handshake();
    } catch (const EIdException& error) {
        // A connection that ended before its first byte lost nothing, as on TCP: a probe of the
        // port, or a sender that gave up before it began.
        turn.ending = handshaking_->NothingArrived() ? Ending::Broken : FailTls(error.what());
        return false;
    }
    // EPOLLOUT only while the session wants to write: a writable socket is nearly always ready.
    Watch(step == TlsChannel::Step::Write ? EPOLLOUT : EPOLLIN, turn);
    if (step != TlsChannel::Step::Done) return false;
    handshaking_ = nullptr;
    return true;
}

InboundConnection::Ending InboundConnection::FailTls(const std::string& reason) {
    ++context_.counts.failedHandshakes;
    Report(reason);
    return Ending::Broken;
}

std::optional<InboundConnection::Ending> InboundConnection::EndIfLate(Deadline end) {
    // The connection may since have done what it was waited for, and waited again from later.
    if (!WaitsFor(end)) return std::nullopt;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", context_.handshakeTimeout.count());
    return FailTls(handshaking_
                       ? std::string("TLS handshake failed: not done within ") + seconds + " s (--handshake-timeout)"
                       : std::string("TLS session ended: the sender took nothing it was sent for ") + seconds +
                             " s (--handshake-timeout)");
}

void InboundConnection::FollowTlsWrites(Turn& turn) {
    const bool stalled = tls_->WaitsToWrite();
    // While the session owes its peer, the socket is watched for room alone: the peer's unread
    // bytes would make it readable at once, and the read could not go on before the write.
    Watch(stalled ? EPOLLOUT : EPOLLIN, turn);
    if (stalled && !stalled_) {
        tlsEnd_ = DeadlineAfter(context_.handshakeTimeout, SteadyClock::now());
        turn.newDeadline = true;
    }
    stalled_ = stalled;
}

InboundConnection::Turn InboundConnection::Serve() {
    Turn turn;
    if (handshaking_ && !Handshake(turn)) return turn;
    bool closed = false;
    std::string broken;
    std::string& read = context_.read;
    read.clear();
    try {
        closed = channel_->ReadArrived(read, kReadBytes);
    } catch (const ETlsSessionAbuse& error) {
        turn.ending = FailTls(error.what());
        return turn;
    } catch (const EIdSocketError& error) {
        broken = error.SystemText();
    } catch (const EIdException& error) {
        broken = error.what();
    }
    if (!closed && broken.empty() && tls_) FollowTlsWrites(turn);
    // A plain socket that still holds bytes is announced by the next wait, as epoll is level-triggered.
    turn.unfinished = !closed && broken.empty() && transport_ == ListenTransport::Tls && read.size() >= kReadBytes;
    anyBytes_ = anyBytes_ || !read.empty();
    context_.messages.clear();
    try {
        deframer_.Feed(read, context_.messages);
    } catch (const EStreamFraming& error) {
        Count(turn);
        ++context_.counts.brokenStreams;
        Report(error.what());
        turn.ending = Ending::Broken;
        return turn;
    }
    Count(turn);
    // A reset, an alert or a failed read may have cut the stream anywhere: what its last frame
    // held is no message, and what the sender wrote after it is lost.
    if (!broken.empty() && !anyBytes_) {
        turn.ending = Ending::Broken;
    } else if (!broken.empty()) {
        ++context_.counts.brokenStreams;
        Report("the connection broke: " + broken +
               (CutInsideAMessage() ? " (inside a message, which is not counted)" : ""));
        turn.ending = Ending::Broken;
    } else if (closed) {
        turn.ending = !tls_ || tls_->ClosedInOrder() ? Ending::Orderly : Ending::Unconfirmed;
    }
    return turn;
}

void InboundConnection::Count(Turn& turn) {
    turn.messages = !context_.messages.empty();
    for (const std::string_view message : context_.messages) context_.counter.Add(message, {peer_, transport_});
}

bool InboundConnection::CutInsideAMessage() {
    try {
        return deframer_.Finish().has_value();
    } catch (const EStreamFraming&) {
        return true;
    }
}

void InboundConnection::End(Ending ending) {
    if (ending == Ending::Orderly) {
        try {
            if (const std::optional<std::string_view> last = deframer_.Finish())
                context_.counter.Add(*last, {peer_, transport_});
        } catch (const EStreamFraming& error) {
            ++context_.counts.brokenStreams;
            Report(error.what());
        }
    } else if (ending == Ending::Unconfirmed && CutInsideAMessage()) {
        ++context_.counts.brokenStreams;
        Report("the connection closed inside a message without the TLS closing alert; the message is not counted");
    } else if (ending == Ending::RunOver && CutInsideAMessage()) {
        ++context_.counts.cutOffAtEnd;
        Report("the run ended inside a message, which is not counted");
    }
}

}  // namespace pulsegram
