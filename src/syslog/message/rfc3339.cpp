/*
 * Reads and writes RFC 3339 time stamps. The parser moves a StampReader through the text from left
 * to right, gives up at the first mismatch, and checks the ranges of the date and time only once
 * the whole layout has matched. The writer puts each part at its fixed place in a stack buffer and
 * appends the result in one step, without checking the fields.
 */
#include "syslog/message/rfc3339.h"

#include <algorithm>

#include "syslog/digits.h"

namespace pulsegram {
namespace {

// A cursor over the text. A failed Digits or Fraction may have moved it and left a partial value,
// so the caller must give up; a failed Take moves nothing, so another character can be tried.
class StampReader {
public:
    explicit StampReader(std::string_view text) : text_(text) {}

    bool Digits(std::size_t count, int& value) {
        // position_ never passes the end, so the subtraction cannot wrap.
        if (text_.size() - position_ < count) return false;
        value = 0;
        for (const std::size_t end = position_ + count; position_ < end; ++position_) {
            const char c = text_[position_];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        return true;
    }

    // The digits of a fraction of a second, as microseconds.
    bool Fraction(int& microsecond) {
        const std::size_t start = position_;
        microsecond = 0;
        for (; position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9'; ++position_) {
            // A seventh digit is refused rather than rounded away.
            if (position_ - start == 6) return false;
            microsecond = microsecond * 10 + (text_[position_] - '0');
        }
        if (position_ == start) return false;
        // Missing digits count as zeros: ".5" reads 5, and five more tenfold steps make it 500000.
        for (std::size_t digits = position_ - start; digits < 6; ++digits) microsecond *= 10;
        return true;
    }

    bool Take(char c) {
        if (position_ >= text_.size() || text_[position_] != c) return false;
        ++position_;
        return true;
    }

    bool AtEnd() const { return position_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

bool Within(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

std::optional<PreciseDateTime> ParseRfc3339(std::string_view text) {
    PreciseDateTime t;
    StampReader in(text);
    if (!(in.Digits(4, t.year) && in.Take('-') && in.Digits(2, t.month) && in.Take('-') && in.Digits(2, t.day) &&
          in.Take('T') && in.Digits(2, t.hour) && in.Take(':') && in.Digits(2, t.minute) && in.Take(':') &&
          in.Digits(2, t.second)))
        return std::nullopt;
    // Without a point the microseconds stay 0; a point without a digit after it is refused.
    if (in.Take('.') && !in.Fraction(t.microsecond)) return std::nullopt;
    if (!in.Take('Z')) {
        const bool east = in.Take('+');
        if (!east && !in.Take('-')) return std::nullopt;
        int hours = 0;
        int minutes = 0;
        if (!(in.Digits(2, hours) && in.Take(':') && in.Digits(2, minutes) && hours <= 23 && minutes <= 59))
            return std::nullopt;
        // The sign covers the minutes too: "-03:30" gives -(3 * 60 + 30) = -210.
        t.utcOffsetMinutes = (east ? 1 : -1) * (hours * 60 + minutes);
        // RFC 3339 section 4.3: the time is UTC and nothing is known of the local offset.
        t.offsetUnknown = !east && t.utcOffsetMinutes == 0;
    }
    if (!in.AtEnd()) return std::nullopt;
    // RFC 5424 section 6.2.3 forbids leap seconds, which RFC 3339 would allow as second 60.
    if (!Within(t.month, 1, 12) || !Within(t.day, 1, DaysInMonth(t.year, t.month)) || !Within(t.hour, 0, 23) ||
        !Within(t.minute, 0, 59) || !Within(t.second, 0, 59))
        return std::nullopt;
    return t;
}

void AppendRfc3339(std::string& out, const PreciseDateTime& t) { AppendRfc3339(out, t, 6, Rfc3339Offset::Numeric); }

void AppendRfc3339(std::string& out, const PreciseDateTime& t, int fractionDigits, Rfc3339Offset offset) {
    // The longest stamp takes 32 bytes: 19 for date and time, 7 for the point and six digits, 6
    // for the offset.
    char stamp[33];
    PutDigits(stamp, t.year, 4);
    stamp[4] = '-';
    PutDigits(stamp + 5, t.month, 2);
    stamp[7] = '-';
    PutDigits(stamp + 8, t.day, 2);
    stamp[10] = 'T';
    PutDigits(stamp + 11, t.hour, 2);
    stamp[13] = ':';
    PutDigits(stamp + 14, t.minute, 2);
    stamp[16] = ':';
    PutDigits(stamp + 17, t.second, 2);
    char* end = stamp + 19;
    if (fractionDigits > 0) {
        // All six digits are written and the first fractionDigits copied, so the fraction is cut,
        // not rounded: 123987 with 3 digits gives ".123". More than 6 would read past this array.
        char fraction[6];
        PutDigits(fraction, t.microsecond, 6);
        *end++ = '.';
        end = std::copy(fraction, fraction + fractionDigits, end);
    }
    if (offset == Rfc3339Offset::Utc) *end++ = 'Z';
    if (offset == Rfc3339Offset::Numeric) {
        // The magnitude is split without its sign, since / and % on a negative number would give
        // negative digits: -210 becomes 210, then 3 and 30, written "-03:30".
        const int minutes = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
        end[0] = t.utcOffsetMinutes < 0 || t.offsetUnknown ? '-' : '+';
        PutDigits(end + 1, minutes / 60, 2);
        end[3] = ':';
        PutDigits(end + 4, minutes % 60, 2);
        end += 6;
    }
    out.append(stamp, end);
}

}  // namespace pulsegram
