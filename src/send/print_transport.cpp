/*
 * Frames each message of a batch, escapes it to one text line and writes the lines to a
 * descriptor. SendBatch first gathers the whole batch in lines_, noting in lineLedger_ where each
 * line ends, then writes that buffer until it is out or a write fails. The ledger turns the bytes
 * written back into a count of messages.
 */
#include "send/print_transport.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "command_line/printable.h"
#include "syslog/framing/relp_frame.h"
#include "syslog/id_exception.h"
#include "syslog/transport/datagram_transport.h"

namespace pulsegram {

BatchOutcome PrintTransport::SendBatch(std::span<const std::string_view> messages) {
    lines_.clear();
    lineLedger_.Clear();
    BatchOutcome outcome;
    for (const std::string_view message : messages) {
        std::string_view bytes = message;
        try {
            frame_.clear();
            switch (frames_) {
                case PrintedFrames::Datagram: CheckDatagramSize(message); break;
                case PrintedFrames::Stream:
                    AppendFrame(frame_, message, framing_);
                    bytes = frame_;
                    break;
                case PrintedFrames::Relp:
                    relpTxnr_ = NextRelpTxnr(relpTxnr_);
                    AppendRelpFrame(frame_, relpTxnr_, "syslog", message);
                    bytes = frame_;
                    break;
            }
        } catch (const EMessageRefused&) {
            outcome.fault = SendFault::Refused;
            // The lines gathered so far are still written below, and completed counts only them,
            // so the caller finds the refused message right after those.
            outcome.cause = std::current_exception();
            break;
        }
        lines_ += EscapeBytes(bytes);
        lines_.push_back('\n');
        lineLedger_.Record(lines_.size(), ++outcome.completed);
    }
    for (std::size_t written = 0; written < lines_.size();) {
        const ssize_t wrote = write(out_, lines_.data() + written, lines_.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            const std::string reason = std::strerror(errno);
            // This outcome replaces a refusal noted above. With lines ending at bytes 10 and 25, a
            // failure after 18 bytes leaves one message completed.
            return {lineLedger_.CarriedBy(written), SendFault::Ended,
                    std::make_exception_ptr(EIdException("Cannot write to standard output: " + reason + ".")), 0};
        }
        written += static_cast<std::size_t>(wrote);
    }
    return outcome;
}

}  // namespace pulsegram
