/*
 * Renders a date-time through strftime with the formats of the current locale. DateTimeText fills
 * a tm by hand, including weekday and day of the year, then formats the date and, unless it is
 * midnight, the time.
 */
#include "logic/date_time_text.h"

#include <langinfo.h>

#include <ctime>

namespace pulsegram {
namespace {

// strftime returns 0 when the result does not fit the buffer, which gives an empty string.
std::string FormatWithLocale(const std::tm& moment, nl_item format) {
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof buffer, nl_langinfo(format), &moment);
    return std::string(buffer, length);
}

// Some locales' formats show the weekday or the day of the year.
int DayOfYear(int year, int month, int day) {
    static constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // 1 March 2024 gives 59 + 0 + 1 = 60, counted from 0.
    return kDaysBeforeMonth[month - 1] + day - 1 + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

int DayOfWeek(int year, int month, int day) {  // 0 = Sunday (Sakamoto's method)
    static constexpr int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the previous year, so a leap day affects only later dates.
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
}

}  // namespace

std::string DateTimeText(const DateTime& moment) {
    std::tm fields{};
    fields.tm_year = moment.year - 1900;
    fields.tm_mon = moment.month - 1;
    fields.tm_mday = moment.day;
    fields.tm_hour = moment.hour;
    fields.tm_min = moment.minute;
    fields.tm_sec = moment.second;
    fields.tm_wday = DayOfWeek(moment.year, moment.month, moment.day);
    fields.tm_yday = DayOfYear(moment.year, moment.month, moment.day);

    std::string text = FormatWithLocale(fields, D_FMT);
    if (moment.hour != 0 || moment.minute != 0 || moment.second != 0) {
        text.push_back(' ');
        text.append(FormatWithLocale(fields, T_FMT));
    }
    return text;
}

}  // namespace pulsegram
