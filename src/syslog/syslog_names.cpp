/*
 * Holds the display names of the facilities and severities and turns such a name back into its
 * code. A name's position in its table is its code, so both lookups are one linear search that
 * returns the index of the match.
 */
#include "syslog/syslog_names.h"

namespace pulsegram {

// The order is the mapping: "Kernel" is 0 and "Local Use Zero" is 16, so moving an entry changes
// the code its name yields. An entry removed without lowering the size would leave an empty view
// at the end, which an empty text would then match.
const std::array<std::string_view, 24> kFacilityNames = {"Kernel",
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

const std::array<std::string_view, 8> kSeverityNames = {"Emergency", "Alert",  "Critical",      "Error",
                                                        "Warning",   "Notice", "Informational", "Debug"};

namespace {

// The caller names Code, while size is deduced from the table. The index is cast straight to Code,
// so the enumeration's values must run in table order from 0. The first match wins: "Warning"
// stops at index 4 and gives the severity with value 4, while "warning" runs through the table and
// gives nothing.
template <typename Code, std::size_t size>
std::optional<Code> Find(const std::array<std::string_view, size>& names, std::string_view text) {
    for (std::size_t code = 0; code < names.size(); ++code)
        if (names[code] == text) return static_cast<Code>(code);
    return std::nullopt;
}

}  // namespace

std::optional<TIdSyslogFacility> FindFacilityName(std::string_view text) {
    return Find<TIdSyslogFacility>(kFacilityNames, text);
}

std::optional<TIdSyslogSeverity> FindSeverityName(std::string_view text) {
    return Find<TIdSyslogSeverity>(kSeverityNames, text);
}

}  // namespace pulsegram
