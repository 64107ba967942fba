#include "send/packet_maker.h"

#include <thread>

namespace pulsegram {

// A block of packets made ahead is a block of the generator's draws, which each have a random
// source of their own.
static_assert(PacketsAhead::kBlock == MessageGenerator::kDrawBlock);
// Each of the ring's slots is filled by the same maker in every turn.
static_assert(PacketsAhead::kBlocks % 2 == 0 && PacketsAhead::kBlocks % 3 == 0 && PacketMaker::kMostMakers <= 3);

PacketMaker::PacketMaker(const SendPlan& plan, RunStream stream, std::uint64_t seed) {
    const std::uint32_t connection = stream.stream;
    if (plan.sequence) stream_ = std::move(stream);
    if (plan.replay) replay_.emplace(plan.replay->time, plan.replay->speed > 0, PriOf(plan.facility, plan.severity));
    const std::size_t makers = MakersFor(plan);
    for (std::size_t i = 0; i < std::max<std::size_t>(makers, 1); ++i)
        builders_.push_back(std::make_unique<PacketBuilder>(plan, stream_ ? &*stream_ : nullptr, connection, seed));
    if (makers == 0) return;
    aheadText_ = plan.text.value_or("");
    ahead_ =
        std::make_unique<PacketsAhead>(makers, [this](std::size_t maker, std::uint64_t number, std::string& packet) {
            builders_[maker]->Build(aheadText_, number, packet);
        });
}

std::size_t PacketMaker::MakersFor(const SendPlan& plan) {
    // Input lines are read as they come, and a replayed log's syslog lines are no generated
    // messages.
    const bool textsKnown = plan.traffic && (plan.traffic->MakesBodies() || plan.text);
    if (!textsKnown || plan.rate > 0 || plan.connections > 1 || plan.dryRun || plan.replay) return 0;
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::min(kMostMakers, cores > 2 ? cores - 2 : 0);
}

void PacketMaker::Make(const std::string& text, std::uint64_t number, std::string& packet) {
    if (ahead_)
        ahead_->Take(number, packet);
    else
        builders_.front()->Build(text, number, packet);
}

// A syslog line of a replayed log has its header already: the layout's is not added, nor padding to
// --size; only the mark goes in, where a relay keeps it.
void PacketMaker::MakeReplayed(const std::string& line, const ReplayedLine& read, std::uint64_t number,
                               std::string& packet) {
    if (read.kind == ReplayedLine::Kind::Text) return Make(line, number, packet);
    replay_->Build(line, read, builders_.front()->Marked({}, number, CurrentMicrosecondsSince1970()), packet);
}

}  // namespace pulsegram
