/*
 * Converts between clock readings, microseconds since 1970 and calendar fields, in local time or
 * UTC. Conversions to local fields go through LocalTimeOf, while the UTC ones use std::chrono's
 * calendar and never ask for the zone. Each direction of the zone conversion keeps its last second
 * in thread_local variables, so threads need no lock, and fractions of a second are split off
 * before the lookup and put back after it.
 */
#include "syslog/message/date_time.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

namespace pulsegram {
namespace {

// The reference leads to the thread's cached tm, so a LocalNow must be used up before the same
// thread calls LocalTimeOf again.
struct LocalNow {
    const std::tm& local;
    long nanosecond;
};

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

// The conversion to local time costs more than the rest of a send, and a busy sender reads the
// clock many times a second, so the last second's conversion is kept.
const std::tm& LocalTimeOf(std::time_t second) {
    // Second 0 is a real moment: without this flag, a first call for it would match the initial
    // convertedSecond and return the blank tm.
    thread_local bool converted = false;
    thread_local std::time_t convertedSecond = 0;
    thread_local std::tm local{};
    if (!converted || second != convertedSecond) {
        localtime_r(&second, &local);
        convertedSecond = second;
        converted = true;
    }
    return local;
}

LocalNow ReadLocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {LocalTimeOf(now.tv_sec), now.tv_nsec};
}

// Whole seconds, rounded down, and the microseconds after them.
std::pair<std::int64_t, int> SplitSeconds(std::int64_t microseconds) {
    // Division truncates toward zero, so a negative count with a remainder needs one second less:
    // -1 gives 0, then -1 with 999999 microseconds after it, while -1000000 stays at -1 with 0.
    std::int64_t seconds = microseconds / kMicrosecondsPerSecond;
    if (microseconds % kMicrosecondsPerSecond < 0) --seconds;
    return {seconds, static_cast<int>(microseconds - seconds * kMicrosecondsPerSecond)};
}

}  // namespace

DateTime CurrentLocalDateTime() {
    const LocalNow now = ReadLocalNow();
    // tm counts years from 1900 and months from 0. The fraction is cut, not rounded, so 999999999
    // nanoseconds give 999 and never an impossible 1000.
    return DateTime{now.local.tm_year + 1900,
                    now.local.tm_mon + 1,
                    now.local.tm_mday,
                    now.local.tm_hour,
                    now.local.tm_min,
                    now.local.tm_sec,
                    static_cast<int>(now.nanosecond / 1000000)};
}

PreciseDateTime CurrentPreciseLocalDateTime() {
    const LocalNow now = ReadLocalNow();
    // tm_gmtoff is in seconds east of UTC: 3600 becomes 60 minutes.
    return PreciseDateTime{now.local.tm_year + 1900,
                           now.local.tm_mon + 1,
                           now.local.tm_mday,
                           now.local.tm_hour,
                           now.local.tm_min,
                           now.local.tm_sec,
                           static_cast<int>(now.nanosecond / 1000),
                           static_cast<int>(now.local.tm_gmtoff / 60)};
}

std::int64_t EpochMicroseconds(const PreciseDateTime& t) {
    const std::chrono::sys_days day =
        std::chrono::year_month_day(std::chrono::year(t.year), std::chrono::month(static_cast<unsigned>(t.month)),
                                    std::chrono::day(static_cast<unsigned>(t.day)));
    // The fields are counted as if they were UTC, then the offset is taken off: 01:00 on 1 January
    // 1970 at +60 gives 3600 - 3600 = 0. The day count is widened first, since days times 86400
    // outgrows 32 bits in 2038.
    const std::int64_t seconds = std::int64_t{day.time_since_epoch().count()} * 86400 + t.hour * 3600 + t.minute * 60 +
                                 t.second - std::int64_t{t.utcOffsetMinutes} * 60;
    return seconds * 1000000 + t.microsecond;
}

std::int64_t CurrentMicrosecondsSince1970() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

PreciseDateTime PreciseLocalDateTimeAt(std::int64_t microsecondsSince1970) {
    const auto [seconds, microsecond] = SplitSeconds(microsecondsSince1970);
    const std::tm& local = LocalTimeOf(static_cast<std::time_t>(seconds));
    return PreciseDateTime{
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
        local.tm_min,         local.tm_sec,     microsecond,   static_cast<int>(local.tm_gmtoff / 60)};
}

PreciseDateTime PreciseUtcDateTimeAt(std::int64_t microsecondsSince1970) {
    const auto [seconds, microsecond] = SplitSeconds(microsecondsSince1970);
    const std::chrono::sys_seconds moment{std::chrono::seconds(seconds)};
    // Flooring keeps a moment before 1970 in its own day: second -1 falls on 31 December 1969, and
    // the time left over is 23:59:59, not negative.
    const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(moment - day);
    return PreciseDateTime{static_cast<int>(date.year()),
                           static_cast<int>(static_cast<unsigned>(date.month())),
                           static_cast<int>(static_cast<unsigned>(date.day())),
                           static_cast<int>(time.hours().count()),
                           static_cast<int>(time.minutes().count()),
                           static_cast<int>(time.seconds().count()),
                           microsecond,
                           0};
}

std::int64_t MicrosecondsSince1970OfLocal(const PreciseDateTime& local) {
    // A log's lines come many to a second, and the zone's rules cost more than the rest of a line.
    thread_local std::optional<PreciseDateTime> convertedSecond;
    thread_local std::int64_t convertedMicroseconds = 0;
    // The cache key leaves out the microseconds and the offset, so stamps that differ only there
    // share one conversion. An empty optional equals no value, so the first call always converts.
    PreciseDateTime second = local;
    second.microsecond = 0;
    second.utcOffsetMinutes = 0;
    second.offsetUnknown = false;
    if (second == convertedSecond) return convertedMicroseconds + local.microsecond;
    std::tm parts{};
    parts.tm_year = local.year - 1900;
    parts.tm_mon = local.month - 1;
    parts.tm_mday = local.day;
    parts.tm_hour = local.hour;
    parts.tm_min = local.minute;
    parts.tm_sec = local.second;
    // Whether daylight saving time was in force then is the zone's to say.
    parts.tm_isdst = -1;
    // The key is taken from second, not from parts, because mktime rewrites parts into normalized
    // fields.
    convertedSecond = second;
    convertedMicroseconds = static_cast<std::int64_t>(mktime(&parts)) * kMicrosecondsPerSecond;
    return convertedMicroseconds + local.microsecond;
}

// By these rules 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    // The month is an unchecked index, so callers test it first, as ParseRfc3339 does by the order
    // of its range checks.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace pulsegram
