#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/message_generator.h"
#include "send/options.h"
#include "send/packet_layout.h"
#include "syslog/message/sequence_mark.h"

namespace pulsegram {

// Which stream of which run a maker's numbered messages are (--sequence): the run's id, the same
// for all its connections, and the connection from 1.
struct RunStream {
    std::string run;
    std::uint32_t stream = 1;
};

// Turns a message text into the bytes of one syslog message in the plan's layout (send/packet_layout),
// chosen once, with --sequence the text after the mark of syslog/sequence_mark, and with --size padded
// to that many bytes. With generated traffic (templates, presets, drawn header fields) the
// message's parts come from a MessageGenerator of the connection's own, seeded by the run's seed,
// and a template's body takes the place of the text. The plan's fields are checked when it is
// made: a value the layout refuses is an EInvalidSyslogMessage.
class PacketMaker {
public:
    // stream is read with --sequence only, seed with generated traffic only.
    explicit PacketMaker(const SendPlan& plan, RunStream stream = {NewRunId(), 1}, std::uint64_t seed = 0);
    // The generator's mark refers to the maker's own stream.
    PacketMaker(const PacketMaker&) = delete;
    PacketMaker& operator=(const PacketMaker&) = delete;

    // The packet of message number (from 1) of the run; packet's storage is reused. A text the
    // layout refuses (not UTF-8 after --bom, a host name drawn that is none) is an
    // EInvalidSyslogMessage.
    void Make(const std::string& text, std::uint64_t number, std::string& packet);

private:
    template <class Layout>
    void MakeIn(Layout& layout, std::string_view text, std::string& packet);
    std::string_view Marked(std::string_view text, std::uint64_t number, std::int64_t madeMicroseconds);
    // The TAG of an RFC 3164 message whose app-name and procid were drawn.
    void DrawnTag(std::string_view appName, std::string_view procId);

    bool rfc3164_;
    // RFC 3164's "TAG[PID]: " before each text, when a TAG is given, and what the last drawn
    // one was made of.
    std::string tag_;
    std::string tagAppName_;
    std::string tagProcId_;
    // The size each packet is padded to (0: none), and the bytes a packet has besides its text,
    // learnt from the first one.
    std::size_t size_ = 0;
    std::optional<std::size_t> overhead_;
    std::string padded_;
    // With --sequence; the marked text is built in marked_.
    std::optional<RunStream> stream_;
    std::optional<MarkStream> mark_;
    std::string marked_;
    std::optional<MessageTime> fixedTime_;
    std::optional<MessageGenerator> generator_;
    PacketLayout layout_;
};

}  // namespace pulsegram
