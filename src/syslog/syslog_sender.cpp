/*
 * Stamps a record from the sender's clock unless told not to, builds its packet and passes it to
 * Send; SendText fills a fresh record on the same clock and takes that path.
 */
#include "syslog_sender.h"

namespace pulsegram {

namespace {
constexpr std::int32_t kSyslogPort = 514;
}

TIdSysLog::TIdSysLog(Clock clock) : clock_(std::move(clock)) { SetPort(kSyslogPort); }

void TIdSysLog::SendRecord(TIdSysLogMessage& record, bool stampNow) {
    if (stampNow) record.SetTimeStamp(clock_());
    Send(record.BuildPacket());
}

void TIdSysLog::SendText(const std::string& text, TIdSyslogFacility facility, TIdSyslogSeverity severity) {
    TIdSysLogMessage record(clock_);
    record.Msg().SetText(text);
    record.SetFacility(facility);
    record.SetSeverity(severity);
    SendRecord(record, true);
}

}  // namespace pulsegram
