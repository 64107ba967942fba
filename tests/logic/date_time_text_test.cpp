/*
 * Checks the text DateTimeText gives for fixed moments under the C and en_US locales, and that a
 * change of locale between two calls takes effect. The tests name their locale before the first
 * call. It is state of the whole process, so TearDown puts it back to C.
 */
#include "logic/date_time_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace pulsegram {
namespace {

class DateTimeTextUnder : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    static void UseLocale(const char* name) {
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr)
            << "locale " << name << " is missing (localedef -i en_US -f UTF-8 en_US.UTF-8)";
    }
};

struct Case {
    DateTime moment;
    const char* text;
};

TEST_F(DateTimeTextUnder, TheCLocale) {
    UseLocale("C");
    // The time is left out only when hour, minute and second are all 0; one second past midnight
    // brings it back. The last field has no influence: 999 neither adds a time at midnight nor
    // rounds 23:59:59 up.
    const Case cases[] = {
        {{2026, 2, 5, 9, 3, 7, 0}, "02/05/26 09:03:07"}, {{2026, 12, 31, 23, 59, 59, 999}, "12/31/26 23:59:59"},
        {{2026, 2, 5, 0, 0, 0, 0}, "02/05/26"},          {{2026, 2, 5, 0, 0, 0, 999}, "02/05/26"},
        {{2026, 2, 5, 0, 0, 1, 0}, "02/05/26 00:00:01"}, {{2026, 2, 5, 0, 1, 0, 0}, "02/05/26 00:01:00"},
        {{2026, 2, 5, 1, 0, 0, 0}, "02/05/26 01:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTimeText(c.moment), c.text);
}

TEST_F(DateTimeTextUnder, TheUsEnglishLocale) {
    UseLocale("en_US.UTF-8");
    // The clock has twelve hours here: 13:05:09 reads 01:05:09 PM, hour 0 reads 12 AM and hour 12
    // reads 12 PM.
    const Case cases[] = {
        {{2026, 2, 5, 9, 3, 7, 0}, "02/05/2026 09:03:07 AM"},
        {{2026, 11, 9, 13, 5, 9, 0}, "11/09/2026 01:05:09 PM"},
        {{2026, 2, 5, 0, 0, 0, 0}, "02/05/2026"},
        {{2026, 2, 5, 0, 0, 1, 0}, "02/05/2026 12:00:01 AM"},
        {{2026, 2, 5, 12, 0, 0, 0}, "02/05/2026 12:00:00 PM"},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTimeText(c.moment), c.text);
}

TEST_F(DateTimeTextUnder, AChangeOfLocaleWhileRunningIsFollowed) {
    const DateTime moment{2026, 2, 5, 9, 3, 7, 0};
    UseLocale("C");
    EXPECT_EQ(DateTimeText(moment), "02/05/26 09:03:07");
    UseLocale("en_US.UTF-8");
    EXPECT_EQ(DateTimeText(moment), "02/05/2026 09:03:07 AM");
}

}  // namespace
}  // namespace pulsegram
