#include "logic/name_tables.h"

#include "syslog/syslog_names.h"

namespace pulsegram {

const std::array<std::string_view, 24> kFacilityListNames = {"User Level",
                                                             "Mail System",
                                                             "Kernel",
                                                             "System Daemon",
                                                             "Security One",
                                                             "Syslogd",
                                                             "LPR",
                                                             "NNTP",
                                                             "UUCP",
                                                             "Clock Daemon One",
                                                             "Security Two",
                                                             "FTP Daemon",
                                                             "NTP",
                                                             "Log Audit",
                                                             "Log Alert",
                                                             "Clock Daemon Two",
                                                             "Local Use Zero",
                                                             "Local Use One",
                                                             "Local Use Two",
                                                             "Local Use Three",
                                                             "Local Use Four",
                                                             "Local Use Five",
                                                             "Local Use Six",
                                                             "Local Use Seven"};

TIdSyslogFacility FacilityFromName(std::string_view text) {
    return FindFacilityName(text).value_or(TIdSyslogFacility::sfKernel);
}

TIdSyslogSeverity SeverityFromName(std::string_view text) {
    return FindSeverityName(text).value_or(TIdSyslogSeverity::slDebug);
}

}  // namespace pulsegram
