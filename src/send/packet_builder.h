#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "send/message_generator.h"
#include "send/options.h"
#include "send/packet_layout.h"
#include "syslog/message/sequence_mark.h"

namespace pulsegram {

// Which stream of which run a maker's numbered messages are (--sequence): the run's id, the same
// for all its connections, and the connection from 1.
struct RunStream {
    RunStream(std::string runId, std::uint32_t streamNumber, std::optional<StepOffer> stepOffer = std::nullopt)
        : run(std::move(runId)), stream(streamNumber), offer(stepOffer) {}

    std::string run;
    std::uint32_t stream = 1;
    // A ramp's step: what it offers, which its marks carry.
    std::optional<StepOffer> offer;
};

// Builds the bytes of one syslog message at a time in the plan's layout (send/packet_layout),
// chosen once: the text after the mark of syslog/sequence_mark with --sequence, padded with --size;
// with generated traffic (templates, presets, drawn header fields) the message's parts come from
// a MessageGenerator of its own, seeded by the run's seed, and a template's body takes the place
// of the text. It is one thread's: a PacketMaker that makes packets ahead has one a thread.
class PacketBuilder {
public:
    // numbered: the run's stream with --sequence, or null; it must outlive the builder.
    PacketBuilder(const SendPlan& plan, const RunStream* numbered, std::uint32_t connection, std::uint64_t seed);
    // The generator's mark refers to the builder's own.
    PacketBuilder(const PacketBuilder&) = delete;
    PacketBuilder& operator=(const PacketBuilder&) = delete;
    PacketBuilder(PacketBuilder&&) = delete;

    // The packet of message number (from 1) of the run into packet's reused storage. A text the
    // layout refuses (not UTF-8 after --bom, a host name drawn that is none) is an
    // EInvalidSyslogMessage.
    void Build(std::string_view text, std::uint64_t number, std::string& packet);
    // The text after the kit's mark of message number made at madeMicroseconds; the text itself
    // in a run that is not numbered.
    std::string_view Marked(std::string_view text, std::uint64_t number, std::int64_t madeMicroseconds);

private:
    template <class Layout>
    void BuildIn(Layout& layout, std::string_view text, std::string& packet);
    std::int64_t MadeMicroseconds(const MessageTime& time) const;

    bool rfc3164_;
    // RFC 3164's "TAG[PID]: " before each text, when a TAG is given.
    std::string tag_;
    // The size each packet is padded to (0: none), and the bytes a packet has besides its text,
    // learnt from the first one.
    std::size_t size_ = 0;
    std::optional<std::size_t> overhead_;
    std::string padded_;
    // With --sequence; the marked text is built in marked_.
    const RunStream* numbered_;
    std::optional<MarkStream> mark_;
    std::string marked_;
    std::optional<MessageTime> fixedTime_;
    std::optional<MessageGenerator> generator_;
    PacketLayout layout_;
};

}  // namespace pulsegram
