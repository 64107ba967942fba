#pragma once

#include <string>

#include "syslog/message/date_time.h"

namespace pulsegram {

// The date-time of a log row in the user's regional formats: the short date, then one blank
// and the long time, unless the time is exactly 00:00:00, when the date stands alone.
std::string DateTimeText(const DateTime& moment);

}  // namespace pulsegram
