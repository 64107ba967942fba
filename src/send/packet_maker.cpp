#include "send/packet_maker.h"

#include <chrono>

namespace pulsegram {
namespace {

PacketLayout ChosenLayout(const SendPlan& plan) {
    if (plan.format == MessageFormat::Rfc5424) return PacketLayout(std::in_place_type<Rfc5424Layout>, plan);
    if (plan.transport == TransportKind::Unix) return PacketLayout(std::in_place_type<LocalLayout>, plan);
    return PacketLayout(std::in_place_type<WindowLayout>, plan);
}

}  // namespace

PacketMaker::PacketMaker(const SendPlan& plan, RunStream stream) : size_(plan.size), layout_(ChosenLayout(plan)) {
    if (plan.sequence) stream_ = std::move(stream);
    if (plan.replay) replay_.emplace(plan.replay->time, plan.replay->speed > 0, PriOf(plan.facility, plan.severity));
    if (plan.format == MessageFormat::Rfc3164 && !plan.rfc5424.appName.empty())
        tag_ = plan.rfc5424.appName + (plan.rfc5424.procId.empty() ? "" : "[" + plan.rfc5424.procId + "]") + ": ";
}

const std::string& PacketMaker::Marked(const std::string& text, std::uint64_t number) {
    if (!stream_) return text;
    // The send time is the clock's even with --timestamp: it is what latency is measured from.
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    marked_.clear();
    AppendSequenceMark(marked_, number, stream_->run, stream_->stream, now.count());
    marked_ += text;
    return marked_;
}

void PacketMaker::Make(const std::string& plainText, std::uint64_t number, std::string& packet) {
    const std::string& text = Marked(plainText, number);
    std::visit(
        [&](auto& layout) {
            layout.Prepare(number);
            MakeIn(layout, text, packet);
        },
        layout_);
}

template <class Layout>
void PacketMaker::MakeIn(Layout& layout, const std::string& text, std::string& packet) {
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
    static const std::string kNoText;
    replay_->Build(line, read, Marked(kNoText, number), packet);
}

}  // namespace pulsegram
