#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "syslog/framing/stream_framer.h"
#include "syslog/net/byte_ledger.h"
#include "syslog/transport/transport.h"

namespace pulsegram {

// What the wire carries of a message: the datagram, the frame of a stream's framing, or the
// RELP syslog frame (numbered from 2: 1 is the session's open).
enum class PrintedFrames { Datagram, Stream, Relp };

// Sends nothing: writes each message as the wire would carry it to the descriptor out, escaped
// as by EscapeBytes, one message a line.
// It refuses what the transport would refuse. Each batch is written at once, so a reader sees
// each message soon after it is made, and a message counts once its line was written whole; the
// first failed write ends the run.
class PrintTransport : public Transport {
public:
    // framing applies to Stream only.
    PrintTransport(int out, PrintedFrames frames, Framing framing) : out_(out), frames_(frames), framing_(framing) {}

    bool Active() const override { return true; }
    void SetActive(bool) override {}
    BatchOutcome SendBatch(std::span<const std::string_view> messages) override;

private:
    int out_;
    PrintedFrames frames_;
    Framing framing_;
    std::uint32_t relpTxnr_ = 1;
    std::string frame_;
    std::string lines_;
    ByteLedger lineLedger_;
};

}  // namespace pulsegram
