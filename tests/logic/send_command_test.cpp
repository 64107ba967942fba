/*
 * Drives SendCurrentMessage from the typed fields to its outcome, over real UDP sockets on
 * loopback addresses. The tests pass it the fields, the sender and a clock for the row, then
 * compare the row, the status text and the datagram that reached the receiver. One sender lasts
 * through a test, so its host, port and active state carry over from one send to the next.
 */
#include "logic/send_command.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>

#include "support/udp_receiver.h"

namespace pulsegram {
namespace {

using testing::FixedClock;
using testing::UdpReceiver;

// The window's sender: broadcast enabled, active. Records are stamped 15 June 2026, 10:20:30 and
// rows are made a second later, so the caption shows the clock of the command, not the record's.
class SendCommand : public ::testing::Test {
protected:
    static constexpr DateTime kSendTime{2026, 6, 15, 10, 20, 30, 0};
    static constexpr DateTime kRowTime{2026, 6, 15, 10, 20, 31, 0};
    const std::string host = testing::SystemHostName();
    UdpReceiver receiver;
    TIdSysLog sender{FixedClock(kSendTime)};

    void SetUp() override {
        // The locale belongs to the whole process, so it is set for each test and does not depend
        // on what ran before.
        std::setlocale(LC_ALL, "C");
        sender.SetBroadcastEnabled(true);
        sender.SetActive(true);
    }

    MessageFields Fields(const std::string& port, const std::string& message = "hello") const {
        return {"127.0.0.1", port, "Syslogd", "Debug", message};
    }

    SendOutcome Send(const MessageFields& fields, const DateTime& rowTime = kRowTime) {
        return SendCurrentMessage(fields, sender, FixedClock(rowTime));
    }

    // A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
    static void ExpectRow(const SendOutcome& outcome, const char* caption, const MessageFields& fields) {
        ASSERT_TRUE(outcome.row) << outcome.statusText;
        // A row has no port and puts the message third, while MessageFields has it last.
        const LogRow expected{{caption, fields.destination, fields.message, fields.facility, fields.severity}};
        EXPECT_EQ(outcome.row->texts, expected.texts);
        EXPECT_EQ(outcome.statusText, "SysLog message sent.");
    }
};

TEST_F(SendCommand, SuccessGivesTheRowTheStatusAndTheDatagram) {
    const MessageFields fields = Fields(receiver.PortText());
    const SendOutcome outcome = Send(fields);
    ExpectRow(outcome, "06/15/26 10:20:31", fields);
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    // The number in front is facility * 8 + severity: Syslogd and Debug give 5 * 8 + 7 = 47.
    EXPECT_EQ(datagram->bytes, "<47>Jun 15 10:20:30 " + host + " hello");
}

TEST_F(SendCommand, FieldsAreSentAndShownAsTyped) {
    UdpReceiver broadcast("127.255.255.255");
    const std::string longMessage(1100, 'm');
    char hexPort[8];
    // A port may be typed in hexadecimal after a dollar sign: 514 would be "$202".
    std::snprintf(hexPort, sizeof hexPort, "$%X", receiver.Port());
    // Names without a match are sent under the fallback codes but shown as typed: "syslogd" and ""
    // give 0 * 8 + 7 = 7. The long message goes out as 23 * 8 + 7 = 191 and is cut so that the
    // whole datagram, header included, has 1024 bytes; its row keeps all 1100 characters.
    const struct {
        MessageFields fields;
        std::string datagram;
    } cases[] = {
        {{"127.0.0.1", " " + receiver.PortText(), "syslogd", "", "line one\nline two"},
         "<7>Jun 15 10:20:30 " + host + " line one\nline two"},
        {{"LocalHost", hexPort, "Kernel", "Emergency", ""}, "<0>Jun 15 10:20:30 " + host + " "},
        {{"127.0.0.1", receiver.PortText(), "Local Use Seven", "Debug", longMessage},
         ("<191>Jun 15 10:20:30 " + host + " " + longMessage).substr(0, 1024)},
        {{"127.255.255.255", broadcast.PortText(), "Local Use Zero", "Informational", "to all"},
         "<134>Jun 15 10:20:30 " + host + " to all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.destination + " " + c.fields.port);
        ExpectRow(Send(c.fields), "06/15/26 10:20:31", c.fields);
        UdpReceiver& target = c.fields.destination == "127.255.255.255" ? broadcast : receiver;
        const auto datagram = target.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes, c.datagram);
    }
}

TEST_F(SendCommand, RowMadeAtMidnightShowsTheDateAlone) {
    const MessageFields fields = Fields(receiver.PortText());
    // Only the row's clock stands at midnight; the sender's still says 10:20:30.
    ExpectRow(Send(fields, {2026, 6, 16, 0, 0, 0, 0}), "06/16/26", fields);
}

TEST_F(SendCommand, FailureGivesTheErrorTextNoRowAndNoDatagram) {
    // A blank after the number is an error, though one before it is accepted above. Text that is
    // no integer and an integer outside the port range give different messages.
    const struct {
        MessageFields fields;
        std::string status;
    } cases[] = {
        {Fields("abc"), "Sending SysLog Error : 'abc' is not a valid integer value"},
        {Fields(""), "Sending SysLog Error : '' is not a valid integer value"},
        {Fields("514 "), "Sending SysLog Error : '514 ' is not a valid integer value"},
        {Fields("65536"), "Sending SysLog Error : Range check error"},
        {Fields("-1"), "Sending SysLog Error : Range check error"},
        // Port 0 is no error of the window's own: the system refuses it.
        {Fields("0"), "Sending SysLog Error : Socket Error # 10022\r\nInvalid argument."},
        {{"no-such-host.invalid", receiver.PortText(), "Syslogd", "Debug", "x"},
         "Sending SysLog Error : Socket Error # 11001\r\nHost not found."},
    };
    for (const auto& c : cases) {
        const SendOutcome outcome = Send(c.fields);
        EXPECT_FALSE(outcome.row) << c.fields.port;
        EXPECT_EQ(outcome.statusText, c.status);
    }
    // The sender must still work after the failures. A datagram that one of them had sent to this
    // receiver would be waiting ahead of the marker.
    ExpectRow(Send(Fields(receiver.PortText(), "marker")), "06/15/26 10:20:31", Fields(receiver.PortText(), "marker"));
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_TRUE(datagram->bytes.ends_with(" marker")) << "a failed send left " << datagram->bytes;
}

TEST_F(SendCommand, FailureAtThePortLeavesTheNewHostAndTheOldPort) {
    // This first send gives the sender a known port. The second stores its host before it fails on
    // "abc", so the port stays as it was.
    ASSERT_TRUE(Send(Fields(receiver.PortText())).row);
    const SendOutcome outcome = Send({"localhost", "abc", "Syslogd", "Debug", "x"});
    EXPECT_FALSE(outcome.row);
    EXPECT_EQ(sender.Host(), "localhost");
    EXPECT_EQ(sender.Port(), receiver.Port());
}

// The sender is activated before the fields are read, so even a send that then fails on its
// port text leaves it active.
TEST_F(SendCommand, InactiveSenderIsActivated) {
    const struct {
        std::string port;
        bool sent;
    } cases[] = {{receiver.PortText(), true}, {"abc", false}};
    for (const auto& c : cases) {
        // Needed in each round, because the round before leaves the sender active.
        sender.SetActive(false);
        const SendOutcome outcome = Send(Fields(c.port));
        EXPECT_EQ(outcome.row.has_value(), c.sent) << c.port;
        EXPECT_TRUE(sender.Active()) << c.port;
    }
}

// The row's clock takes the datagram off the receiver. Read before the send, which runs on this
// same thread, it would wait in vain.
TEST_F(SendCommand, RowTimeIsTakenAfterTheSendReturned) {
    std::optional<testing::Datagram> arrivedBeforeTheRowTime;
    const MessageFields fields = Fields(receiver.PortText());
    const SendOutcome outcome = SendCurrentMessage(fields, sender, [&] {
        // The datagram can be received only once, so it is kept here and its bytes are checked
        // after the command returns.
        arrivedBeforeTheRowTime = receiver.Receive();
        return kRowTime;
    });
    ExpectRow(outcome, "06/15/26 10:20:31", fields);
    ASSERT_TRUE(arrivedBeforeTheRowTime) << "the row's time was taken before the datagram left";
    EXPECT_EQ(arrivedBeforeTheRowTime->bytes, "<47>Jun 15 10:20:30 " + host + " hello");
}

}  // namespace
}  // namespace pulsegram
