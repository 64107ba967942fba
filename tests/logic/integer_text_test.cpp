/*
 * Pins down which texts IntegerFromText turns into a 32-bit integer and which it refuses. Accepted
 * texts are compared by value; refused ones must throw EConvertError with a message that quotes
 * the text. The try blocks stand inside the loops, so a wrong case is reported with its text and
 * the remaining cases still run.
 */
#include "logic/integer_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pulsegram {
namespace {

TEST(IntegerFromText, AcceptedForms) {
    // Leading spaces, one sign and leading zeros are accepted, and $, x or 0x starts a hexadecimal
    // number: $202 is 2 * 256 + 2 = 514. Hexadecimal digits fill the 32 bits as they stand, so
    // $FFFFFFFF is -1 and a minus before it gives 1.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"514", 514},
        {" 514", 514},
        {"   514", 514},
        {"+514", 514},
        {"-514", -514},
        {"0", 0},
        {"-0", 0},
        {"000514", 514},
        {"$202", 514},
        {"x202", 514},
        {"X202", 514},
        {"0x202", 514},
        {"0X202", 514},
        {"$aBcD", 0xABCD},
        {" -$10", -16},
        {"-$10", -16},
        {"+0x10", 16},
        {"$FFFFFFFF", -1},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"-$FFFFFFFF", 1},
        {"$0000000000000000000000202", 514},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"00000000000000000002147483647", 2147483647},
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(IntegerFromText(c.text), c.value) << '"' << c.text << '"';
        } catch (const EConvertError& error) {
            ADD_FAILURE() << '"' << c.text << "\" refused: " << error.what();
        }
    }
}

// Only spaces at the front are skipped; a tab, a trailing space or a space after the sign is
// refused, as is a sign or prefix without digits. The range ends are tested one step outside:
// 2147483648, -2147483649 and $100000000, which needs a 33rd bit. A digit outside ASCII does not
// count as a digit.
TEST(IntegerFromText, RefusedFormsNameTheTextInTheMessage) {
    for (const std::string text : {"",
                                   " ",
                                   "   ",
                                   "514 ",
                                   "abc",
                                   "+",
                                   "-",
                                   "$",
                                   "x",
                                   "0x",
                                   "0X",
                                   "\t5",
                                   "- 5",
                                   "+-5",
                                   "--5",
                                   "5-",
                                   "2147483648",
                                   "-2147483649",
                                   "99999999999999999999",
                                   "$100000000",
                                   "$FFFFFFFFF",
                                   "$G",
                                   "0x-5",
                                   "$ 5",
                                   "1e3",
                                   "5.0",
                                   "0b101",
                                   "514\n",
                                   "0xx5",
                                   "$$5",
                                   "1 2",
                                   "٣"}) {
        try {
            const std::int32_t value = IntegerFromText(text);
            ADD_FAILURE() << '"' << text << "\" gave " << value;
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

// The message shows the input and not what is left after skipping spaces, so both spaces of " 514
// " stay inside the quotes.
TEST(IntegerFromText, MessageQuotesTheTextAsGiven) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "'' is not a valid integer value"},
        {"abc", "'abc' is not a valid integer value"},
        {" 514 ", "' 514 ' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            IntegerFromText(c.text);
            ADD_FAILURE() << '"' << c.text << "\" accepted";
        } catch (const EConvertError& error) {
            // Compares characters; EXPECT_EQ on two char pointers would compare addresses.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace pulsegram
