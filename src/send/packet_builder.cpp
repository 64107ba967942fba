#include "send/packet_builder.h"

#include "send/rfc3164_fields.h"

namespace pulsegram {
namespace {

PacketLayout ChosenLayout(const SendPlan& plan) {
    if (plan.format == MessageFormat::Rfc5424) return PacketLayout(std::in_place_type<Rfc5424Layout>, plan);
    if (plan.transport == TransportKind::Unix) return PacketLayout(std::in_place_type<LocalLayout>, plan);
    return PacketLayout(std::in_place_type<WindowLayout>, plan);
}

}  // namespace

PacketBuilder::PacketBuilder(const SendPlan& plan, const RunStream* numbered, std::uint32_t connection,
                             std::uint64_t seed)
    : rfc3164_(plan.format == MessageFormat::Rfc3164),
      size_(plan.size),
      numbered_(numbered),
      layout_(ChosenLayout(plan)) {
    if (numbered_)
        mark_ = MarkStream{numbered_->run, numbered_->stream, numbered_->offer ? &*numbered_->offer : nullptr};
    if (rfc3164_) tag_ = Rfc3164TagPrefix(plan.rfc5424.appName, plan.rfc5424.procId);
    if (plan.timestamp) fixedTime_ = MessageTimeOf(*plan.timestamp);
    if (plan.traffic)
        generator_.emplace(*plan.traffic, seed, connection, mark_ ? &*mark_ : nullptr,
                           Rfc3164Header{rfc3164_ && plan.transport != TransportKind::Unix, rfc3164_});
}

std::int64_t PacketBuilder::MadeMicroseconds(const MessageTime& time) const {
    // The send time is the clock's even with --timestamp: it is what latency is measured from.
    // Only a numbered run's mark carries it.
    return !numbered_ ? 0 : fixedTime_ ? CurrentMicrosecondsSince1970() : time.epochMicroseconds;
}

std::string_view PacketBuilder::Marked(std::string_view text, std::uint64_t number, std::int64_t madeMicroseconds) {
    if (!numbered_) return text;
    marked_.clear();
    AppendSequenceMark(marked_, number, numbered_->run, numbered_->stream, madeMicroseconds,
                       numbered_->offer ? &*numbered_->offer : nullptr);
    marked_ += text;
    return marked_;
}

void PacketBuilder::Build(std::string_view plainText, std::uint64_t number, std::string& packet) {
    const MessageTime time = fixedTime_ ? *fixedTime_ : CurrentMessageTime();
    const std::int64_t made = MadeMicroseconds(time);
    const GeneratedMessage* generated = generator_ ? &generator_->Make(number, time, made) : nullptr;
    const std::string_view body = generated && generated->hasBody ? generated->body : plainText;
    const std::string_view text = generated && generated->bodyHasMark ? body : Marked(body, number, made);
    // The generator checked and made the TAG of what it drew.
    if (generated && rfc3164_) tag_ = generated->tag;
    std::visit(
        [&](auto& layout) {
            layout.Prepare(number, time, generated);
            BuildIn(layout, text, packet);
        },
        layout_);
}

template <class Layout>
void PacketBuilder::BuildIn(Layout& layout, std::string_view text, std::string& packet) {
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

}  // namespace pulsegram
