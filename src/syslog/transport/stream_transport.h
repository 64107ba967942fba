#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "syslog/framing/stream_framer.h"
#include "syslog/net/byte_channel.h"
#include "syslog/net/byte_ledger.h"
#include "syslog/net/tls_context.h"
#include "syslog/transport/stream_connection.h"
#include "syslog/transport/transport.h"
#include "syslog/transport/unacknowledged_frames.h"

namespace pulsegram {

struct StreamSettings : ConnectionSettings {
    StreamSettings(std::string destinationHost, std::int32_t destinationPort,
                   pulsegram::Framing frameLayout = Framing::NonTransparent)
        : ConnectionSettings(std::move(destinationHost), destinationPort), framing(frameLayout) {}

    pulsegram::Framing framing;
};

// Syslog on a TCP stream (RFC 6587), plain or inside TLS: one connection to a fixed
// destination, made at the first send and kept; each message one frame, gathered into large
// writes.
//
// A message counts as completed once the system took all of its bytes. When the connection
// breaks, the message cut off in the middle is Lost and those after it are NotWritten, to go
// on the next connection; the messages of the broken connection are reported unconfirmed.
// A receiver that closed in order read what its system acknowledged, and no more: the frames
// still in the socket's queue go again first on the next connection (inside TLS, whose bytes
// on the wire are not the frames', they are reported unconfirmed). Connecting again waits out a
// back-off (ReadyAt) after a failure, or after a connection that ended before carrying a
// message, so a receiver that accepts and drops connections is not hammered. Finish is the
// confirmed close.
class StreamTransport : public Transport {
public:
    // The port is checked here: one outside 0..65535 is a range error.
    explicit StreamTransport(StreamSettings settings);
    ~StreamTransport() override;

    pulsegram::Framing Framing() const { return settings_.framing; }
    std::chrono::milliseconds ConnectTimeout() const { return settings_.connectTimeout; }

    bool Active() const override { return session_.Open(); }
    // Activation connects now; deactivation drops the connection without waiting.
    void SetActive(bool active) override;

    BatchOutcome SendBatch(std::span<const std::string_view> messages) override;
    Deadline ReadyAt() const override { return session_.ReadyAt(); }
    // Closes the connection and waits until the deadline for the receiver to close its side;
    // anything else leaves the connection's messages unconfirmed.
    BatchOutcome Finish(Deadline deadline) override;

private:
    // The steps of a batch, each false when it ended the batch (outcome says how).
    // Between two batches: takes a close of the receiver's, or a break, that came meanwhile.
    bool TakeReceiversClose(BatchOutcome& outcome);
    // Connects unless backing off, and sends first what the last receiver did not get.
    bool Reconnect(BatchOutcome& outcome);
    // Frames and writes the next write's worth of messages after the completed ones.
    bool SendWrite(std::span<const std::string_view> messages, BatchOutcome& outcome);
    // Frames messages from the one at from into pending_ up to a write's size, or up to one the
    // framing refuses (kept in refused); returns how many.
    std::size_t FrameWrite(std::span<const std::string_view> messages, std::size_t from, std::exception_ptr& refused);
    // Drops the connection after the failure being handled; returns its messages, which are
    // unconfirmed.
    std::uint64_t Break();
    // Drops the connection that the receiver closed in order; keeps the frames it did not get to
    // go again, or returns how many there were when they cannot.
    std::uint64_t ClosedByReceiver();
    // Writes all of bytes, counting in written what the system took; a failure is thrown.
    void WriteAll(std::string_view bytes, std::size_t& written);
    // Sends first, on a new connection, the frames that the last one's receiver did not get.
    BatchOutcome SendAgain();
    // Forgets the frames that were to go again; returns how many.
    std::uint64_t DropAgain();

    StreamSettings settings_;
    StreamSession session_;
    // Messages completed on the connection now open.
    std::uint64_t onConnection_ = 0;
    std::string pending_;
    ByteLedger frameLedger_;
    // Where the frames of pending_ end.
    std::vector<std::size_t> frameEnds_;
    UnacknowledgedFrames unacknowledged_;
    // The frames to go first on the next connection, and where each ends.
    std::string again_;
    std::vector<std::size_t> againEnds_;
};

}  // namespace pulsegram
