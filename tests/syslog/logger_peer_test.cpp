/*
 * Runs the system's logger program as a child, takes its one message from a loopback connection
 * and follows the bytes through the deframer and the parser to the record's fields and its
 * sequence number. The deframer is not told the framing; it has to find it from the bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/stream_receiver.h"
#include "support/udp_receiver.h"
#include "syslog/framing/stream_deframer.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/verify/sequence_number.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;

// util-linux's logger as a peer: what it sends over TCP, in both layouts and both framings, comes
// off the connection whole and reads back as the fields and the number it was given.
TEST(ReceivingSide, ReadsWhatLoggerSendsOverTcp) {
    const struct {
        const char* address;
        std::vector<std::string> options;
        Framing framing;
        SyslogFormat format;
    } cases[] = {
        {"127.0.0.1", {"--rfc5424", "--octet-count", "--msgid", "ID7"}, Framing::OctetCounting, SyslogFormat::Rfc5424},
        {"::1", {"--rfc5424", "--msgid", "ID7"}, Framing::NonTransparent, SyslogFormat::Rfc5424},
        {"127.0.0.1", {"--rfc3164"}, Framing::NonTransparent, SyslogFormat::Rfc3164},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.options[0]);
        // Made before logger starts, because its port goes into the arguments and must already
        // accept connections.
        testing::OneConnectionListener listener(c.address);
        std::vector<std::string> arguments = {
            "logger", "--tcp",   "-n", c.address,       "-P", std::to_string(listener.Port()), "-t",
            "app",    "--id=42", "-p", "local3.warning"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Structured data exists only in the RFC 5424 layout. The parameter reaches logger as
        // k="v\"q", with the inner quote escaped, and must be read back without the backslash.
        if (c.format == SyslogFormat::Rfc5424)
            arguments.insert(arguments.end(), {"--sd-id", "test@32473", "--sd-param", "k=\"v\\\"q\""});
        arguments.push_back("7 hello");
        testing::ChildProcess logger(arguments);

        StreamDeframer deframer;
        std::vector<std::string_view> views;
        std::vector<std::string> messages;
        // Feed may find several messages or none in one read. The views own no bytes, so each is
        // copied into a string before the next read.
        EXPECT_TRUE(listener.Read(10s, [&](std::string_view read) {
            views.clear();
            deframer.Feed(read, views);
            messages.insert(messages.end(), views.begin(), views.end());
        }));
        EXPECT_EQ(logger.Finish(5s), 0);
        EXPECT_EQ(deframer.DetectedFraming(), c.framing);
        // Asserted, not merely expected, because messages[0] is used below.
        ASSERT_EQ(messages.size(), 1u);

        const SyslogRecord record = ParseSyslog(messages[0]);
        SCOPED_TRACE(messages[0]);
        EXPECT_EQ(record.format, c.format);
        // local3.warning travels as priority 19 * 8 + 4 = 156 and is split again by the parser.
        EXPECT_EQ(record.facility, TIdSyslogFacility::sfLocalUseThree);
        EXPECT_EQ(record.severity, TIdSyslogSeverity::slWarning);
        // logger sends the name up to its first dot. For a name without one, find gives npos and
        // substr keeps it whole.
        EXPECT_EQ(record.hostname, testing::SystemHostName().substr(0, testing::SystemHostName().find('.')));
        EXPECT_EQ(record.appName, "app");
        EXPECT_EQ(record.procId, "42");
        EXPECT_EQ(record.msg, "7 hello");
        // A bare first word is a number only when the receiver is asked to read one.
        EXPECT_FALSE(ReadSequenceNumber(record));
        ASSERT_TRUE(ReadSequenceNumber(record, true));
        EXPECT_EQ(ReadSequenceNumber(record, true)->number, 7u);
        ASSERT_TRUE(record.timeStamp);
        if (c.format == SyslogFormat::Rfc5424) {
            EXPECT_EQ(record.msgId, "ID7");
            // logger puts a timeQuality element of its own before the one given on the command
            // line.
            ASSERT_EQ(record.structuredData.size(), 2u);
            EXPECT_EQ(record.structuredData[0].id, "timeQuality");
            EXPECT_EQ(record.structuredData[1].id, "test@32473");
            ASSERT_EQ(record.structuredData[1].params.size(), 1u);
            EXPECT_EQ(record.structuredData[1].params[0].value, "v\"q");
            // Stamped a moment ago by this machine's clock.
            const std::optional<std::int64_t> stamped = UtcMicroseconds(*record.timeStamp);
            ASSERT_TRUE(stamped);
            const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
            // The clock is read after the message arrived, so the stamp cannot be later. The
            // window is 60 seconds in microseconds, narrow enough to expose a UTC offset applied
            // wrongly.
            EXPECT_LE(*stamped, now);
            EXPECT_GT(*stamped, now - 60000000);
        }
    }
}

}  // namespace
}  // namespace pulsegram
