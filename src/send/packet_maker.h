#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/generated_ahead.h"
#include "send/log_replay.h"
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

    // With --replay, each line of the log is read once, as the round of --count (from 0) brings it,
    // and MakeReplayed makes its packet: a syslog line as it is, other lines as Make makes them.
    bool Replays() const { return replay_.has_value(); }
    ReplayedLine ReadReplayed(std::string_view line, std::uint64_t round) { return replay_->Read(line, round); }
    void MakeReplayed(const std::string& line, const ReplayedLine& read, std::uint64_t number, std::string& packet);

    // How many threads draw a run's messages' parts ahead of it (send/generated_ahead): for a
    // run as fast as the receiver takes it, on one connection, those of the machine's cores that
    // it can spare beside the sender's and a receiver's, up to kMostDrawers; 0 for none.
    static std::size_t DrawersFor(const SendPlan& plan);
    static constexpr std::size_t kMostDrawers = 2;

private:
    template <class Layout>
    void MakeIn(Layout& layout, std::string_view text, std::string& packet);
    std::string_view Marked(std::string_view text, std::uint64_t number, std::int64_t madeMicroseconds);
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
    std::optional<RunStream> stream_;
    std::optional<MarkStream> mark_;
    std::string marked_;
    std::optional<MessageTime> fixedTime_;
    // The generator of the messages made here, and with drawing ahead one for each drawer.
    std::vector<MessageGenerator> generators_;
    PacketLayout layout_;
    std::optional<LogReplay> replay_;
    // Last, so that its thread ends before the generator it draws from goes.
    std::unique_ptr<GeneratedAhead> ahead_;
};

}  // namespace pulsegram
