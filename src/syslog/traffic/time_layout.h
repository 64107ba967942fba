#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/traffic/message_time.h"

namespace pulsegram {

// How a template writes a message's time: a named layout (rfc3339, rfc3339-ms, rfc3164, clf,
// epoch, epoch-ms, epoch-us, epoch-ns) or a pattern of strftime's conversions (%Y %m %d %e %H %M
// %S %y %b %B %a %A %j %F %T %z %:z %s %%) and %3N, %6N, %9N (%N) for the fraction of a second,
// in the message's local time, or in UTC. Names of months and days are English whatever the
// locale, so that a run is the same on every machine. The text of the second is kept from one
// message to the next, since most messages of a busy run fall in the second before theirs.
class TimeLayout {
public:
    // ETemplateError for a name or a conversion it does not know.
    TimeLayout(std::string_view layout, bool utc);

    void Append(const MessageTime& time, std::string& out);
    // Writes the time at out, in at most MaxSize() bytes; returns the end.
    char* Write(const MessageTime& time, char* out);
    std::size_t MaxSize() const { return maxSize_; }

    // The named layouts, for the manual and the errors.
    static const std::vector<std::string_view>& Names();

private:
    enum class Part : std::uint8_t {
        Text,
        Year,
        ShortYear,
        Month,
        MonthAbbreviation,
        MonthName,
        Day,
        BlankPaddedDay,
        Hour,
        Minute,
        Second,
        WeekdayAbbreviation,
        WeekdayName,
        DayOfYear,
        Offset,
        ColonOffset,
        Rfc3339Offset,
        EpochSeconds,
        Fraction,
    };
    struct Token {
        Part part;
        // Text: the literal; Fraction: its digits.
        std::string text;
        int digits = 0;
    };

    void AddPattern(std::string_view pattern);
    void AddText(std::string_view text);
    void Render(std::int64_t second, int utcOffsetMinutes, bool offsetUnknown);

    std::vector<Token> tokens_;
    std::size_t maxSize_ = 0;
    bool utc_;
    // The second last written, as text with the fractions left out: pieces_ between them.
    std::int64_t renderedSecond_ = INT64_MIN;
    int renderedOffset_ = 0;
    std::vector<std::string> pieces_;
    std::vector<int> fractionDigits_;
};

}  // namespace pulsegram
