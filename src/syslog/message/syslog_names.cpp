/*
 * Turns a facility or severity name back into its code by a linear search of the matching table.
 */
#include "syslog/message/syslog_names.h"

namespace pulsegram {

namespace {

template <typename Code, std::size_t size>
std::optional<Code> Find(const std::array<std::string_view, size>& names, std::string_view text) {
    // The position in the table is the code, so "Alert" among the severities gives 1.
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
