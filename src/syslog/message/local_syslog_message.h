#pragma once

#include <string>
#include <string_view>

#include "syslog/message/date_time.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

// One message in syslog(3)'s layout for a local socket such as /dev/log:
//   <PRI>Mmm dd hh:mm:ss TEXT
// without HOSTNAME, which the local daemon adds as it takes the message.
class LocalSyslogMessage {
public:
    LocalSyslogMessage(TIdSyslogFacility facility, TIdSyslogSeverity severity);

    void SetTimeStamp(const DateTime& value) { timeStamp_ = value; }
    void SetPriority(TIdSyslogFacility facility, TIdSyslogSeverity severity);

    // The packet of text, in packet's reused storage.
    void BuildPacket(std::string_view text, std::string& packet) const;

private:
    std::string priPart_;
    DateTime timeStamp_{};
};

}  // namespace pulsegram
