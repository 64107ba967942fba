#include "send/packet_layout.h"

namespace pulsegram {
namespace {

DateTime LocalPart(const PreciseDateTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond / 1000};
}

}  // namespace

WindowLayout::WindowLayout(const SendPlan& plan)
    : fixed_(plan.timestamp.has_value()),
      stamp_(fixed_ ? LocalPart(*plan.timestamp) : DateTime{}),
      record_([this] { return stamp_; }, plan.hostname.value()) {
    record_.SetFacility(plan.facility);
    record_.SetSeverity(plan.severity);
    if (fixed_) record_.SetTimeStamp(stamp_);
}

void WindowLayout::Prepare(std::uint64_t) {
    if (fixed_) return;
    stamp_ = CurrentLocalDateTime();
    record_.SetTimeStamp(stamp_);
}

void WindowLayout::Build(const std::string& text, std::string& packet) {
    record_.Msg().SetText(text);
    packet = record_.BuildPacket();
}

LocalLayout::LocalLayout(const SendPlan& plan)
    : fixed_(plan.timestamp.has_value()), message_(plan.facility, plan.severity) {
    if (fixed_) message_.SetTimeStamp(LocalPart(*plan.timestamp));
}

void LocalLayout::Prepare(std::uint64_t) {
    if (!fixed_) message_.SetTimeStamp(CurrentLocalDateTime());
}

Rfc5424Layout::Rfc5424Layout(const SendPlan& plan)
    : fixed_(plan.timestamp.has_value()), sequenceId_(plan.rfc5424.sequenceId) {
    message_.SetFacility(plan.facility);
    message_.SetSeverity(plan.severity);
    if (plan.hostname) message_.SetHostname(*plan.hostname);
    message_.SetAppName(plan.rfc5424.appName);
    message_.SetProcId(plan.rfc5424.procId);
    message_.SetMsgId(plan.rfc5424.msgId);
    message_.SetStructuredData(plan.rfc5424.structuredData);
    message_.SetBom(plan.rfc5424.bom);
    message_.SetMaxSize(plan.maxSize);
    if (fixed_) message_.SetTimeStamp(*plan.timestamp);
    if (sequenceId_) message_.SetSequenceId(kLargestSequenceId);  // the longest, for the size probe below
    // A maximum size that the header alone exceeds would refuse every message.
    if (plan.maxSize > 0) {
        std::string probe;
        message_.BuildPacket(probe);
    }
}

void Rfc5424Layout::Prepare(std::uint64_t number) {
    if (sequenceId_) message_.SetSequenceId(static_cast<std::uint32_t>((number - 1) % kLargestSequenceId + 1));
    if (!fixed_) message_.SetTimeStamp(CurrentPreciseLocalDateTime());
}

void Rfc5424Layout::Build(const std::string& text, std::string& packet) {
    message_.SetMsg(text);
    message_.BuildPacket(packet);
}

}  // namespace pulsegram
