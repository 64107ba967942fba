#include "send/packet_layout.h"

#include "send/rfc3164_fields.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

DateTime LocalPart(const PreciseDateTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond / 1000};
}

}  // namespace

WindowLayout::WindowLayout(const SendPlan& plan)
    : fixed_(plan.timestamp.has_value()),
      stamp_(fixed_ ? LocalPart(*plan.timestamp) : DateTime{}),
      // A host name drawn for each message comes with it.
      record_([this] { return stamp_; }, plan.hostname.value_or("")) {
    record_.SetFacility(plan.facility);
    record_.SetSeverity(plan.severity);
    if (fixed_) record_.SetTimeStamp(stamp_);
}

void WindowLayout::Prepare(std::uint64_t, const MessageTime& time, const GeneratedMessage* generated) {
    if (generated) {
        record_.SetFacility(generated->facility);
        record_.SetSeverity(generated->severity);
        // The generator checked what it drew.
        if (generated->hostname && *generated->hostname != record_.Hostname())
            record_.SetHostname(std::string(*generated->hostname));
    }
    if (fixed_) return;
    stamp_ = LocalPart(time.local);
    record_.SetTimeStamp(stamp_);
}

void WindowLayout::Build(std::string_view text, std::string& packet) {
    record_.Msg().SetText(std::string(text));
    packet = record_.BuildPacket();
}

LocalLayout::LocalLayout(const SendPlan& plan)
    : fixed_(plan.timestamp.has_value()), message_(plan.facility, plan.severity) {
    if (fixed_) message_.SetTimeStamp(LocalPart(*plan.timestamp));
}

void LocalLayout::Prepare(std::uint64_t, const MessageTime& time, const GeneratedMessage* generated) {
    if (generated) message_.SetPriority(generated->facility, generated->severity);
    if (!fixed_) message_.SetTimeStamp(LocalPart(time.local));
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

void Rfc5424Layout::Prepare(std::uint64_t number, const MessageTime& time, const GeneratedMessage* generated) {
    if (sequenceId_) message_.SetSequenceId(static_cast<std::uint32_t>((number - 1) % kLargestSequenceId + 1));
    if (!fixed_) message_.SetTimeStamp(time.local);
    if (!generated) return;
    // Each change makes the header's text again: only what changed is set.
    const GeneratedMessage& drawn = *generated;
    if (drawn.facility != message_.Facility()) message_.SetFacility(drawn.facility);
    if (drawn.severity != message_.Severity()) message_.SetSeverity(drawn.severity);
    if (drawn.hostname && *drawn.hostname != message_.Hostname()) message_.SetHostname(std::string(*drawn.hostname));
    if (drawn.appName && *drawn.appName != message_.AppName()) message_.SetAppName(std::string(*drawn.appName));
    if (drawn.procId && *drawn.procId != message_.ProcId()) message_.SetProcId(std::string(*drawn.procId));
    if (drawn.msgId && *drawn.msgId != message_.MsgId()) message_.SetMsgId(std::string(*drawn.msgId));
}

void Rfc5424Layout::Build(std::string_view text, std::string& packet) {
    message_.SetMsg(std::string(text));
    message_.BuildPacket(packet);
}

}  // namespace pulsegram
