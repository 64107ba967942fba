/*
 * Sends syslog records over UDP to a receiver on the loopback address and compares each datagram
 * byte for byte with the expected text. SendAndReceive fills a record, sends it and takes one
 * datagram back before the next case begins, so cases cannot mix. All clocks are fixed, which
 * keeps the output the same on every day. The tables concentrate on the edges of the format: the
 * priority number, the padding of the day and the cut at 1024 bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/udp_receiver.h"
#include "syslog/message/syslog_message.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {
namespace {

using testing::FixedClock;
using testing::UdpReceiver;
using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;

// Throws for a missing file, so the test fails with its name instead of comparing with an empty
// text. This happens while the case table is being built, before anything is sent.
std::string Golden(const std::string& name) {
    std::ifstream file(std::string(PULSEGRAM_GOLDEN_DIR) + "/" + name, std::ios::binary);
    if (!file) throw std::runtime_error("missing golden file " + name);
    // Stream buffer iterators copy every byte, white space included. Together with binary mode
    // this keeps a CR LF in the file intact.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The parentheses choose the constructor that takes a count; braces would treat both values as
// characters.
std::string Repeat(std::size_t count, char c) { return std::string(count, c); }

// Written as bytes, so the encoding of the source file does not matter. The lengths decide where a
// text is cut: 25 bytes of head, 998 of "x" and this character make 1026, so the whole character
// is dropped and 1023 bytes remain.
const std::string kEuro = "\xE2\x82\xAC";          // 3 bytes
const std::string kEAcute = "\xC3\xA9";            // 2 bytes
const std::string kGrinning = "\xF0\x9F\x98\x80";  // 4 bytes
// "<13>Feb  5 09:03:07 WS01 " is 25 bytes, so a message of 999 bytes fills the datagram.
const std::string kHead = "<13>Feb  5 09:03:07 WS01 ";
// The fields run from year to second, with milliseconds last. The single-digit day, hour, minute
// and second show both kinds of padding: a space in " 5" and zeros in "09:03:07".
constexpr DateTime kFeb5{2026, 2, 5, 9, 3, 7, 0};

struct WireCase {
    const char* name;
    F facility;
    S severity;
    std::string host;
    DateTime stamp;
    std::string message;
    std::string expected;
};

// Every record is sent with its own time stamp, which lies in the clock's year.
class Wire : public ::testing::Test {
protected:
    // Differs from the stamps in the tables, so a record sent with the clock's time instead of its
    // own would be noticed. SendText has no stamp of its own and shows this time.
    static constexpr DateTime kNow{2026, 7, 1, 12, 0, 0, 0};
    // Declared before the sender, so it is ready when SetUp asks for its port and is destroyed
    // after the sender.
    UdpReceiver receiver;
    TIdSysLog sender{FixedClock(kNow)};

    void SetUp() override {
        sender.SetHost("127.0.0.1");
        sender.SetPort(receiver.Port());
    }

    std::string SendAndReceive(F facility, S severity, const std::string& host, const DateTime& stamp,
                               const std::string& message) {
        TIdSysLogMessage record(FixedClock(kNow));
        record.SetFacility(facility);
        record.SetSeverity(severity);
        record.SetHostname(host);
        record.SetTimeStamp(stamp);
        record.Msg().SetText(message);
        sender.SendRecord(record, false);
        // Takes exactly one datagram for each record sent. A second one would stay queued and be
        // mistaken for the result of the next case.
        const auto datagram = receiver.Receive();
        // Throwing makes the test fail at once, where an empty string would look like a datagram
        // with the wrong content.
        if (!datagram) throw std::runtime_error("no datagram arrived");
        return datagram->bytes;
    }
};

TEST_F(Wire, DatagramBytes) {
    // The priority is facility * 8 + severity: 1 * 8 + 5 = 13 for most rows, with 0 and 23 * 8 + 7
    // = 191 as the ends of the range. The limit applies to the whole datagram, not to the message:
    // with a long host name, 20 bytes of priority and time leave room for 1004 bytes of it and
    // nothing else. A character that ends exactly at byte 1024 is kept (25 + 996 + 3), and one
    // that crosses it is dropped whole. Bytes that are not valid UTF-8 pass unchanged.
    const WireCase cases[] = {
        {"example", F::sfUserLevel, S::slNotice, "WS01", kFeb5, "hello", Golden("example.bin")},
        {"pri 0",
         F::sfKernel,
         S::slEmergency,
         "WS01",
         {2026, 3, 10, 12, 0, 0, 0},
         "kernel",
         "<0>Mar 10 12:00:00 WS01 kernel"},
        {"pri 191, fraction dropped",
         F::sfLocalUseSeven,
         S::slDebug,
         "WS01",
         {2026, 4, 30, 23, 59, 59, 999},
         "debug",
         "<191>Apr 30 23:59:59 WS01 debug"},
        {"midnight", F::sfUserLevel, S::slNotice, "WS01", {2026, 1, 1, 0, 0, 0, 0}, "m", "<13>Jan  1 00:00:00 WS01 m"},
        {"afternoon on the 24-hour clock",
         F::sfUserLevel,
         S::slNotice,
         "WS01",
         {2026, 11, 9, 13, 5, 9, 0},
         "m",
         "<13>Nov  9 13:05:09 WS01 m"},
        {"empty message", F::sfUserLevel, S::slNotice, "WS01", kFeb5, "", kHead},
        {"empty host name", F::sfUserLevel, S::slNotice, "", kFeb5, "hello", "<13>Feb  5 09:03:07  hello"},
        {"CR LF and percent signs",
         F::sfLocalUseZero,
         S::slInformational,
         "WS01",
         {2026, 12, 31, 23, 59, 59, 0},
         "100% done\r\nsecond line %s %d\r\n",
         Golden("crlf_percent.bin")},
        {"control and 8-bit bytes", F::sfUserLevel, S::slNotice, "WS01", kFeb5, "\x01\t\x7F\xFF\x80",
         kHead + "\x01\t\x7F\xFF\x80"},
        {"1024 bytes kept whole", F::sfUserLevel, S::slNotice, "WS01", kFeb5, Repeat(999, 'x'),
         kHead + Repeat(999, 'x')},
        {"1025 bytes lose the last", F::sfUserLevel, S::slNotice, "WS01", kFeb5, Repeat(999, 'x') + "y",
         kHead + Repeat(999, 'x')},
        {"cut inside a long host name", F::sfUserLevel, S::slNotice, Repeat(1100, 'h'), kFeb5, "lost",
         "<13>Feb  5 09:03:07 " + Repeat(1004, 'h')},
        {"3-byte character across the cut", F::sfUserLevel, S::slNotice, "WS01", kFeb5, Repeat(997, 'x') + kEuro,
         Golden("euro_across_cut.bin")},
        {"3-byte character ending at the cut", F::sfUserLevel, S::slNotice, "WS01", kFeb5,
         Repeat(996, 'x') + kEuro + "z", kHead + Repeat(996, 'x') + kEuro},
        {"3-byte character whose last byte is cut", F::sfUserLevel, S::slNotice, "WS01", kFeb5,
         Repeat(998, 'x') + kEuro, kHead + Repeat(998, 'x')},
        {"2-byte character across the cut", F::sfUserLevel, S::slNotice, "WS01", kFeb5, Repeat(998, 'x') + kEAcute,
         kHead + Repeat(998, 'x')},
        {"4-byte character across the cut", F::sfUserLevel, S::slNotice, "WS01", kFeb5, Repeat(997, 'x') + kGrinning,
         kHead + Repeat(997, 'x')},
        {"4-byte character starting after the cut", F::sfUserLevel, S::slNotice, "WS01", kFeb5,
         Repeat(999, 'x') + kGrinning, kHead + Repeat(999, 'x')},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares complete strings, so a missing or extra byte at the end fails as surely as a
        // wrong one.
        EXPECT_EQ(SendAndReceive(c.facility, c.severity, c.host, c.stamp, c.message), c.expected);
    }
}

TEST_F(Wire, DayIsSpacePaddedBelowTenAndMonthsAreEnglishAbbreviations) {
    for (int day = 1; day <= 31; ++day) {
        char expected[64];
        // "%2d" pads with a space, so day 5 gives "Jan  5" and day 12 gives "Jan 12". A zero in
        // front would fail for the first nine days.
        std::snprintf(expected, sizeof expected, "<13>Jan %2d 08:00:00 WS01 d", day);
        EXPECT_EQ(SendAndReceive(F::sfUserLevel, S::slNotice, "WS01", {2026, 1, day, 8, 0, 0, 0}, "d"), expected);
    }
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Day 28 exists in every month, so all twelve stamps are real dates. The array starts at 0,
    // hence month - 1.
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(SendAndReceive(F::sfUserLevel, S::slNotice, "WS01", {2026, month, 28, 8, 0, 0, 0}, "m"),
                  std::string("<13>") + months[month - 1] + " 28 08:00:00 WS01 m");
}

TEST_F(Wire, SendTextSendsOneDatagramWithTheFacilityAndSeverityGiven) {
    // SendText is given no host name, so the system's own must appear in the datagram.
    const std::string host = testing::SystemHostName();
    // An empty text still sends a datagram, which ends with the space after the host name.
    sender.SendText("", F::sfKernel, S::slEmergency);
    sender.SendText("last", F::sfLocalUseSeven, S::slDebug);
    auto first = receiver.Receive();
    auto second = receiver.Receive();
    // Stops here if either is missing, because the lines below read through both.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->bytes, "<0>Jul  1 12:00:00 " + host + " ");
    EXPECT_EQ(second->bytes, "<191>Jul  1 12:00:00 " + host + " last");
    // Both datagrams have been taken, so anything more would be a duplicate. The wait is short
    // because a passing test spends all of it.
    EXPECT_FALSE(receiver.Receive(std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace pulsegram
