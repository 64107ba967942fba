#include "send/packet_maker.h"

#include <chrono>
#include <thread>

#include "send/rfc3164_fields.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

PacketLayout ChosenLayout(const SendPlan& plan) {
    if (plan.format == MessageFormat::Rfc5424) return PacketLayout(std::in_place_type<Rfc5424Layout>, plan);
    if (plan.transport == TransportKind::Unix) return PacketLayout(std::in_place_type<LocalLayout>, plan);
    return PacketLayout(std::in_place_type<WindowLayout>, plan);
}

}  // namespace

PacketMaker::PacketMaker(const SendPlan& plan, RunStream stream, std::uint64_t seed)
    : rfc3164_(plan.format == MessageFormat::Rfc3164), size_(plan.size), layout_(ChosenLayout(plan)) {
    const std::uint32_t connection = stream.stream;
    if (plan.sequence) {
        stream_ = std::move(stream);
        mark_ = MarkStream{stream_->run, stream_->stream};
    }
    if (plan.replay) replay_.emplace(plan.replay->time, plan.replay->speed > 0, PriOf(plan.facility, plan.severity));
    if (rfc3164_) tag_ = Rfc3164TagPrefix(plan.rfc5424.appName, plan.rfc5424.procId);
    if (plan.timestamp) fixedTime_ = MessageTimeOf(*plan.timestamp);
    if (!plan.traffic) return;
    const std::size_t drawers = DrawersFor(plan);
    generators_.reserve(std::max<std::size_t>(drawers, 1));
    for (std::size_t i = 0; i < std::max<std::size_t>(drawers, 1); ++i)
        generators_.emplace_back(*plan.traffic, seed, connection, mark_ ? &*mark_ : nullptr,
                                 Rfc3164Header{rfc3164_ && plan.transport != TransportKind::Unix, rfc3164_});
    if (drawers > 0 && generators_.front().Room() <= GeneratedAhead::kLargestRoom)
        ahead_ = std::make_unique<GeneratedAhead>(
            generators_.front().Room(), drawers,
            [this](std::size_t drawer, std::uint64_t number, GeneratedAheadMessage& slot) {
                slot.time = fixedTime_ ? *fixedTime_ : CurrentMessageTime();
                slot.madeMicroseconds = MadeMicroseconds(slot.time);
                generators_[drawer].MakeInto(number, slot.time, slot.madeMicroseconds, slot.message, slot.texts);
            });
}

std::size_t PacketMaker::DrawersFor(const SendPlan& plan) {
    // A replayed log's syslog lines are no generated messages: the numbers of those that are come
    // with gaps.
    if (!plan.traffic || plan.rate > 0 || plan.connections > 1 || plan.dryRun || plan.replay) return 0;
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::min(kMostDrawers, cores > 2 ? cores - 2 : 0);
}

std::int64_t PacketMaker::MadeMicroseconds(const MessageTime& time) const {
    // The send time is the clock's even with --timestamp: it is what latency is measured from.
    // Only a numbered run's mark carries it.
    return !stream_ ? 0 : fixedTime_ ? CurrentMicrosecondsSince1970() : time.epochMicroseconds;
}

std::string_view PacketMaker::Marked(std::string_view text, std::uint64_t number, std::int64_t madeMicroseconds) {
    if (!stream_) return text;
    marked_.clear();
    AppendSequenceMark(marked_, number, stream_->run, stream_->stream, madeMicroseconds);
    marked_ += text;
    return marked_;
}

void PacketMaker::Make(const std::string& plainText, std::uint64_t number, std::string& packet) {
    const GeneratedAheadMessage* ahead = ahead_ ? &ahead_->Take(number) : nullptr;
    const MessageTime time = ahead ? ahead->time : fixedTime_ ? *fixedTime_ : CurrentMessageTime();
    const std::int64_t made = ahead ? ahead->madeMicroseconds : MadeMicroseconds(time);
    const GeneratedMessage* generated = ahead                  ? &ahead->message
                                        : !generators_.empty() ? &generators_.front().Make(number, time, made)
                                                               : nullptr;
    const std::string_view body = generated && generated->hasBody ? generated->body : std::string_view(plainText);
    const std::string_view text = generated && generated->bodyHasMark ? body : Marked(body, number, made);
    // The generator checked and made the TAG of what it drew.
    if (generated && rfc3164_) tag_ = generated->tag;
    std::visit(
        [&](auto& layout) {
            layout.Prepare(number, time, generated);
            MakeIn(layout, text, packet);
        },
        layout_);
}

template <class Layout>
void PacketMaker::MakeIn(Layout& layout, std::string_view text, std::string& packet) {
    if (size_ == 0 && tag_.empty()) return layout.Build(text, packet);
    padded_ = tag_;
    padded_ += text;
    const std::size_t unpadded = padded_.size();
    const auto pad = [&] {
        padded_.resize(unpadded);
        padded_.append(overhead_ && unpadded + *overhead_ < size_ ? size_ - unpadded - *overhead_ : 0, 'x');
    };
    pad();
    layout.Build(padded_, packet);
    if (size_ == 0 || packet.size() == size_ || (packet.size() > size_ && padded_.size() == unpadded)) return;
    // The header's size stays the same from message to message, but for the digits of a
    // sequenceId: the first message tells it, and so does each that is one digit longer.
    overhead_ = packet.size() - padded_.size();
    pad();
    layout.Build(padded_, packet);
}

// A syslog line of a replayed log has its header already: the layout's is not added, nor padding to
// --size; only the mark goes in, where a relay keeps it.
void PacketMaker::MakeReplayed(const std::string& line, const ReplayedLine& read, std::uint64_t number,
                               std::string& packet) {
    if (read.kind == ReplayedLine::Kind::Text) return Make(line, number, packet);
    replay_->Build(line, read, Marked({}, number, CurrentMicrosecondsSince1970()), packet);
}

}  // namespace pulsegram
