#pragma once

#include <array>
#include <string_view>

#include "syslog/message/syslog_message.h"

namespace pulsegram {

// A short name of a facility or severity and the code it stands for.
struct ShortName {
    std::string_view name;
    unsigned code;
};

// rsyslog's names, which are also those of logger and of syslog.conf; the aliases that logger
// takes (security, panic, error, warn) as well.
extern const std::array<ShortName, 25> kFacilityShortNames;
extern const std::array<ShortName, 11> kSeverityShortNames;

// A facility given as its number (0 to 23), as the window names it ("Local Use Seven"), or by
// the short name that syslog daemons use (local7, kern, ...); letter case does not matter.
// Anything else is an EUsageError that says what is accepted.
TIdSyslogFacility ParseFacility(std::string_view text);
// The same for a severity: 0 to 7, "Warning", or warning, err, ...
TIdSyslogSeverity ParseSeverity(std::string_view text);

}  // namespace pulsegram
