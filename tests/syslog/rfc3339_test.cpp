#include "syslog/message/rfc3339.h"

#include <gtest/gtest.h>

namespace pulsegram {
namespace {

// What AppendRfc3339 adds after text that is already there, which it must keep.
std::string Written(const PreciseDateTime& value) {
    std::string text = "<13>1 ";
    AppendRfc3339(text, value);
    EXPECT_EQ(text.substr(0, 6), "<13>1 ");
    return text.substr(6);
}

// The writer gives six digits of fraction and a numeric offset whatever the input had: ".5" is
// half a second, so it becomes ".500000", and "Z" becomes "+00:00".
TEST(Rfc3339, ParsedStampsAreWrittenBackInTheWritersLayout) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"2026-12-14T09:03:07.123456+01:00", "2026-12-14T09:03:07.123456+01:00"},
        {"2026-12-14T09:03:07Z", "2026-12-14T09:03:07.000000+00:00"},
        {"2026-12-14T09:03:07+00:00", "2026-12-14T09:03:07.000000+00:00"},
        {"2026-12-14T09:03:07.5-00:00", "2026-12-14T09:03:07.500000-00:00"},
        {"2026-02-05T00:00:00.000001-05:30", "2026-02-05T00:00:00.000001-05:30"},
        {"2026-02-05T00:00:00.12-00:01", "2026-02-05T00:00:00.120000-00:01"},
        {"0000-01-01T00:00:00-23:59", "0000-01-01T00:00:00.000000-23:59"},
        {"9999-12-31T23:59:59.999999+23:59", "9999-12-31T23:59:59.999999+23:59"},
        {"2028-02-29T12:00:00Z", "2028-02-29T12:00:00.000000+00:00"},
        {"2000-02-29T12:00:00Z", "2000-02-29T12:00:00.000000+00:00"},
        {"2026-04-30T12:00:00Z", "2026-04-30T12:00:00.000000+00:00"},
    };
    for (const auto& c : cases) {
        const std::optional<PreciseDateTime> parsed = ParseRfc3339(c.text);
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(Written(*parsed), c.written) << c.text;
        // Parsing the written form again shows that the change of layout loses nothing.
        EXPECT_EQ(ParseRfc3339(c.written), parsed) << c.text;
    }
}

// The offset is kept in minutes and its sign covers hours and minutes alike: -05:30 is -(5 * 60 +
// 30) = -330. "+00:00" and "-00:00" both give 0 and differ only in the last member.
TEST(Rfc3339, MinusZeroIsUtcWithAnUnknownOffsetAndTheOtherOffsetsAreKnown) {
    const struct {
        const char* text;
        PreciseDateTime value;
    } cases[] = {
        {"2026-12-14T09:03:07.123456+01:00", {2026, 12, 14, 9, 3, 7, 123456, 60, false}},
        {"2026-02-05T00:00:00.5-05:30", {2026, 2, 5, 0, 0, 0, 500000, -330, false}},
        {"2026-02-05T23:59:59Z", {2026, 2, 5, 23, 59, 59, 0, 0, false}},
        {"2026-02-05T23:59:59+00:00", {2026, 2, 5, 23, 59, 59, 0, 0, false}},
        {"2026-02-05T23:59:59-00:00", {2026, 2, 5, 23, 59, 59, 0, 0, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRfc3339(c.text), c.value) << c.text;
}

TEST(Rfc3339, RefusesWhatRfc5424DoesNotAllow) {
    // These are std::string and not const char* for the sake of the last entry: its 21 bytes are a
    // valid stamp of 20 and a NUL, and a C string would end before the NUL and be accepted.
    const std::string texts[] = {
        "",
        "2026-12-14T09:03:07",   // no offset
        "2026-12-14t09:03:07Z",  // lower-case T
        "2026-12-14T09:03:07z",  // lower-case Z
        "2026-12-14 09:03:07Z",  // space for T
        "2026-12-14T09:03:60Z",  // leap second
        "2026-12-14T09:60:07Z",
        "2026-12-14T24:00:00Z",
        "2026-13-14T09:03:07Z",
        "2026-00-14T09:03:07Z",
        "2026-12-00T09:03:07Z",
        "2026-12-32T09:03:07Z",
        "2026-04-31T09:03:07Z",
        "2026-02-29T09:03:07Z",          // not a leap year
        "1900-02-29T09:03:07Z",          // a century that is not a leap year
        "2026-12-14T09:03:07.1234567Z",  // seven digits of fraction
        "2026-12-14T09:03:07.Z",         // a point without digits
        "2026-12-14T09:03:07,5Z",        // a comma for the point
        "2026-12-14T09:03:07+24:00",
        "2026-12-14T09:03:07+01:60",
        "2026-12-14T09:03:07+1:00",
        "2026-12-14T09:03:07+0100",
        "2026-12-14T09:03:07+01",
        "2026-12-14T09:03:07+01:00Z",
        "2026-12-14T09:03:07Z ",
        " 2026-12-14T09:03:07Z",
        "2026-2-14T09:03:07Z",
        "20261-12-14T09:03:07Z",
        "2026-12-14T9:03:07Z",
        "2026-1a-14T09:03:07Z",
        "2026-12-14T09:03:07+0a:00",
        "+2026-12-14T09:03:07Z",
        std::string("2026-12-14T09:03:07Z\0", 21),  // a NUL after the stamp
    };
    for (const std::string& text : texts) EXPECT_EQ(ParseRfc3339(text), std::nullopt) << text;
}

// The layouts of RFC 3339 that other writers use: fewer digits of fraction, or none, "Z" for UTC,
// no offset for a local time of an unknown one.
TEST(Rfc3339, WrittenWithTheDigitsAndTheOffsetAsked) {
    const PreciseDateTime winter{2026, 12, 5, 9, 4, 56, 789012, -210};
    const struct {
        int digits;
        Rfc3339Offset offset;
        const char* written;
    } cases[] = {
        {6, Rfc3339Offset::Numeric, "2026-12-05T09:04:56.789012-03:30"},
        {3, Rfc3339Offset::Numeric, "2026-12-05T09:04:56.789-03:30"},
        {0, Rfc3339Offset::Numeric, "2026-12-05T09:04:56-03:30"},
        {1, Rfc3339Offset::Utc, "2026-12-05T09:04:56.7Z"},
        {0, Rfc3339Offset::None, "2026-12-05T09:04:56"},
        {2, Rfc3339Offset::None, "2026-12-05T09:04:56.78"},
    };
    for (const auto& c : cases) {
        std::string text = "<13>1 ";
        AppendRfc3339(text, winter, c.digits, c.offset);
        EXPECT_EQ(text, "<13>1 " + std::string(c.written));
    }
}

// A moment as UTC's date and time, before 1970 as after it, and as the local date and time: the
// UTC date and time of the moment moved by the local offset, which reads back to the moment.
TEST(DateTime, MomentsAsUtcAndLocalDatesAndTimes) {
    const struct {
        std::int64_t microseconds;
        PreciseDateTime utc;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0, 0}},
        {1797235387123456, {2026, 12, 14, 8, 3, 7, 123456, 0}},
        {-500000, {1969, 12, 31, 23, 59, 59, 500000, 0}},
        {-62135596800000000, {1, 1, 1, 0, 0, 0, 0, 0}},
        {1835481599999999, {2028, 2, 29, 23, 59, 59, 999999, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.microseconds);
        EXPECT_EQ(PreciseUtcDateTimeAt(c.microseconds), c.utc);
        // Before time zones, local mean time was offset by seconds, which no RFC 3339 stamp says.
        if (c.utc.year < 1900) continue;
        const PreciseDateTime local = PreciseLocalDateTimeAt(c.microseconds);
        PreciseDateTime movedByTheOffset =
            PreciseUtcDateTimeAt(c.microseconds + std::int64_t{local.utcOffsetMinutes} * 60 * 1000000);
        movedByTheOffset.utcOffsetMinutes = local.utcOffsetMinutes;
        EXPECT_EQ(local, movedByTheOffset);
        EXPECT_EQ(MicrosecondsSince1970OfLocal(local), c.microseconds);
    }
    // The 30th of February is the 2nd of March.
    EXPECT_EQ(MicrosecondsSince1970OfLocal({2026, 2, 30, 12, 0, 0, 0, 0}),
              MicrosecondsSince1970OfLocal({2026, 3, 2, 12, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pulsegram
