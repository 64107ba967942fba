#pragma once

#include <array>
#include <string_view>

#include "syslog/syslog_names.h"

namespace pulsegram {

// Facility names in the order the facility box lists them (not the order of the codes).
extern const std::array<std::string_view, 24> kFacilityListNames;
// Severity names in list order, which is also the order of the codes.
inline const std::array<std::string_view, 8>& kSeverityListNames = kSeverityNames;

// Byte-exact lookups of a combo box text: no trimming, case matters. A text that names no
// facility gives sfKernel; one that names no severity gives slDebug.
TIdSyslogFacility FacilityFromName(std::string_view text);
TIdSyslogSeverity SeverityFromName(std::string_view text);

}  // namespace pulsegram
