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
// on the next connection; the messages of the broken connection are reported unconfirmed,
// unless the receiver closed it in order (then it read them). Connecting again waits out a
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
    // Drops the connection after the failure being handled; returns its messages, which are
    // unconfirmed.
    std::uint64_t Break();

    StreamSettings settings_;
    StreamSession session_;
    // Messages completed on the connection now open.
    std::uint64_t onConnection_ = 0;
    std::string pending_;
    ByteLedger frameLedger_;
};

}  // namespace pulsegram
