#pragma once

#include <string>

#include "syslog_message.h"
#include "udp_client.h"

namespace pulsegram {

// Sends syslog records as UDP datagrams, one record per datagram; default port 514.
class TIdSysLog : public TIdUDPClient {
public:
    explicit TIdSysLog(Clock clock = CurrentLocalDateTime);

    // Sends the record's packet; with stampNow the record is first stamped with the current time.
    void SendRecord(TIdSysLogMessage& record, bool stampNow = true);
    // Sends text as the MSG part of a fresh record with the given facility and severity.
    void SendText(const std::string& text, TIdSyslogFacility facility, TIdSyslogSeverity severity);

private:
    Clock clock_;
};

}  // namespace pulsegram
