/*
 * Checks RELP frames in both directions: appending one to a buffer, taking one from the front of
 * received bytes, and splitting the data of a response into code and reason. Taking a frame has
 * three outcomes: a frame with the number of bytes it used, nothing while more bytes are needed,
 * or an exception as soon as the bytes cannot become a frame.
 */
#include "syslog/framing/relp_frame.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"

namespace pulsegram {
namespace {

using testing::FailureOf;

TEST(RelpFrame, WrittenWithItsCountedDataWhateverItHolds) {
    std::string out = "before";
    // The explicit size of 5 carries the NUL into the string; the count in the frame, not the
    // content, marks where the data ends.
    AppendRelpFrame(out, 7, "syslog", std::string("a\nb\0c", 5));
    AppendRelpFrame(out, kLastRelpTxnr, "close", "");
    // 6 bytes that were there before, 17 for the first frame and 18 for the second make 41. With
    // no data the line feed follows the 0 directly.
    EXPECT_EQ(out, std::string("before7 syslog 5 a\nb\0c\n999999999 close 0\n", 41));
}

// Whole frames, and each prefix of them, which is not yet a frame: the reader waits for more.
TEST(RelpFrame, WholeFramesAreTakenAndTheirStartsWaitForMore) {
    // On reading, a length of 0 may be followed by the line feed at once or by a space first. The
    // 37 of the second case counts its two inner line feeds but not the closing one.
    const struct {
        std::string bytes;
        std::uint32_t txnr;
        std::string command;
        std::string data;
    } cases[] = {
        {"2 rsp 6 200 OK\n", 2, "rsp", "200 OK"},
        {"1 rsp 37 200 OK\nrelp_version=0\ncommands=syslog\n", 1, "rsp", "200 OK\nrelp_version=0\ncommands=syslog"},
        {"0 serverclose 0\n", 0, "serverclose", ""},
        {"5 rsp 0 \n", 5, "rsp", ""},
        {"999999999 rsp 3 500\n", 999999999, "rsp", "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The start of a next frame is added to show that it is left alone: the size given back
        // covers the first frame only.
        const std::string bytes = c.bytes + "3 rsp";
        const auto taken = TakeRelpFrame(bytes);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->first.txnr, c.txnr);
        EXPECT_EQ(taken->first.command, c.command);
        EXPECT_EQ(taken->first.data, c.data);
        EXPECT_EQ(taken->second, c.bytes.size());
        // Begins with the empty input, which also means waiting and is not an error.
        for (std::size_t size = 0; size < c.bytes.size(); ++size)
            EXPECT_FALSE(TakeRelpFrame(std::string_view(c.bytes).substr(0, size))) << size;
    }
}

// What no RELP receiver sends ends the session with its fault named, as soon as the bytes show
// it: a length beyond the limit is refused before its data is waited for.
TEST(RelpFrame, GarbageIsRefusedAtTheFirstByteThatShowsIt) {
    // Most inputs stop short of a full frame, so a reader that merely waited would not report
    // them. A length of 6 must be followed by a space, as the direct line feed is only for 0.
    const struct {
        std::string bytes;
        std::string fault;
    } cases[] = {
        {"HTTP/1.1 400", "a transaction number is not a number"},
        {"-1 rsp", "a transaction number is not a number"},
        {"1234567890 rsp", "a transaction number has more than 9 digits"},
        {"1\trsp", "a transaction number is not followed by a space"},
        {"1 rsp6 ", "a command is not followed by a space"},
        {"1  rsp", "a command is not a word"},
        {"1 " + std::string(33, 'r'), "a command is longer than 32 letters"},
        {"1 rsp x", "a data length is not a number"},
        {"1 rsp 65537 ", "a frame announces 65537 bytes of data, more than 65536"},
        {"1 rsp 999999999 ", "a frame announces 999999999 bytes of data, more than 65536"},
        {"1 rsp 6\n", "a data length is not followed by a space"},
        {"1 rsp 2 OKx", "a frame does not end with a line feed after its data"},
        {"1 rsp 0 x", "a frame does not end with a line feed after its data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FailureOf<ERelpProtocolError>([&] { TakeRelpFrame(c.bytes); }),
                  "The receiver broke the RELP protocol: " + c.fault + ".");
    }
}

TEST(RelpFrame, ResponsesGiveTheirCodeAndReason) {
    // The reason runs from the space after the code to the first line feed or the end, and is
    // empty when the code stands alone.
    const struct {
        std::string data;
        int code;
        std::string text;
    } cases[] = {
        {"200 OK", 200, "OK"},
        {"200 OK\nrelp_version=0", 200, "OK"},
        {"500 message too large", 500, "message too large"},
        {"500", 500, ""},
        {"200\nrelp_version=0", 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const RelpResponse response = ParseRelpResponse(c.data);
        EXPECT_EQ(response.code, c.code);
        EXPECT_EQ(response.text, c.text);
    }
    // The code has to be exactly three digits at the very start, so 20 is too short and 2000 too
    // long.
    for (const std::string bad : {"", "20", "OK 200", "2000 OK", "20x OK"})
        EXPECT_EQ(FailureOf<ERelpProtocolError>([&] { ParseRelpResponse(bad); }),
                  "The receiver broke the RELP protocol: a response does not begin with a three-digit code.")
            << bad;
}

}  // namespace
}  // namespace pulsegram
