#include "syslog/transport/stream_transport.h"

#include <sys/socket.h>

#include <utility>

namespace pulsegram {
namespace {

// Frames are gathered into writes of about this size.
constexpr std::size_t kWriteBytes = 256 * 1024;

}  // namespace

StreamTransport::StreamTransport(StreamSettings settings) : settings_(std::move(settings)), session_(settings_) {
    SetDestination(settings_.host, settings_.port);
}

StreamTransport::~StreamTransport() = default;

void StreamTransport::SetActive(bool active) {
    if (active == Active()) return;
    if (active)
        session_.Connect();
    else
        session_.Close();
    onConnection_ = 0;
    unacknowledged_.Clear();
}

std::uint64_t StreamTransport::Break() {
    const std::uint64_t carried = std::exchange(onConnection_, 0);
    unacknowledged_.Clear();
    session_.Break();
    return carried;
}

std::uint64_t StreamTransport::ClosedByReceiver() {
    const int socket = session_.Connection().Socket();
    std::uint64_t unconfirmed = 0;
    if (settings_.tls) {
        // The queue counts TLS records, which are longer than the frames they carry: taken as
        // frames' bytes, it puts the receiver's end no later than it is, so none is missed.
        std::string bytes;
        std::vector<std::size_t> ends;
        unconfirmed = unacknowledged_.TakeUnacknowledged(socket, bytes, ends);
    } else {
        unacknowledged_.TakeUnacknowledged(socket, again_, againEnds_);
        // The frames in the queue go again, so the system must not deliver them after all to a
        // receiver that still reads: the connection is dropped with a reset, which discards them.
        const linger abort{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    SetActive(false);
    return unconfirmed;
}

void StreamTransport::WriteAll(std::string_view bytes, std::size_t& written) {
    while (written < bytes.size())
        written += session_.Channel().WriteSome(bytes.substr(written), SteadyClock::now() + settings_.stallTimeout);
}

BatchOutcome StreamTransport::SendAgain() {
    BatchOutcome outcome;
    std::size_t written = 0;
    try {
        WriteAll(again_, written);
        unacknowledged_.Written(again_, againEnds_);
        onConnection_ += DropAgain();
    } catch (const EIdException&) {
        outcome.EndWith(SendFault::NotWritten, std::current_exception());
        outcome.unconfirmed = DropAgain() + Break();
    }
    return outcome;
}

std::uint64_t StreamTransport::DropAgain() {
    const std::uint64_t frames = againEnds_.size();
    again_.clear();
    againEnds_.clear();
    return frames;
}

BatchOutcome StreamTransport::SendBatch(std::span<const std::string_view> messages) {
    BatchOutcome outcome;
    if (Active() && !TakeReceiversClose(outcome)) return outcome;
    if (!Active() && !Reconnect(outcome)) return outcome;
    while (outcome.completed < messages.size())
        if (!SendWrite(messages, outcome)) return outcome;
    session_.Backoff().Succeeded();
    return outcome;
}

bool StreamTransport::TakeReceiversClose(BatchOutcome& outcome) {
    try {
        session_.Channel().Drain();
    } catch (const EConnectionClosed&) {
        // A connection that carried nothing before the receiver closed it is a receiver that
        // drops them, which the back-off spares.
        const bool carried = onConnection_ > 0;
        outcome.unconfirmed = ClosedByReceiver();
        if (!carried) session_.Backoff().Failed();
    } catch (const EIdException&) {
        outcome.unconfirmed = Break();
        outcome.EndWith(SendFault::NotWritten, std::current_exception());
        return false;
    }
    return true;
}

bool StreamTransport::Reconnect(BatchOutcome& outcome) {
    if (std::exception_ptr down = session_.ConnectUnlessBackingOff([this] { SetActive(true); })) {
        outcome.EndWith(SendFault::NotWritten, down);
        return false;
    }
    if (again_.empty()) return true;
    const std::uint64_t unconfirmed = outcome.unconfirmed;
    BatchOutcome again = SendAgain();
    if (!again.cause) return true;
    outcome = again;
    outcome.unconfirmed += unconfirmed;
    return false;
}

std::size_t StreamTransport::FrameWrite(std::span<const std::string_view> messages, std::size_t from,
                                        std::exception_ptr& refused) {
    pending_.clear();
    frameLedger_.Clear();
    frameEnds_.clear();
    std::size_t framed = 0;
    for (std::size_t next = from; next < messages.size() && pending_.size() < kWriteBytes; ++next) {
        try {
            AppendFrame(pending_, messages[next], settings_.framing);
        } catch (const EMessageRefused&) {
            refused = std::current_exception();
            break;
        }
        frameLedger_.Record(pending_.size(), ++framed);
        frameEnds_.push_back(pending_.size());
    }
    return framed;
}

bool StreamTransport::SendWrite(std::span<const std::string_view> messages, BatchOutcome& outcome) {
    std::exception_ptr refused;
    const std::size_t framed = FrameWrite(messages, outcome.completed, refused);
    std::size_t written = 0;
    try {
        WriteAll(pending_, written);
    } catch (const EIdException&) {
        const std::size_t done = frameLedger_.CarriedBy(written);
        outcome.completed += done;
        onConnection_ += done;
        // Bytes past the last whole frame are the start of one that the receiver got cut off.
        outcome.EndWith(written > frameLedger_.CountedEnd() ? SendFault::Lost : SendFault::NotWritten,
                        std::current_exception());
        outcome.unconfirmed += Break();
        return false;
    }
    unacknowledged_.Written(pending_, frameEnds_);
    unacknowledged_.Acknowledged(session_.Connection().Socket());
    outcome.completed += framed;
    onConnection_ += framed;
    if (!refused) return true;
    outcome.EndWith(SendFault::Refused, refused);
    return false;
}

BatchOutcome StreamTransport::Finish(Deadline deadline) {
    BatchOutcome outcome;
    if (Active()) {
        try {
            session_.Channel().Drain();
            session_.Channel().Close(deadline);
            SetActive(false);
        } catch (const EConnectionClosed&) {
            outcome.unconfirmed = ClosedByReceiver();  // closed in order before ours
        } catch (const EIdException&) {
            outcome.cause = std::current_exception();
            outcome.unconfirmed = Break();
        }
    }
    // What a receiver's close left to go again has no connection left to go on.
    outcome.unconfirmed += DropAgain();
    return outcome;
}

}  // namespace pulsegram
