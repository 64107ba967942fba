#pragma once

#include <string_view>

#include "syslog/syslog_message.h"

namespace pulsegram {

// A facility given as its number (0 to 23), as the window names it ("Local Use Seven"), or by
// the short name that syslog daemons use (local7, kern, ...); letter case does not matter.
// Anything else is an EUsageError that says what is accepted.
TIdSyslogFacility ParseFacility(std::string_view text);
// The same for a severity: 0 to 7, "Warning", or warning, err, ...
TIdSyslogSeverity ParseSeverity(std::string_view text);

}  // namespace pulsegram
