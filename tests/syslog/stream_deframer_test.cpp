#include "syslog/framing/stream_deframer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/stream_receiver.h"
#include "syslog/net/deadline.h"
#include "syslog/transport/stream_transport.h"

namespace pulsegram {
namespace {

// What a connection delivered: its messages in order, then the error that ended it ("" for none).
struct Outcome {
    std::vector<std::string> messages;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    for (const std::string& message : outcome.messages) out << "[" << message << "]";
    return out << " error: " << outcome.error;
}

// Feeds bytes in pieces that end at cuts, from one read buffer that is overwritten after each
// piece as a receiver reuses it, and keeps a copy of each message before the next read.
Outcome Deframe(const std::string& bytes, const std::vector<std::size_t>& cuts, std::size_t limit) {
    StreamDeframer deframer(limit);
    Outcome outcome;
    std::vector<std::string_view> messages;
    std::string read;
    std::size_t start = 0;
    try {
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t end = i < cuts.size() ? cuts[i] : bytes.size();
            read.assign(bytes, start, end - start);
            messages.clear();
            try {
                deframer.Feed(read, messages);
            } catch (const EStreamFraming&) {
                for (const std::string_view message : messages) outcome.messages.emplace_back(message);
                throw;
            }
            for (const std::string_view message : messages) outcome.messages.emplace_back(message);
            read.assign(read.size(), '#');
            start = end;
        }
        if (const std::optional<std::string_view> last = deframer.Finish()) outcome.messages.emplace_back(*last);
    } catch (const EStreamFraming& error) {
        outcome.error = error.what();
    }
    return outcome;
}

struct Case {
    std::string bytes;
    std::vector<std::string> messages;
    std::string error;
    std::size_t limit = 8;
};

// Each case read whole, one byte at a time, and cut in two at every position: the pieces a
// connection arrives in must not change what it delivers.
void ExpectWhateverTheCuts(const Case& c) {
    const Outcome expected{c.messages, c.error};
    EXPECT_EQ(Deframe(c.bytes, {}, c.limit), expected) << "whole: " << c.bytes;
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(Deframe(c.bytes, everyByte, c.limit), expected) << "byte by byte: " << c.bytes;
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
        EXPECT_EQ(Deframe(c.bytes, {cut}, c.limit), expected) << "cut at " << cut << ": " << c.bytes;
}

std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

TEST(StreamDeframer, SplitsBothFramingsWhateverPiecesTheBytesArriveIn) {
    const Case cases[] = {
        {"a\nbb\n", {"a", "bb"}, ""},
        {"a\r\nbb\r\n", {"a", "bb"}, ""},
        {Bytes("a\0bb\0", 5), {"a", "bb"}, ""},
        {Bytes("a\r\nb\0c\n", 7), {"a", "b", "c"}, ""},
        // Only a CR right before the LF is part of the trailer.
        {Bytes("a\rb\n\r\r\nc\r\0", 10), {"a\rb", "\r", "c\r"}, ""},
        // Empty lines carry no message.
        {"\n\r\na\n\n", {"a"}, ""},
        // The first byte decides: a 0 is no octet count, and a later message may start with digits.
        {"0 a\n5 hello\n", {"0 a", "5 hello"}, ""},
        {"<13>x\n1 a\n", {"<13>x", "1 a"}, ""},
        // The last message without its trailer is delivered at the end, as rsyslog does.
        {"a\nlast", {"a", "last"}, ""},
        {"a\nlast\r", {"a", "last"}, ""},
        {"1 a2 bb", {"a", "bb"}, ""},
        // Octet counting carries any byte, the trailers and the length's digits too.
        {Bytes("9 two\nlines5 12 ab4 \0\r\nx", 24), {"two\nlines", "12 ab", Bytes("\0\r\nx", 4)}, "", 16},
        {"8 12345678", {"12345678"}, ""},
        {"abcdefgh\n", {"abcdefgh"}, ""},
        {"abcdefgh\r\n", {"abcdefgh"}, ""},
        {"x2345678", {"x2345678"}, ""},
    };
    for (const Case& c : cases) ExpectWhateverTheCuts(c);
}

TEST(StreamDeframer, EndsTheConnectionWithOneLineAfterTheMessagesBeforeTheFault) {
    const Case cases[] = {
        {"9 123456789", {}, "The sender announced a message of 9 bytes; the limit is 8."},
        {"99999999 x", {}, "The sender announced a message of 99999999 bytes; the limit is 65536.", 65536},
        {"1 a01 b",
         {"a"},
         "The sender announced a message length with a leading zero, which octet counting does not allow."},
        {"12345678901 ", {}, "The sender announced a message length of more than 10 digits; the limit is 8 bytes."},
        {"1 a12x", {"a"}, "The message length 12 is followed by \"x\" where octet counting puts a space."},
        {"12\n", {}, "The message length 12 is followed by the byte 0x0A where octet counting puts a space."},
        // An LF-framed sender whose first message starts with a digit is taken for octet counting.
        {"12345678\n",
         {},
         "The message length 12345678 is followed by the byte 0x0A where octet counting puts a space."},
        {"1 a\n", {"a"}, "A frame starts with the byte 0x0A where octet counting puts the message's length."},
        {"1 a 1 b", {"a"}, "A frame starts with the byte 0x20 where octet counting puts the message's length."},
        {"a\n123456789\n", {"a"}, "A message grew past the limit of 8 bytes before a line feed ended it."},
        {"a\n123456789\r\n", {"a"}, "A message grew past the limit of 8 bytes before a line feed ended it."},
        {Bytes("a\n123456789\0", 12), {"a"}, "A message grew past the limit of 8 bytes before a line feed ended it."},
        {"a\n1234567890", {"a"}, "A message grew past the limit of 8 bytes before a line feed ended it."},
        // Nine bytes might yet be eight and the CR of a CR LF, until the stream ends.
        {"a\n123456789", {"a"}, "A message grew past the limit of 8 bytes before a line feed ended it."},
        {"1 a5 ab", {"a"}, "The stream ended inside a frame: 2 of its 5 bytes arrived."},
        {"5 ", {}, "The stream ended inside a frame: 0 of its 5 bytes arrived."},
        {"1 a12", {"a"}, "The stream ended inside a frame's length, after \"12\"."},
    };
    for (const Case& c : cases) ExpectWhateverTheCuts(c);
}

TEST(StreamDeframer, HandsOnMessagesWithinOneReadWithoutCopyingThem) {
    for (const std::string read : {"15 <13>1 - - - - -15 <13>1 - - - - -", "<13>1 - - - - -\n<13>1 - - - - -\n"}) {
        StreamDeframer deframer;
        std::vector<std::string_view> messages;
        deframer.Feed(read, messages);
        ASSERT_EQ(messages.size(), 2u) << read;
        for (const std::string_view message : messages) {
            EXPECT_EQ(message, "<13>1 - - - - -");
            EXPECT_GE(message.data(), read.data());
            EXPECT_LE(message.data() + message.size(), read.data() + read.size());
        }
    }
}

// The frame writer's bytes as they come off a real connection, on 127.0.0.1 and ::1, read in
// pieces of sizes that fall anywhere in a frame.
TEST(StreamDeframer, ReadsBackWhatStreamTransportSentOverAConnection) {
    const struct {
        const char* address;
        Framing framing;
    } cases[] = {
        {"127.0.0.1", Framing::OctetCounting},
        {"127.0.0.1", Framing::NonTransparent},
        {"::1", Framing::OctetCounting},
        {"::1", Framing::NonTransparent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.framing == Framing::OctetCounting ? " octet counting" : " LF"));
        std::vector<std::string> sent;
        for (int n = 1; n <= 5000; ++n)
            sent.push_back("<13>1 2026-12-14T09:03:07.123456+01:00 ws01 app 42 - - " + std::to_string(n) +
                           (c.framing == Framing::OctetCounting && n % 7 == 0 ? " two\nlines" : " one line"));

        testing::OneConnectionListener listener(c.address);
        BatchOutcome closed;
        std::thread sender([&] {
            StreamTransport transport(StreamSettings(c.address, listener.Port(), c.framing));
            std::vector<std::string_view> views(sent.begin(), sent.end());
            transport.SendBatch(views);
            closed = transport.Finish(DeadlineAfter(std::chrono::seconds(10)));
        });
        StreamDeframer deframer;
        std::vector<std::string> received;
        std::vector<std::string_view> messages;
        EXPECT_TRUE(listener.Read(std::chrono::seconds(10), [&](std::string_view read) {
            messages.clear();
            deframer.Feed(read, messages);
            received.insert(received.end(), messages.begin(), messages.end());
        }));
        EXPECT_FALSE(deframer.Finish());
        sender.join();
        EXPECT_EQ(closed.unconfirmed, 0u) << closed.Text();
        EXPECT_EQ(received, sent);
    }
}

TEST(StreamDeframer, TellsTheFramingByTheFirstByte) {
    const struct {
        std::string first;
        std::optional<Framing> framing;
    } cases[] = {
        {"", std::nullopt},
        {"1", Framing::OctetCounting},
        {"9", Framing::OctetCounting},
        {"0", Framing::NonTransparent},
        {"<", Framing::NonTransparent},
        {"\n", Framing::NonTransparent},
    };
    for (const auto& c : cases) {
        StreamDeframer deframer;
        std::vector<std::string_view> messages;
        deframer.Feed(c.first, messages);
        deframer.Feed("", messages);
        EXPECT_EQ(deframer.DetectedFraming(), c.framing) << c.first;
    }
}

}  // namespace
}  // namespace pulsegram
