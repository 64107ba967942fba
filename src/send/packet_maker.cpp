#include "send/packet_maker.h"

#include <chrono>

#include "send/rfc3164_fields.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

PacketLayout ChosenLayout(const SendPlan& plan) {
    if (plan.format == MessageFormat::Rfc5424) return PacketLayout(std::in_place_type<Rfc5424Layout>, plan);
    if (plan.transport == TransportKind::Unix) return PacketLayout(std::in_place_type<LocalLayout>, plan);
    return PacketLayout(std::in_place_type<WindowLayout>, plan);
}

std::int64_t ClockMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PacketMaker::PacketMaker(const SendPlan& plan, RunStream stream, std::uint64_t seed)
    : rfc3164_(plan.format == MessageFormat::Rfc3164), size_(plan.size), layout_(ChosenLayout(plan)) {
    const std::uint32_t connection = stream.stream;
    if (plan.sequence) {
        stream_ = std::move(stream);
        mark_ = MarkStream{stream_->run, stream_->stream};
    }
    if (rfc3164_) tag_ = Rfc3164TagPrefix(plan.rfc5424.appName, plan.rfc5424.procId);
    if (plan.timestamp) fixedTime_ = MessageTimeOf(*plan.timestamp);
    if (plan.traffic) generator_.emplace(*plan.traffic, seed, connection, mark_ ? &*mark_ : nullptr);
}

std::string_view PacketMaker::Marked(std::string_view text, std::uint64_t number, std::int64_t madeMicroseconds) {
    if (!stream_) return text;
    marked_.clear();
    AppendSequenceMark(marked_, number, stream_->run, stream_->stream, madeMicroseconds);
    marked_ += text;
    return marked_;
}

void PacketMaker::Make(const std::string& plainText, std::uint64_t number, std::string& packet) {
    const MessageTime time = fixedTime_ ? *fixedTime_ : CurrentMessageTime();
    // The send time is the clock's even with --timestamp: it is what latency is measured from.
    // Only a numbered run's mark carries it.
    const std::int64_t made = !stream_ ? 0 : fixedTime_ ? ClockMicroseconds() : time.epochMicroseconds;
    const GeneratedMessage* generated = generator_ ? &generator_->Make(number, time, made) : nullptr;
    const std::string_view body = generated && generated->hasBody ? generated->body : std::string_view(plainText);
    const std::string_view text = generated && generated->bodyHasMark ? body : Marked(body, number, made);
    if (generated && rfc3164_) DrawnTag(generated->appName.value_or(""), generated->procId.value_or(""));
    std::visit(
        [&](auto& layout) {
            layout.Prepare(number, time, generated);
            MakeIn(layout, text, packet);
        },
        layout_);
}

void PacketMaker::DrawnTag(std::string_view appName, std::string_view procId) {
    // Most runs draw no tag, or few: the TAG is checked and made when it changes.
    if (appName == tagAppName_ && procId == tagProcId_) return;
    if (const std::string fault = Rfc3164TagFault(appName, procId); !fault.empty())
        throw EInvalidSyslogMessage("The template drew a TAG that cannot be: " + fault);
    tagAppName_ = appName;
    tagProcId_ = procId;
    tag_ = Rfc3164TagPrefix(appName, procId);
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

}  // namespace pulsegram
