/*
 * Looks up facility and severity names, turning a failed lookup into a fixed default instead of an
 * error.
 */
#include "logic/name_tables.h"

#include "syslog/message/syslog_names.h"

namespace pulsegram {

TIdSyslogFacility FacilityFromName(std::string_view text) {
    return FindFacilityName(text).value_or(TIdSyslogFacility::sfKernel);
}

TIdSyslogSeverity SeverityFromName(std::string_view text) {
    return FindSeverityName(text).value_or(TIdSyslogSeverity::slDebug);
}

}  // namespace pulsegram
