#include "syslog/traffic/time_layout.h"

#include <gtest/gtest.h>

#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

// 2026-12-14 09:03:07.123456 at +01:00, a Monday, the 348th day of the year.
const MessageTime kMoment = MessageTimeOf({2026, 12, 14, 9, 3, 7, 123456, 60});

std::string Written(std::string_view layout, bool utc, const MessageTime& time = kMoment) {
    TimeLayout made(layout, utc);
    std::string out;
    made.Append(time, out);
    return out;
}

TEST(TimeLayout, NamedLayoutsAndPatternsInLocalTimeAndInUtc) {
    const struct {
        std::string_view layout;
        bool utc;
        std::string written;
    } cases[] = {
        {"rfc3339", false, "2026-12-14T09:03:07.123456+01:00"},
        {"rfc3339", true, "2026-12-14T08:03:07.123456Z"},
        {"rfc3339-ms", false, "2026-12-14T09:03:07.123+01:00"},
        {"rfc3339-ms", true, "2026-12-14T08:03:07.123Z"},
        {"rfc3164", false, "Dec 14 09:03:07"},
        {"clf", false, "14/Dec/2026:09:03:07 +0100"},
        {"clf", true, "14/Dec/2026:08:03:07 +0000"},
        {"epoch", false, "1797235387"},
        {"epoch", true, "1797235387"},
        {"epoch-ms", false, "1797235387123"},
        {"epoch-us", false, "1797235387123456"},
        {"epoch-ns", false, "1797235387123456000"},
        {"%Y/%m/%d %H:%M:%S", false, "2026/12/14 09:03:07"},
        {"%a %b %d %H:%M:%S %Y", false, "Mon Dec 14 09:03:07 2026"},
        {"%A %B %e %y %j", false, "Monday December 14 26 348"},
        {"%F %T.%3N %z %:z", false, "2026-12-14 09:03:07.123 +0100 +01:00"},
        {"%T.%6N|%9N|%N %%", false, "09:03:07.123456|123456000|123456000 %"},
        {"%s", false, "1797235387"},
        {"date=%F time=%T", true, "date=2026-12-14 time=08:03:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.layout, c.utc), c.written) << c.layout << (c.utc ? " utc" : "");
}

// The text of a second is kept for the next message: a message of another second, another day or
// before 1970 must not get it.
TEST(TimeLayout, EachMessageGetsItsOwnSecondAndFraction) {
    TimeLayout layout("%Y-%m-%d %H:%M:%S.%6N %a %e", false);
    const struct {
        PreciseDateTime local;
        std::string written;
    } cases[] = {
        {{2026, 12, 31, 23, 59, 59, 999999, 0}, "2026-12-31 23:59:59.999999 Thu 31"},
        {{2026, 12, 31, 23, 59, 59, 5, 0}, "2026-12-31 23:59:59.000005 Thu 31"},
        {{2027, 1, 1, 0, 0, 0, 0, 0}, "2027-01-01 00:00:00.000000 Fri  1"},
        {{2024, 2, 29, 12, 0, 0, 1, -330}, "2024-02-29 12:00:00.000001 Thu 29"},
        {{1969, 12, 31, 23, 59, 59, 500000, 0}, "1969-12-31 23:59:59.500000 Wed 31"},
        {{1970, 1, 1, 0, 0, 0, 0, 0}, "1970-01-01 00:00:00.000000 Thu  1"},
    };
    for (const auto& c : cases) {
        std::string out;
        layout.Append(MessageTimeOf(c.local), out);
        EXPECT_EQ(out, c.written);
    }
}

TEST(TimeLayout, AnOffsetUnknownIsWrittenAsRfc3339Has) {
    PreciseDateTime local{2026, 12, 14, 8, 3, 7, 0, 0};
    local.offsetUnknown = true;
    EXPECT_EQ(Written("rfc3339", false, MessageTimeOf(local)), "2026-12-14T08:03:07.000000-00:00");
}

TEST(TimeLayout, WhatItDoesNotKnowIsRefusedWithWhatItTakes) {
    const struct {
        std::string_view layout;
        std::string error;
    } cases[] = {
        {"iso",
         "unknown time layout \"iso\": give one of rfc3339, rfc3339-ms, rfc3164, clf, epoch, epoch-ms, "
         "epoch-us, epoch-ns, or a pattern such as %Y/%m/%d %H:%M:%S."},
        {"%Q",
         "the time pattern \"%Q\" has %Q, which it does not know; it takes %Y %m %d %e %H %M %S %y %b %B %a %A "
         "%j %F %T %z %:z %s %3N %6N %9N and %%."},
        {"%H:%", "the time pattern \"%H:%\" ends with a lone %."},
    };
    for (const auto& c : cases) {
        try {
            TimeLayout(c.layout, false);
            ADD_FAILURE() << c.layout << " was taken";
        } catch (const ETemplateError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace pulsegram
