/*
 * Table-driven checks of small helpers: syslog name lookup, dotted IPv4 parsing, the mapping from
 * errno to socket errors, and two UTF-8 length functions. Each test feeds inputs to one helper and
 * compares the results with literal values, or with the name tables themselves. The tests share no
 * state and need no network. The UTF-8 functions differ in purpose: one finds where to cut a text
 * to a byte limit, the other how much of it is strictly valid.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "syslog/message/syslog_names.h"
#include "syslog/net/socket_layer.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

TEST(SyslogNames, EachNameStandsForItsCodeAndNearMissesForNone) {
    // The position in the table is the code, so reordering the names would change what they mean.
    for (std::size_t code = 0; code < kFacilityNames.size(); ++code)
        EXPECT_EQ(FindFacilityName(kFacilityNames[code]), static_cast<TIdSyslogFacility>(code)) << code;
    for (std::size_t code = 0; code < kSeverityNames.size(); ++code)
        EXPECT_EQ(FindSeverityName(kSeverityNames[code]), static_cast<TIdSyslogSeverity>(code)) << code;
    // The loops compare the tables only with themselves and would pass with names in the wrong
    // places; these two lines pin known positions.
    EXPECT_EQ(kFacilityNames[23], "Local Use Seven");
    EXPECT_EQ(kSeverityNames[4], "Warning");
    // Lookup is exact: case, spaces at either end and missing inner spaces all count, and a number
    // is not taken as a name.
    for (const char* text : {"", "local use seven", "Local Use Seven ", " Kernel", "LocalUseSeven", "23"}) {
        EXPECT_FALSE(FindFacilityName(text).has_value()) << '"' << text << '"';
        EXPECT_FALSE(FindSeverityName(text).has_value()) << '"' << text << '"';
    }
    // Differs from severity 4 only in the case of its first letter.
    EXPECT_FALSE(FindSeverityName("warning").has_value());
}

TEST(ParseDottedQuad, AcceptsFourDecimalPartsUpTo255) {
    const struct {
        const char* text;
        std::uint8_t bytes[4];
    } cases[] = {
        {"127.0.0.1", {127, 0, 0, 1}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"255.0.0.0", {255, 0, 0, 0}},
        {"127.200.3.45", {127, 200, 3, 45}},
        {"127.255.255.255", {127, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        std::uint32_t address = 0;
        ASSERT_TRUE(ParseDottedQuad(c.text, address)) << c.text;
        EXPECT_EQ(std::memcmp(&address, c.bytes, 4), 0) << c.text << " is not in network byte order";
    }
}

TEST(ParseDottedQuad, RefusesEverythingElse) {
    // Covers values over 255, too few or too many parts, empty parts, signs, spaces, hexadecimal,
    // trailing characters and host names.
    for (const char* text :
         {"", "1.2.3.256", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4.", ".1.2.3.4", "1..2.3", " 1.2.3.4", "1.2.3.4 ",
          "1.2.3.-4", "+1.2.3.4", "1.2.3.0x1", "1000.1.1.1", "1.2.3.4a", "a.b.c.d", "localhost", "1,2,3,4"}) {
        std::uint32_t address = 0;
        EXPECT_FALSE(ParseDottedQuad(text, address)) << '"' << text << '"';
    }
}

TEST(SocketErrorForErrno, SystemErrorsTakeTheWindowsSocketsCodesAndTexts) {
    // Two errno values may share one code, as EMFILE and ENFILE do with 10024. The last two rows
    // have no translation here and keep their Linux number and the strerror text.
    const struct {
        int errnoValue;
        int code;
        const char* text;
    } cases[] = {
        {EACCES, 10013, "Access denied."},
        {EINVAL, 10022, "Invalid argument."},
        {EMFILE, 10024, "Too many open files."},
        {ENFILE, 10024, "Too many open files."},
        {EAFNOSUPPORT, 10047, "Address family not supported by protocol family."},
        {EADDRNOTAVAIL, 10049, "Cannot assign requested address."},
        {ENETDOWN, 10050, "Network is down."},
        {ENETUNREACH, 10051, "Network is unreachable."},
        {ENOBUFS, 10055, "No buffer space available."},
        {ENOMEM, 10055, "No buffer space available."},
        {EHOSTUNREACH, 10065, "No route to host."},
        {ECONNREFUSED, ECONNREFUSED, std::strerror(ECONNREFUSED)},
        {EMSGSIZE, EMSGSIZE, std::strerror(EMSGSIZE)},
    };
    for (const auto& c : cases) {
        const SocketErrorText error = SocketErrorForErrno(c.errnoValue);
        EXPECT_EQ(error.code, c.code) << c.errnoValue;
        EXPECT_EQ(error.text, c.text) << c.errnoValue;
    }
}

TEST(Utf8SafeCutLength, CutBacksOffToTheLastWholeCharacter) {
    // For "ab" and a 3-byte character with a limit of 4, the character fills bytes 2 to 4, so a
    // cut at 4 would split it and the result is 2. Some literals are in two pieces because a
    // following "a" or "b" would be read as another digit of the hex escape.
    const struct {
        std::string text;
        std::size_t maxBytes;
        std::size_t expected;
    } cases[] = {
        {"", 4, 0},
        {"abc", 4, 3},
        {"abcd", 4, 4},
        {"abcde", 4, 4},
        {"ab\xC3\xA9", 4, 4},   // 2-byte character ending at the cut
        {"abc\xC3\xA9", 4, 3},  // 2-byte character across the cut
        {"a\xE2\x82\xAC"
         "b",
         4, 4},                     // 3-byte character ending at the cut
        {"ab\xE2\x82\xAC", 4, 2},   // first two bytes before the cut
        {"abc\xE2\x82\xAC", 4, 3},  // first byte before the cut
        {"\xF0\x9F\x98\x80"
         "a",
         4, 4},                          // 4-byte character ending at the cut
        {"a\xF0\x9F\x98\x80", 4, 1},     // three bytes before the cut
        {"abc\xF0\x9F\x98\x80", 4, 3},   // one byte before the cut
        {"abcd\xF0\x9F\x98\x80", 4, 4},  // starts at the cut
        {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 0, 0},
        {"abc\xFF\xFE", 4, 4},           // bytes that start no character are cut like single bytes
        {"abcd\x80\x80\x80\x80", 4, 4},  // stray continuation bytes after the cut
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8SafeCutLength(c.text, c.maxBytes), c.expected) << c.text;
}

TEST(Utf8ValidPrefixLength, StopsAtTheFirstByteThatIsNotStrictUtf8) {
    // The result is a byte count that ends on a character boundary: an incomplete character adds
    // nothing, so "ab\xE2\x82" gives 2 and not 4. Control characters and the BOM are valid. In the
    // last row the good character after \xFF is not counted, because scanning ends at the first
    // bad byte.
    const struct {
        std::string text;
        std::size_t expected;
    } cases[] = {
        {"", 0},
        {"plain ASCII \x01\x7F", 14},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 14},
        {"\xEF\xBB\xBF", 3},        // the BOM
        {"\xF4\x8F\xBF\xBF", 4},    // U+10FFFF
        {"ab\xC0\xAF", 2},          // overlong "/"
        {"ab\xC1\xBF", 2},          // overlong
        {"ab\xE0\x9F\xBF", 2},      // overlong three-byte form
        {"ab\xF0\x8F\xBF\xBF", 2},  // overlong four-byte form
        {"ab\xED\xA0\x80", 2},      // surrogate U+D800
        {"ab\xF4\x90\x80\x80", 2},  // past U+10FFFF
        {"ab\xF5\x80\x80\x80", 2},  // lead byte that starts nothing
        {"ab\x80", 2},              // stray continuation byte
        {"ab\xE2\x82", 2},          // cut short at the end
        {"ab\xE2\x82z", 2},         // cut short before an ASCII byte
        {"\xC3\xA9\xFF\xC3\xA9", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ValidPrefixLength(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace pulsegram
