/*
 * Writes a message's time by a layout that is compiled once into tokens. The constructor makes the
 * tokens from a named layout or a pattern and adds up the most bytes they can take. Render turns
 * them into the text of one second, cut into pieces where a fraction goes, and Write joins the
 * pieces with digits of the message's microsecond, rendering again only when the second or the
 * offset differs from the last. Since Write changes these kept pieces, threads must not use one
 * TimeLayout at the same time.
 */
#include "syslog/traffic/time_layout.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "syslog/digits.h"
#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The epoch layouts put the fraction straight after the seconds: second 1700000000 with 123456
// microseconds gives 1700000000123 as epoch-ms.
const std::pair<std::string_view, std::string_view> kNamedLayouts[] = {
    {"rfc3339", "%Y-%m-%dT%H:%M:%S.%6N%Ez"},
    {"rfc3339-ms", "%Y-%m-%dT%H:%M:%S.%3N%Ez"},
    {"rfc3164", "%b %e %H:%M:%S"},
    {"clf", "%d/%b/%Y:%H:%M:%S %z"},
    {"epoch", "%s"},
    {"epoch-ms", "%s%3N"},
    {"epoch-us", "%s%6N"},
    {"epoch-ns", "%s%9N"},
};

void AppendNumber(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room and its error is not looked at.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The width may be at most 8, the size of the buffer.
void AppendPadded(std::string& out, int value, int width, char pad = '0') {
    char digits[8];
    PutDigits(digits, value, width);
    if (pad != '0')
        for (int i = 0; i < width - 1 && digits[i] == '0'; ++i) digits[i] = pad;
    out.append(digits, static_cast<std::size_t>(width));
}

// Adds the lengths of the months before this one to the day: 1 March 2024 is 1 + 31 + 29 = 61.
int DayOfYear(const PreciseDateTime& t) {
    int day = t.day;
    for (int month = 1; month < t.month; ++month) day += DaysInMonth(t.year, month);
    return day;
}

// 0 for Sunday, as strftime's %w.
int Weekday(std::int64_t localSeconds) {
    // Division rounds toward zero, so a negative remainder takes one more day off: second -1 is
    // day -1, not day 0.
    std::int64_t days = localSeconds / 86400 - (localSeconds % 86400 < 0 ? 1 : 0);
    // 1 January 1970 was a Thursday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

void AppendOffset(std::string& out, int minutes, bool colon) {
    out += minutes < 0 ? '-' : '+';
    // The sign is written first and the magnitude split after it, as division would otherwise give
    // negative parts: -210 minutes become -03:30.
    const int magnitude = minutes < 0 ? -minutes : minutes;
    AppendPadded(out, magnitude / 60, 2);
    if (colon) out += ':';
    AppendPadded(out, magnitude % 60, 2);
}

}  // namespace

const std::vector<std::string_view>& TimeLayout::Names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const auto& [name, pattern] : kNamedLayouts) list.push_back(name);
        return list;
    }();
    return names;
}

TimeLayout::TimeLayout(std::string_view layout, bool utc) : utc_(utc) {
    // Names are tried before patterns; text that is neither a name nor holds a % is refused, so a
    // mistyped name does not end up as literal text in the messages.
    const auto named = std::find_if(std::begin(kNamedLayouts), std::end(kNamedLayouts),
                                    [&](const auto& entry) { return entry.first == layout; });
    if (named != std::end(kNamedLayouts)) {
        AddPattern(named->second);
    } else if (layout.find('%') != std::string_view::npos) {
        AddPattern(layout);
    } else {
        std::string known;
        for (const std::string_view name : Names()) known += (known.empty() ? "" : ", ") + std::string(name);
        throw ETemplateError("unknown time layout \"" + std::string(layout) + "\": give one of " + known +
                             ", or a pattern such as %Y/%m/%d %H:%M:%S.");
    }
    // Each size must cover what Render or Write emits for that part, as Write checks no bounds and
    // callers reserve only maxSize_ bytes. A new part wider than two bytes needs its own case, or
    // the default would count it too small.
    for (const Token& token : tokens_) {
        switch (token.part) {
            case Part::Text: maxSize_ += token.text.size(); break;
            case Part::Year: maxSize_ += 4; break;
            case Part::MonthName:
            // Wednesday and September, the longest names, have nine letters.
            case Part::WeekdayName: maxSize_ += 9; break;
            case Part::MonthAbbreviation:
            case Part::WeekdayAbbreviation:
            case Part::DayOfYear: maxSize_ += 3; break;
            case Part::Offset: maxSize_ += 5; break;
            case Part::ColonOffset:
            case Part::Rfc3339Offset: maxSize_ += 6; break;
            // A sign and up to 19 digits.
            case Part::EpochSeconds: maxSize_ += 20; break;
            case Part::Fraction: maxSize_ += static_cast<std::size_t>(token.digits); break;
            default: maxSize_ += 2;
        }
    }
}

void TimeLayout::AddText(std::string_view text) {
    // Neighbouring literals merge into one token; AddPattern hands over literal text one character
    // at a time, and without this each character would be a token of its own.
    if (!tokens_.empty() && tokens_.back().part == Part::Text)
        tokens_.back().text += text;
    else
        tokens_.push_back({Part::Text, std::string(text)});
}

void TimeLayout::AddPattern(std::string_view pattern) {
    static const std::pair<char, Part> kConversions[] = {
        {'Y', Part::Year},
        {'y', Part::ShortYear},
        {'m', Part::Month},
        {'b', Part::MonthAbbreviation},
        {'h', Part::MonthAbbreviation},
        {'B', Part::MonthName},
        {'d', Part::Day},
        {'e', Part::BlankPaddedDay},
        {'H', Part::Hour},
        {'M', Part::Minute},
        {'S', Part::Second},
        {'a', Part::WeekdayAbbreviation},
        {'A', Part::WeekdayName},
        {'j', Part::DayOfYear},
        {'z', Part::Offset},
        {'s', Part::EpochSeconds},
    };
    // Each branch moves at past the characters that follow the %, and the loop's own step covers
    // one more: %:z adds 2 and then 1, its three characters.
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%') {
            AddText(pattern.substr(at, 1));
            continue;
        }
        const std::string_view rest = pattern.substr(at + 1);
        if (rest.empty()) throw ETemplateError("the time pattern \"" + std::string(pattern) + "\" ends with a lone %.");
        if (rest[0] == '%') {
            AddText("%");
            ++at;
        } else if (rest[0] == 'F') {
            // Expanded by a nested call whose pattern holds only plain conversions, so the
            // recursion goes one level deep.
            AddPattern("%Y-%m-%d");
            ++at;
        } else if (rest[0] == 'T') {
            AddPattern("%H:%M:%S");
            ++at;
        } else if (rest.substr(0, 2) == ":z") {
            tokens_.push_back({Part::ColonOffset, {}});
            at += 2;
        } else if (rest.substr(0, 2) == "Ez") {
            // RFC 3339's offset: Z in UTC, -00:00 for a local offset unknown.
            tokens_.push_back({Part::Rfc3339Offset, {}});
            at += 2;
        } else if (rest[0] == 'N') {
            tokens_.push_back({Part::Fraction, {}, 9});
            ++at;
        } else if (rest.size() >= 2 && (rest[0] == '3' || rest[0] == '6' || rest[0] == '9') && rest[1] == 'N') {
            // The digit itself is the count, so %3N stores 3.
            tokens_.push_back({Part::Fraction, {}, rest[0] - '0'});
            at += 2;
        } else {
            bool known = false;
            for (const auto& [letter, part] : kConversions)
                if (rest[0] == letter) {
                    tokens_.push_back({part, {}});
                    known = true;
                }
            if (!known)
                throw ETemplateError("the time pattern \"" + std::string(pattern) + "\" has %" +
                                     std::string(rest.substr(0, 1)) +
                                     ", which it does not know; it takes %Y %m %d %e %H %M %S %y %b %B %a %A %j %F %T "
                                     "%z %:z %s %3N %6N %9N and %%.");
            ++at;
        }
    }
}

void TimeLayout::Render(std::int64_t second, int utcOffsetMinutes, bool offsetUnknown) {
    const PreciseDateTime t = CivilTime(second, utcOffsetMinutes);
    // There is one piece more than there are fractions, even if some are empty. Write relies on
    // this when it reads pieces_[0] and, after fraction i, pieces_[i + 1].
    pieces_.assign(1, std::string());
    fractionDigits_.clear();
    for (const Token& token : tokens_) {
        // Taken afresh for every token: a fraction appends a piece, which may move the others in
        // memory, and the text after it belongs in the new one.
        std::string& out = pieces_.back();
        switch (token.part) {
            case Part::Text: out += token.text; break;
            case Part::Year: AppendPadded(out, t.year, 4); break;
            case Part::ShortYear: AppendPadded(out, t.year % 100, 2); break;
            case Part::Month: AppendPadded(out, t.month, 2); break;
            case Part::MonthAbbreviation: out.append(kMonthNames[t.month - 1], 3); break;
            case Part::MonthName: out += kMonthNames[t.month - 1]; break;
            case Part::Day: AppendPadded(out, t.day, 2); break;
            case Part::BlankPaddedDay: AppendPadded(out, t.day, 2, ' '); break;
            case Part::Hour: AppendPadded(out, t.hour, 2); break;
            case Part::Minute: AppendPadded(out, t.minute, 2); break;
            case Part::Second: AppendPadded(out, t.second, 2); break;
            case Part::WeekdayAbbreviation:
                // Weekday counts local days, so the offset is added first: 23:30 UTC on a Sunday
                // is already Monday at +60 minutes.
                out.append(kWeekdayNames[Weekday(second + utcOffsetMinutes * 60)], 3);
                break;
            case Part::WeekdayName: out += kWeekdayNames[Weekday(second + utcOffsetMinutes * 60)]; break;
            case Part::DayOfYear: AppendPadded(out, DayOfYear(t), 3); break;
            case Part::Offset: AppendOffset(out, utcOffsetMinutes, false); break;
            case Part::ColonOffset: AppendOffset(out, utcOffsetMinutes, true); break;
            case Part::Rfc3339Offset:
                if (utc_)
                    out += 'Z';
                else if (offsetUnknown)
                    out += "-00:00";
                else
                    AppendOffset(out, utcOffsetMinutes, true);
                break;
            // Seconds since 1970 do not depend on the offset, so the unshifted second is written.
            case Part::EpochSeconds: AppendNumber(out, second); break;
            case Part::Fraction:
                // Only the number of digits is kept; the digits differ between messages of the
                // same second and are filled in by Write.
                fractionDigits_.push_back(token.digits);
                pieces_.emplace_back();
                break;
        }
    }
    renderedSecond_ = second;
    renderedOffset_ = utcOffsetMinutes;
}

char* TimeLayout::Write(const MessageTime& time, char* out) {
    std::int64_t second = time.epochMicroseconds / 1000000;
    int microsecond = static_cast<int>(time.epochMicroseconds % 1000000);
    // Brings times before 1970 to a fraction of 0..999999: -1 microsecond divides into second 0
    // and -1, and becomes second -1 and 999999.
    if (microsecond < 0) {
        microsecond += 1000000;
        --second;
    }
    const int offset = utc_ ? 0 : time.local.utcOffsetMinutes;
    // renderedSecond_ starts at INT64_MIN, which no microsecond count divided by a million can
    // reach, so the first call always renders and pieces_ is filled before it is read.
    if (second != renderedSecond_ || offset != renderedOffset_)
        Render(second, offset, !utc_ && time.local.offsetUnknown);
    out = std::copy(pieces_[0].begin(), pieces_[0].end(), out);
    for (std::size_t i = 0; i < fractionDigits_.size(); ++i) {
        char digits[9];
        PutDigits(digits, microsecond, 6);
        // The time has microseconds only, so the last three of nine digits are zeros.
        digits[6] = digits[7] = digits[8] = '0';
        // Shorter fractions are cut, not rounded: 123999 microseconds give 123 in three digits.
        // Rounding up could carry into a second that is already rendered.
        out = std::copy_n(digits, fractionDigits_[i], out);
        out = std::copy(pieces_[i + 1].begin(), pieces_[i + 1].end(), out);
    }
    return out;
}

void TimeLayout::Append(const MessageTime& time, std::string& out) {
    const std::size_t start = out.size();
    // Grows the string by the most the layout can take, lets Write fill it in place, then cuts it
    // at the end Write returns. The start is kept as an index because resizing may move the
    // string's memory.
    out.resize(start + maxSize_);
    out.resize(static_cast<std::size_t>(Write(time, out.data() + start) - out.data()));
}

}  // namespace pulsegram
