/*
 * Turns the text of a facility or severity into its enum value. Both parsers hand their two name
 * tables to the template Code, which tries a number, then the short names, then the window's
 * names. An empty result becomes an EUsageError through Unknown. The window's table is indexed by
 * code, so its size also sets the highest number accepted.
 */
#include "command_line/names.h"

#include <array>
#include <charconv>
#include <string>

#include "command_line/usage_error.h"
#include "syslog/ascii.h"
#include "syslog/message/syslog_names.h"

namespace pulsegram {
namespace {}  // namespace

// Looked up by the code field, not by position: auth and security share 4, so 25 names cover 24
// codes.
const std::array<ShortName, 25> kFacilityShortNames = {{
    {"kern", 0},    {"user", 1},    {"mail", 2},    {"daemon", 3},  {"auth", 4},      {"security", 4}, {"syslog", 5},
    {"lpr", 6},     {"news", 7},    {"uucp", 8},    {"cron", 9},    {"authpriv", 10}, {"ftp", 11},     {"ntp", 12},
    {"audit", 13},  {"alert", 14},  {"clock", 15},  {"local0", 16}, {"local1", 17},   {"local2", 18},  {"local3", 19},
    {"local4", 20}, {"local5", 21}, {"local6", 22}, {"local7", 23},
}};

// Three aliases beside the eight codes; a new name needs the array size raised here and in the
// header.
const std::array<ShortName, 11> kSeverityShortNames = {{
    {"emerg", 0},
    {"panic", 0},
    {"alert", 1},
    {"crit", 2},
    {"err", 3},
    {"error", 3},
    {"warning", 4},
    {"warn", 4},
    {"notice", 5},
    {"info", 6},
    {"debug", 7},
}};

namespace {

// The code of a number up to last, of a short name, or of the window's name, in any letter case.
template <std::size_t size, std::size_t windowSize>
std::optional<unsigned> Code(std::string_view text, const std::array<ShortName, size>& shortNames,
                             const std::array<std::string_view, windowSize>& windowNames) {
    const unsigned last = windowSize - 1;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Text that is a number throughout is settled here: with 24 window names "23" is taken and
    // "24" refused without a look at the names. A number too large for unsigned, or text such as
    // "4x", fails this test and goes on to the names, as does empty text.
    if (!text.empty() && error == std::errc() && end == text.data() + text.size())
        return number <= last ? std::optional(number) : std::nullopt;
    for (const ShortName& entry : shortNames)
        if (EqualsIgnoringAsciiCase(text, entry.name)) return entry.code;
    for (unsigned code = 0; code < windowSize; ++code)
        if (EqualsIgnoringAsciiCase(text, windowNames[code])) return code;
    return std::nullopt;
}

// Being noreturn lets both parsers end with this call and no return statement.
[[noreturn]] void Unknown(const char* what, std::string_view text, const char* accepted) {
    throw EUsageError("Unknown " + std::string(what) + " \"" + std::string(text) + "\": " + accepted);
}

}  // namespace

TIdSyslogFacility ParseFacility(std::string_view text) {
    // The cast takes the code as the enumerator's value, so the enum must be numbered like the
    // tables.
    if (const auto code = Code(text, kFacilityShortNames, kFacilityNames)) return static_cast<TIdSyslogFacility>(*code);
    Unknown("facility", text,
            "give a number from 0 to 23, a name such as local7, user or kern, or the window's name such as "
            "\"Local Use Seven\".");
}

TIdSyslogSeverity ParseSeverity(std::string_view text) {
    if (const auto code = Code(text, kSeverityShortNames, kSeverityNames)) return static_cast<TIdSyslogSeverity>(*code);
    Unknown("severity", text,
            "give a number from 0 to 7, a name such as warning, err or info, or the window's name such as "
            "\"Warning\".");
}

}  // namespace pulsegram
