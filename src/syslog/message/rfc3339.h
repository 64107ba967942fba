#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "syslog/message/date_time.h"

namespace pulsegram {

// A time stamp of RFC 3339 as RFC 5424 narrows it: 2026-12-14T09:03:07[.123456](Z|+hh:mm|-hh:mm),
// with "T" and "Z" in upper case, 1 to 6 digits of fraction and no leap second. "-00:00" sets
// offsetUnknown (UTC, local offset unknown); "Z" and "+00:00" are UTC with a known offset. Anything
// else, including a date that does not exist, gives nullopt.
std::optional<PreciseDateTime> ParseRfc3339(std::string_view text);

// Appends value as 2026-12-14T09:03:07.123456+01:00: always six digits of fraction and a numeric
// offset, so UTC is "+00:00", and "-00:00" when offsetUnknown. The fields must be in their ranges,
// as ParseRfc3339 and Rfc5424Message::SetTimeStamp leave them.
void AppendRfc3339(std::string& out, const PreciseDateTime& value);

// How a stamp of RFC 3339's layout ends: a numeric offset, "Z" for UTC, or nothing, a local time of
// an unknown offset, as syslog-ng's loggen writes it.
enum class Rfc3339Offset { Numeric, Utc, None };

// Appends value as AppendRfc3339 does, with 0 to 6 digits of fraction (no point for 0) and the
// offset written as asked.
void AppendRfc3339(std::string& out, const PreciseDateTime& value, int fractionDigits, Rfc3339Offset offset);

}  // namespace pulsegram
