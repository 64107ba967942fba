#pragma once

#include <cstdint>

#include "syslog/message/date_time.h"

namespace pulsegram {

// The moment a message is made, as its header writes it (local time and its offset) and as
// a count (microseconds since 1970 UTC), read once so that every field and the header agree.
struct MessageTime {
    PreciseDateTime local;
    std::int64_t epochMicroseconds = 0;
};

// The clock's now.
MessageTime CurrentMessageTime();
// A fixed moment, as --timestamp gives it.
MessageTime MessageTimeOf(const PreciseDateTime& local);

// The calendar date and time of a count of seconds since 1970, moved by an offset east of UTC.
PreciseDateTime CivilTime(std::int64_t epochSeconds, int utcOffsetMinutes);

}  // namespace pulsegram
