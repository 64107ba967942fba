#include "send/packet_maker.h"

namespace pulsegram {
namespace {

DateTime LocalPart(const PreciseDateTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond / 1000};
}

}  // namespace

PacketMaker::PacketMaker(const SendPlan& plan) : format_(plan.format), fixed_(plan.timestamp) {
    if (format_ == MessageFormat::Rfc3164) {
        // The record restamps a time stamp that is not of the clock's year; a fixed time is its
        // own clock, so it stays as given.
        Clock clock = CurrentLocalDateTime;
        if (fixed_) clock = [moment = LocalPart(*fixed_)] { return moment; };
        record_.emplace(std::move(clock));
        record_->SetFacility(plan.facility);
        record_->SetSeverity(plan.severity);
        if (plan.hostname) record_->SetHostname(*plan.hostname);
        if (fixed_) record_->SetTimeStamp(LocalPart(*fixed_));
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
}

void PacketMaker::Make(const std::string& text, std::string& packet) {
    if (record_) {
        if (!fixed_) record_->SetTimeStamp(CurrentLocalDateTime());
        record_->Msg().SetText(text);
        packet = record_->BuildPacket();
        return;
    }
    if (!fixed_) message_->SetTimeStamp(CurrentPreciseLocalDateTime());
    message_->SetMsg(text);
    message_->BuildPacket(packet);
}

}  // namespace pulsegram
