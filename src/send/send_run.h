#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "send/message_source.h"
#include "send/packet_maker.h"
#include "send/report.h"
#include "syslog/framing.h"
#include "syslog/transport.h"

namespace pulsegram {

// What a run tells as it goes.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // A message was not sent, for the reason in text (the library's words).
    virtual void Failed(const std::string& text) = 0;
    // Called after every batch and while waiting for the schedule.
    virtual void Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) = 0;
};

struct RunSettings {
    double rate = 0;
    std::chrono::duration<double> giveUp{10};
};

// Sends every text of source through transport, in batches as large as the schedule allows,
// and counts what was sent and what failed. A failed message is counted and the run goes on with
// the next one (a stream reconnects first, after its back-off). When every message for the
// give-up time has failed, the messages still to come that the source knows of are counted as
// failed without being tried.
RunSummary RunSend(MessageSource& source, PacketMaker& maker, Transport& transport, const RunSettings& settings,
                   RunObserver& observer);

// Sends nothing: writes each message as the wire would carry it (the datagram, or the frame of
// the stream's framing) to out, escaped as by EscapeBytes, one message a line.
class PrintTransport : public Transport {
public:
    PrintTransport(std::FILE* out, std::optional<Framing> framing) : out_(out), framing_(framing) {}

    bool Active() const override { return true; }
    void SetActive(bool) override {}

protected:
    void Deliver(std::span<const std::string_view> messages, std::size_t& sent) override;

private:
    std::FILE* out_;
    std::optional<Framing> framing_;
    std::string frame_;
    std::string line_;
};

}  // namespace pulsegram
