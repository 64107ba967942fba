#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/log_replay.h"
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
// to that many bytes. The plan's fields are checked when it is made: a value the layout refuses is an
// EInvalidSyslogMessage.
class PacketMaker {
public:
    // stream is read with --sequence only.
    explicit PacketMaker(const SendPlan& plan, RunStream stream = {NewRunId(), 1});

    // The packet of message number (from 1) of the run; packet's storage is reused. A text the
    // layout refuses (not UTF-8 after --bom) is an EInvalidSyslogMessage.
    void Make(const std::string& text, std::uint64_t number, std::string& packet);

    // With --replay, each line of the log is read once, as the round of --count (from 0) brings it,
    // and MakeReplayed makes its packet: a syslog line as it is, other lines as Make makes them.
    bool Replays() const { return replay_.has_value(); }
    ReplayedLine ReadReplayed(std::string_view line, std::uint64_t round) { return replay_->Read(line, round); }
    void MakeReplayed(const std::string& line, const ReplayedLine& read, std::uint64_t number, std::string& packet);

private:
    template <class Layout>
    void MakeIn(Layout& layout, const std::string& text, std::string& packet);
    const std::string& Marked(const std::string& text, std::uint64_t number);

    // RFC 3164's "TAG[PID]: " before each text, when a TAG is given.
    std::string tag_;
    // The size each packet is padded to (0: none), and the bytes a packet has besides its text,
    // learnt from the first one.
    std::size_t size_ = 0;
    std::optional<std::size_t> overhead_;
    std::string padded_;
    // With --sequence; the marked text is built in marked_.
    std::optional<RunStream> stream_;
    std::string marked_;
    PacketLayout layout_;
    std::optional<LogReplay> replay_;
};

}  // namespace pulsegram
