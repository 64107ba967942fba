#include "syslog/message/date_time.h"

#include <chrono>
#include <ctime>

namespace pulsegram {
namespace {

struct LocalNow {
    const std::tm& local;
    long nanosecond;
};

// The conversion to local time costs more than the rest of a send, and a busy sender reads the
// clock many times a second, so the last second's conversion is kept.
LocalNow ReadLocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    thread_local std::time_t convertedSecond = -1;
    thread_local std::tm local{};
    if (now.tv_sec != convertedSecond) {
        localtime_r(&now.tv_sec, &local);
        convertedSecond = now.tv_sec;
    }
    return {local, now.tv_nsec};
}

}  // namespace

DateTime CurrentLocalDateTime() {
    const LocalNow now = ReadLocalNow();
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
    const std::int64_t seconds = std::int64_t{day.time_since_epoch().count()} * 86400 + t.hour * 3600 + t.minute * 60 +
                                 t.second - std::int64_t{t.utcOffsetMinutes} * 60;
    return seconds * 1000000 + t.microsecond;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace pulsegram
