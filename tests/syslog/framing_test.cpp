/*
 * Checks how AppendFrame adds one message to an output string under the two framings: LF framing
 * ends the message with a line feed, octet counting puts its length in bytes and a space before
 * it. One table holds messages with their exact frames, the other holds messages that must be
 * refused with the exact error text. Both start from a non-empty output, since frames are appended
 * to what is already there.
 */
#include <gtest/gtest.h>

#include "syslog/framing/stream_framer.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

TEST(AppendFrame, FramesEachMessageAfterWhatIsThere) {
    const std::string thousand(1000, 'x');
    // The count covers the message alone: "<13>1 - - - - - hi" has 18 bytes. Strings with a NUL
    // are built with an explicit length, as a plain literal would end at it; 13 is "10 " plus the
    // 10 message bytes.
    const struct {
        Framing framing;
        std::string message;
        std::string expected;
    } cases[] = {
        {Framing::NonTransparent, "<13>1 - - - - - hi", "<13>1 - - - - - hi\n"},
        {Framing::OctetCounting, "<13>1 - - - - - hi", "18 <13>1 - - - - - hi"},
        {Framing::OctetCounting, "a", "1 a"},
        {Framing::OctetCounting, thousand, "1000 " + thousand},
        // Octet counting carries any byte, line feeds and the length's own digits included.
        {Framing::OctetCounting, "two\nlines", "9 two\nlines"},
        {Framing::OctetCounting, "12 ab", "5 12 ab"},
        {Framing::OctetCounting, std::string("nul\0inside", 10), std::string("10 nul\0inside", 13)},
        {Framing::NonTransparent, "carriage\rreturn \x01\xFF", "carriage\rreturn \x01\xFF\n"},
    };
    for (const auto& c : cases) {
        std::string out = "before|";
        AppendFrame(out, c.message, c.framing);
        EXPECT_EQ(out, "before|" + c.expected) << c.message;
    }
}

TEST(AppendFrame, RefusesWhatTheFramingCannotCarryAndLeavesTheOutputAsItWas) {
    // Line feed and NUL are refused only with LF framing, an empty message with both.
    const struct {
        Framing framing;
        std::string message;
        std::string error;
    } cases[] = {
        {Framing::NonTransparent, "two\nlines",
         "A message with a line feed cannot be sent with LF framing, where the line feed ends the message; use octet "
         "counting."},
        {Framing::NonTransparent, "ends with a line feed\n",
         "A message with a line feed cannot be sent with LF framing, where the line feed ends the message; use octet "
         "counting."},
        {Framing::NonTransparent, std::string("nul\0inside", 10),
         "A message with a NUL byte cannot be sent with LF framing, where receivers take the NUL for the end of the "
         "message; use octet counting."},
        {Framing::NonTransparent, "", "An empty message cannot be sent on a stream."},
        {Framing::OctetCounting, "", "An empty message cannot be sent on a stream."},
    };
    for (const auto& c : cases) {
        std::string out = "before|";
        try {
            AppendFrame(out, c.message, c.framing);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const EMessageRefused& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        // Checked after the exception, so a frame written in part before the refusal would show
        // here.
        EXPECT_EQ(out, "before|");
    }
}

}  // namespace
}  // namespace pulsegram
