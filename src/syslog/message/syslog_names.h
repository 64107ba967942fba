/*
 * Ties each facility and severity code to its display name by position alone, and declares the
 * lookups that go from a name back to a code. The index is the same number the parser takes from
 * the PRI: 165 gives facility 165 / 8 = 20, "Local Use Four", and severity 165 % 8 = 5, "Notice".
 * Moving or inserting an entry therefore changes the code of each name it shifts. The array sizes
 * are fixed, so a dropped entry still compiles: it leaves an empty name at the end, which an empty
 * text would then match.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "syslog/message/syslog_message.h"

namespace pulsegram {

// The names the window gives the facilities and severities, indexed by code.
inline constexpr std::array<std::string_view, 24> kFacilityNames = {"Kernel",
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

// Codes 0 to 7, the whole range of pri % 8, with a lower code for a more severe message:
// "Emergency" is 0, "Debug" 7.
inline constexpr std::array<std::string_view, 8> kSeverityNames = {"Emergency", "Alert",  "Critical",      "Error",
                                                                   "Warning",   "Notice", "Informational", "Debug"};

// The code that a name of those tables stands for, byte for byte (no trimming, case matters),
// or nothing when it names none.
std::optional<TIdSyslogFacility> FindFacilityName(std::string_view text);
std::optional<TIdSyslogSeverity> FindSeverityName(std::string_view text);

}  // namespace pulsegram
