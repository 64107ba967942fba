#include "syslog/traffic/message_time.h"

#include <chrono>

namespace pulsegram {

MessageTime MessageTimeOf(const PreciseDateTime& local) { return {local, EpochMicroseconds(local)}; }

MessageTime CurrentMessageTime() { return MessageTimeOf(CurrentPreciseLocalDateTime()); }

PreciseDateTime CivilTime(std::int64_t epochSeconds, int utcOffsetMinutes) {
    const std::int64_t local = epochSeconds + std::int64_t{utcOffsetMinutes} * 60;
    std::int64_t days = local / 86400;
    std::int64_t secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
    PreciseDateTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    t.utcOffsetMinutes = utcOffsetMinutes;
    return t;
}

}  // namespace pulsegram
