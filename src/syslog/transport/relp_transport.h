#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/framing/relp_frame.h"
#include "syslog/net/byte_channel.h"
#include "syslog/net/tls_context.h"
#include "syslog/transport/stream_connection.h"
#include "syslog/transport/transport.h"

namespace pulsegram {

// Syslog over RELP, the protocol of rsyslog's imrelp: one session to a fixed destination, made
// at the first send and kept, in which the receiver answers every message.
//
// A message counts as completed only once the receiver answered it with 200. A batch goes out
// in windows of messages that are written together and then waited for, so when the session
// breaks, every message without its answer is NotWritten and goes again on the next session
// (the receiver may then hold it twice, but it is counted once), and nothing is ever left
// unconfirmed. A message answered with another code is Refused with the receiver's reason.
// Connecting again waits out the back-off (ReadyAt). Finish is the RELP close.
class RelpTransport : public Transport {
public:
    // The port is checked here: one outside 0..65535 is a range error.
    explicit RelpTransport(ConnectionSettings settings);
    ~RelpTransport() override;

    bool Active() const override { return session_.Open(); }
    // Activation connects and opens the session now; deactivation drops it without waiting.
    void SetActive(bool active) override;

    BatchOutcome SendBatch(std::span<const std::string_view> messages) override;
    Deadline ReadyAt() const override { return session_.ReadyAt(); }
    // Sends close, waits until the deadline for its answer and the receiver's end of the
    // connection. Every message was answered before, so a failure here loses none.
    BatchOutcome Finish(Deadline deadline) override;

private:
    // A command's answer: 0 while none came.
    struct Answer {
        int code = 0;
        std::string text;
    };

    // Sends the frames in pending_, which are commands of one kind, the last numbered
    // lastTxnr_, and waits for all their answers; a wait ends at the stall timeout after the last
    // progress, or at limit.
    void Exchange(std::string_view command, std::size_t commands, Deadline limit);
    // The number of the next command; after the last comes 1 again.
    std::uint32_t NextTxnr();
    // Takes in, without waiting, the answers that arrived; true once the receiver ended the
    // session (its serverclose, or its side of the connection closed).
    bool ReadAnswers();
    void Take(const RelpFrame& frame);
    std::size_t AnsweredInOrder() const;

    ConnectionSettings settings_;
    StreamSession session_;
    std::uint32_t lastTxnr_ = 0;
    std::string pending_;
    std::string received_;
    // The answers to the commands of the exchange under way, from the one numbered firstTxnr_.
    std::string_view exchanged_;
    std::uint32_t firstTxnr_ = 0;
    std::vector<Answer> answers_;
    std::size_t answered_ = 0;
};

}  // namespace pulsegram
