#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "send/log_replay.h"
#include "send/options.h"
#include "send/packet_builder.h"
#include "send/packets_ahead.h"
#include "syslog/message/sequence_mark.h"

namespace pulsegram {

// Turns a connection's message texts into the bytes of its syslog messages, one after another in
// the order of their numbers, with a PacketBuilder; or, for a run sent as fast as the receiver
// takes it whose texts are known beforehand, makes them ahead on threads of their own with a
// builder each (send/packets_ahead). The plan's fields are checked when it is made: a value the
// layout refuses is an EInvalidSyslogMessage.
class PacketMaker {
public:
    // stream is read with --sequence only, seed with generated traffic only.
    explicit PacketMaker(const SendPlan& plan, RunStream stream = {NewRunId(), 1}, std::uint64_t seed = 0);
    // The builders refer to the maker's stream.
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

    // How many threads make a run's packets ahead of it: for generated traffic sent as fast as the
    // receiver takes it, on one connection, with its texts known beforehand (a template's body, or
    // the command line's message), those of the machine's cores that it can spare beside the
    // sender's and a receiver's, up to kMostMakers; 0 for none.
    static std::size_t MakersFor(const SendPlan& plan);
    static constexpr std::size_t kMostMakers = 3;

private:
    std::optional<RunStream> stream_;
    // The command line's message, which the makers ahead build every packet of.
    std::string aheadText_;
    // One, or one for each maker ahead.
    std::vector<std::unique_ptr<PacketBuilder>> builders_;
    std::optional<LogReplay> replay_;
    // Last, so that its threads end before the builders they make with go.
    std::unique_ptr<PacketsAhead> ahead_;
};

}  // namespace pulsegram
