#pragma once

#include <cstdint>
#include <functional>

namespace pulsegram {

// A local calendar date and time with millisecond resolution. The default value is the
// zero date-time (30 December 1899, midnight), which a record holds until it is stamped.
struct DateTime {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
    int hour = 0;    // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const DateTime&) const = default;
};

// Source of the current local date and time; tests inject fixed clocks.
using Clock = std::function<DateTime()>;

DateTime CurrentLocalDateTime();

// A local date and time to the microsecond, with the local time's offset from UTC.
struct PreciseDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    int utcOffsetMinutes = 0;  // east of UTC positive
    // RFC 3339's "-00:00": the time is UTC (utcOffsetMinutes 0), its local offset unknown.
    bool offsetUnknown = false;

    bool operator==(const PreciseDateTime&) const = default;
};

using PreciseClock = std::function<PreciseDateTime()>;

PreciseDateTime CurrentPreciseLocalDateTime();

// The moment as microseconds since 1970 UTC, by its offset.
std::int64_t EpochMicroseconds(const PreciseDateTime& moment);
// The system clock's time in microseconds since 1970 UTC.
std::int64_t CurrentMicrosecondsSince1970();
// A moment, in microseconds since 1970 UTC, as the local date and time with its offset, or as UTC.
PreciseDateTime PreciseLocalDateTimeAt(std::int64_t microsecondsSince1970);
PreciseDateTime PreciseUtcDateTimeAt(std::int64_t microsecondsSince1970);
// A local date and time (its offset left aside) as microseconds since 1970 UTC, by the system's
// time zone as it stood then; a day past its month's end counts on into the next month.
std::int64_t MicrosecondsSince1970OfLocal(const PreciseDateTime& local);

bool IsLeapYear(int year);
// month: 1..12.
int DaysInMonth(int year, int month);

}  // namespace pulsegram
