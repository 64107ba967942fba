#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "syslog/syslog_message.h"

namespace pulsegram {

// The names the window gives the facilities and severities, indexed by code.
extern const std::array<std::string_view, 24> kFacilityNames;
extern const std::array<std::string_view, 8> kSeverityNames;

// The code that a name of those tables stands for, byte for byte (no trimming, case matters),
// or nothing when it names none.
std::optional<TIdSyslogFacility> FindFacilityName(std::string_view text);
std::optional<TIdSyslogSeverity> FindSeverityName(std::string_view text);

}  // namespace pulsegram
