// ParseRfc3339 over any bytes: it parses exactly the stamps that a regular expression of RFC
// 5424's TIMESTAMP matches with every field in its range, to the value read here apart from
// the library; AppendRfc3339 writes a parsed value as a text that parses to the same value,
// and a stamp already in the writer's layout (32 bytes) comes back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "syslog/message/rfc3339.h"

namespace {

using pulsegram::PreciseDateTime;

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::regex kStamp(
    "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,6}))?"
    "(?:Z|([+-])([0-9]{2}):([0-9]{2}))");

int DaysIn(int year, int month) {
    if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

std::optional<PreciseDateTime> Expected(const std::string& text) {
    std::smatch m;
    if (!std::regex_match(text, m, kStamp)) return std::nullopt;
    const auto number = [&](int group) { return std::stoi(m[group]); };
    PreciseDateTime t{number(1), number(2), number(3), number(4), number(5), number(6)};
    if (m[7].matched) t.microsecond = std::stoi((m[7].str() + "00000").substr(0, 6));
    if (m[8].matched) {
        if (number(9) > 23 || number(10) > 59) return std::nullopt;
        t.utcOffsetMinutes = (m[8] == "-" ? -1 : 1) * (number(9) * 60 + number(10));
        t.offsetUnknown = m[8] == "-" && t.utcOffsetMinutes == 0;
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysIn(t.year, t.month) || t.hour > 23 || t.minute > 59 ||
        t.second > 59)
        return std::nullopt;
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A stamp has at most 32 bytes; longer texts only make the expression slower.
    if (size > 64) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<PreciseDateTime> parsed = pulsegram::ParseRfc3339(text);
    Check(parsed == Expected(text));
    if (!parsed) return 0;
    std::string written;
    pulsegram::AppendRfc3339(written, *parsed);
    Check(pulsegram::ParseRfc3339(written) == parsed);
    Check(written.size() == 32);
    if (text.size() == 32) Check(written == text);
    return 0;
}
