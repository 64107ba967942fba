/*
 * Builds message times whose local date and microsecond count describe one moment, and shifts
 * second counts to an offset.
 */
#include "syslog/traffic/message_time.h"

namespace pulsegram {

MessageTime MessageTimeOf(const PreciseDateTime& local) { return {local, EpochMicroseconds(local)}; }

MessageTime CurrentMessageTime() { return MessageTimeOf(CurrentPreciseLocalDateTime()); }

PreciseDateTime CivilTime(std::int64_t epochSeconds, int utcOffsetMinutes) {
    // Shifted before the conversion: 0 seconds at +120 minutes becomes 7200, read as 02:00.
    PreciseDateTime t = PreciseUtcDateTimeAt((epochSeconds + std::int64_t{utcOffsetMinutes} * 60) * 1000000);
    t.utcOffsetMinutes = utcOffsetMinutes;
    return t;
}

}  // namespace pulsegram
