#include "logic/name_tables.h"

namespace pulsegram {
namespace {

// Indexed by code.
constexpr std::array<std::string_view, 24> kFacilityNamesByCode = {"Kernel",
                                                                   "User Level",
                                                                   "Mail System",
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

}  // namespace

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

const std::array<std::string_view, 8> kSeverityListNames = {"Emergency", "Alert",  "Critical",      "Error",
                                                            "Warning",   "Notice", "Informational", "Debug"};

TIdSyslogFacility FacilityFromName(std::string_view text) {
    for (std::size_t code = 0; code < kFacilityNamesByCode.size(); ++code)
        if (kFacilityNamesByCode[code] == text) return static_cast<TIdSyslogFacility>(code);
    return TIdSyslogFacility::sfKernel;
}

TIdSyslogSeverity SeverityFromName(std::string_view text) {
    for (std::size_t code = 0; code < kSeverityListNames.size(); ++code)
        if (kSeverityListNames[code] == text) return static_cast<TIdSyslogSeverity>(code);
    return TIdSyslogSeverity::slDebug;
}

}  // namespace pulsegram
