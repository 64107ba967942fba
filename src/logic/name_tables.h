#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "syslog/message/syslog_names.h"

namespace pulsegram {

// Facility names in the order the facility box lists them: user level and mail before kernel,
// the rest in the order of the codes.
inline constexpr std::array<std::string_view, 24> kFacilityListNames = [] {
    std::array<std::string_view, 24> names = kFacilityNames;
    std::rotate(names.begin(), names.begin() + 1, names.begin() + 3);
    return names;
}();
// Severity names in list order, which is also the order of the codes.
inline const std::array<std::string_view, 8>& kSeverityListNames = kSeverityNames;

// Byte-exact lookups of a combo box text: no trimming, case matters. A text that names no
// facility gives sfKernel; one that names no severity gives slDebug.
TIdSyslogFacility FacilityFromName(std::string_view text);
TIdSyslogSeverity SeverityFromName(std::string_view text);

}  // namespace pulsegram
