/*
 * Checks two small text rules: when an error message gets a closing full stop, and how a typed
 * interval becomes milliseconds.
 */
#include <gtest/gtest.h>

#include "logic/auto_sender_interval.h"
#include "logic/error_box_text.h"

namespace pulsegram {
namespace {

TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterCharactersAboveIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The last character decides, by its code: a slash (0x2F) lies just above the full stop (0x2E)
    // and gets one, a hyphen (0x2D) does not. The last byte of the accented text, 0xA9, must not
    // count as a negative char.
    const Case cases[] = {
        {"", ""},
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(see log)", "(see log)"},
        {"trailing blank ", "trailing blank "},
        {"ends in a slash/", "ends in a slash/."},
        {"ends in a digit 0", "ends in a digit 0."},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a hyphen-", "ends in a hyphen-"},
        {"caf\xC3\xA9", "caf\xC3\xA9."},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << '"' << c.message << '"';
}

TEST(IntervalFromTextTest, TakesTheUnsignedPatternOrFallsBackTo1000) {
    struct Case {
        const char* text;
        std::uint32_t milliseconds;
        bool fellBack;
    };
    // The text is read as a signed 32-bit integer and its bits are taken as unsigned, so "-1"
    // gives 4294967295 while "2147483648" does not fit and falls back. Only fellBack tells a typed
    // 1000 ("$3E8") from the default.
    const Case cases[] = {
        {"250", 250, false},
        {" 500", 500, false},
        {"$3E8", 1000, false},
        {"0", 0, false},
        {"-1", 4294967295u, false},
        {"-2147483648", 2147483648u, false},
        {"2147483647", 2147483647u, false},
        {"2147483648", 1000, true},
        {"abc", 1000, true},
        {"", 1000, true},
        {"500 ", 1000, true},
        {"  ", 1000, true},
    };
    for (const Case& c : cases) {
        const IntervalChoice choice = IntervalFromText(c.text);
        EXPECT_EQ(choice.milliseconds, c.milliseconds) << '"' << c.text << '"';
        EXPECT_EQ(choice.fellBack, c.fellBack) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace pulsegram
