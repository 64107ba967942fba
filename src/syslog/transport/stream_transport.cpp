#include "syslog/transport/stream_transport.h"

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
}

std::uint64_t StreamTransport::Break() {
    const std::uint64_t carried = std::exchange(onConnection_, 0);
    session_.Break();
    return carried;
}

BatchOutcome StreamTransport::SendBatch(std::span<const std::string_view> messages) {
    BatchOutcome outcome;
    if (Active()) {
        try {
            session_.Channel().Drain();
        } catch (const EConnectionClosed&) {
            // The receiver read what it was sent and closed; a connection that carried nothing
            // first is a receiver that drops them, which the back-off spares.
            const bool carried = onConnection_ > 0;
            SetActive(false);
            if (!carried) session_.Backoff().Failed();
        } catch (const EIdException&) {
            outcome.unconfirmed = Break();
            outcome.fault = SendFault::NotWritten;
            outcome.cause = std::current_exception();
            return outcome;
        }
    }
    if (!Active()) {
        if (SteadyClock::now() < session_.ReadyAt()) {
            outcome.fault = SendFault::NotWritten;
            outcome.cause = session_.LastFailure();
            return outcome;
        }
        try {
            SetActive(true);
        } catch (const EIdException&) {
            outcome.fault = SendFault::NotWritten;
            outcome.cause = std::current_exception();
            return outcome;
        }
    }
    while (outcome.completed < messages.size()) {
        pending_.clear();
        frameLedger_.Clear();
        std::size_t framed = 0;
        std::exception_ptr refused;
        for (std::size_t next = outcome.completed; next < messages.size() && pending_.size() < kWriteBytes; ++next) {
            try {
                AppendFrame(pending_, messages[next], settings_.framing);
            } catch (const EMessageRefused&) {
                refused = std::current_exception();
                break;
            }
            frameLedger_.Record(pending_.size(), ++framed);
        }
        std::size_t written = 0;
        while (written < pending_.size()) {
            try {
                written += session_.Channel().WriteSome(std::string_view(pending_).substr(written),
                                                        SteadyClock::now() + settings_.stallTimeout);
            } catch (const EIdException&) {
                const std::size_t done = frameLedger_.CarriedBy(written);
                outcome.completed += done;
                onConnection_ += done;
                // Bytes past the last whole frame are the start of one that the receiver got cut off.
                outcome.fault = written > frameLedger_.CountedEnd() ? SendFault::Lost : SendFault::NotWritten;
                outcome.cause = std::current_exception();
                outcome.unconfirmed = Break();
                return outcome;
            }
        }
        outcome.completed += framed;
        onConnection_ += framed;
        if (refused) {
            outcome.fault = SendFault::Refused;
            outcome.cause = refused;
            return outcome;
        }
    }
    session_.Backoff().Succeeded();
    return outcome;
}

BatchOutcome StreamTransport::Finish(Deadline deadline) {
    BatchOutcome outcome;
    if (!Active()) return outcome;
    try {
        session_.Channel().Drain();
        session_.Channel().Close(deadline);
        SetActive(false);
    } catch (const EConnectionClosed&) {
        SetActive(false);  // closed in order before ours: it read everything
    } catch (const EIdException&) {
        outcome.cause = std::current_exception();
        outcome.unconfirmed = Break();
    }
    return outcome;
}

}  // namespace pulsegram
