#include "send/packet_maker.h"

#include <chrono>

namespace pulsegram {
namespace {

DateTime LocalPart(const PreciseDateTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond / 1000};
}

}  // namespace

PacketMaker::PacketMaker(const SendPlan& plan, RunStream stream) : fixed_(plan.timestamp), size_(plan.size) {
    if (plan.sequence) stream_ = std::move(stream);
    if (plan.format == MessageFormat::Rfc3164) {
        if (!plan.rfc5424.appName.empty())
            tag_ = plan.rfc5424.appName + (plan.rfc5424.procId.empty() ? "" : "[" + plan.rfc5424.procId + "]") + ": ";
        // The record restamps a time stamp that is not of its clock's year as it builds. Its
        // clock is the moment the message is stamped with, so the time is read once a message,
        // and a fixed time stays as given.
        if (fixed_) stamp_ = LocalPart(*fixed_);
        if (plan.transport == TransportKind::Unix) {
            local_ = true;
            priPart_ = "<" +
                       std::to_string(static_cast<unsigned>(plan.facility) * 8 + static_cast<unsigned>(plan.severity)) +
                       ">";
            return;
        }
        record_.emplace([this] { return stamp_; }, plan.hostname.value());
        record_->SetFacility(plan.facility);
        record_->SetSeverity(plan.severity);
        if (fixed_) record_->SetTimeStamp(stamp_);
        return;
    }
    message_.emplace();
    message_->SetFacility(plan.facility);
    message_->SetSeverity(plan.severity);
    if (plan.hostname) message_->SetHostname(*plan.hostname);
    message_->SetAppName(plan.rfc5424.appName);
    message_->SetProcId(plan.rfc5424.procId);
    message_->SetMsgId(plan.rfc5424.msgId);
    message_->SetStructuredData(plan.rfc5424.structuredData);
    message_->SetBom(plan.rfc5424.bom);
    message_->SetMaxSize(plan.maxSize);
    if (fixed_) message_->SetTimeStamp(*fixed_);
    sequenceId_ = plan.rfc5424.sequenceId;
    if (sequenceId_) message_->SetSequenceId(kLargestSequenceId);  // the longest, for the size probe below
    // A maximum size that the header alone exceeds would refuse every message.
    if (plan.maxSize > 0) {
        std::string probe;
        message_->BuildPacket(probe);
    }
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
    if (sequenceId_) message_->SetSequenceId(static_cast<std::uint32_t>((number - 1) % kLargestSequenceId + 1));
    if ((record_ || local_) && !fixed_) {
        stamp_ = CurrentLocalDateTime();
        if (record_) record_->SetTimeStamp(stamp_);
    }
    if (message_ && !fixed_) message_->SetTimeStamp(CurrentPreciseLocalDateTime());
    if (size_ == 0 && tag_.empty()) return Build(text, packet);
    padded_ = tag_;
    padded_ += text;
    const std::size_t unpadded = padded_.size();
    const auto pad = [&] {
        padded_.resize(unpadded);
        padded_.append(overhead_ && unpadded + *overhead_ < size_ ? size_ - unpadded - *overhead_ : 0, 'x');
    };
    pad();
    Build(padded_, packet);
    if (size_ == 0 || packet.size() == size_ || (packet.size() > size_ && padded_.size() == unpadded)) return;
    // The header's size stays the same from message to message, but for the digits of a
    // sequenceId: the first message tells it, and so does each that is one digit longer.
    overhead_ = packet.size() - padded_.size();
    pad();
    Build(padded_, packet);
}

void PacketMaker::Build(const std::string& text, std::string& packet) {
    if (local_) {
        packet = priPart_;
        AppendRfc3164Stamp(packet, stamp_);
        packet.push_back(' ');
        packet += text;
    } else if (record_) {
        record_->Msg().SetText(text);
        packet = record_->BuildPacket();
    } else {
        message_->SetMsg(text);
        message_->BuildPacket(packet);
    }
}

}  // namespace pulsegram
