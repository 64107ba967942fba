// rsyslog's imtcp as the receiving peer: it must parse both framings, TLS, and every field of
// the RFC 5424 layout as the library writes them.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"
#include "support/udp_receiver.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/net/tls_context.h"
#include "syslog/transport/stream_transport.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {
namespace {

using testing::RsyslogPeer;
using testing::Split;
using testing::StreamPeerInput;

// The last two values are microseconds and the UTC offset in minutes: 123456 and 60 must come back
// as .123456+01:00 in kReported, so change both constants together.
constexpr PreciseDateTime kStamp{2026, 12, 14, 9, 3, 7, 123456, 60};
constexpr const char* kReported = "2026-12-14T09:03:07.123456+01:00";

// Message number index, with fields that differ from message to message.
Rfc5424Message Numbered(std::size_t index) {
    Rfc5424Message message;
    // 24 is a multiple of 8, so the pair repeats every 24 messages: index 150 gives facility 6 and
    // severity 6, index 299 gives 11 and 3.
    message.SetFacility(static_cast<TIdSyslogFacility>(index % 24));
    message.SetSeverity(static_cast<TIdSyslogSeverity>(index % 8));
    message.SetTimeStamp(kStamp);
    message.SetHostname("ws01.example.com");
    message.SetAppName("pulsegram");
    message.SetProcId(std::to_string(index));
    message.SetMsgId("ID" + std::to_string(index % 5));
    // Every third message has no structured data. The others have two elements, the first with a
    // value holding the three characters RFC 5424 wants escaped: quote, closing bracket and
    // backslash.
    message.SetStructuredData(index % 3 == 0
                                  ? "-"
                                  : "[test@32473 seq=\"" + std::to_string(index) +
                                        "\" escaped=\"a \\\"quote\\\" \\] and \\\\\"][meta language=\"en\"]");
    message.SetBom(index % 2 == 0);
    message.SetMsg("message " + std::to_string(index) + " caf\xC3\xA9 100% done");
    return message;
}

std::vector<std::string> Packets(std::size_t first, std::size_t count) {
    std::vector<std::string> packets;
    for (std::size_t i = first; i < first + count; ++i) packets.push_back(Numbered(i).BuildPacket());
    return packets;
}

// The views point into packets and own nothing, so the vector must outlive them and stay unchanged
// while they are in use.
std::vector<std::string_view> Views(const std::vector<std::string>& packets) {
    return {packets.begin(), packets.end()};
}

class StreamPeer : public ::testing::Test {
protected:
    // Sets port and peer, so a test calls it before building transport settings from port and
    // before checking lines, which reads through peer.
    void StartPeer(const StreamPeerInput& input) {
        const std::string program = testing::FindRsyslogd();
        ASSERT_FALSE(program.empty()) << "rsyslogd not found (Debian package rsyslog)";
        port = testing::FreeTcpPort();
        peer = std::make_unique<RsyslogPeer>(program, port, input);
        ASSERT_TRUE(peer->WaitUntilListening()) << peer->Diagnostics();
    }

    // Every line parsed back into the fields of the message it came from (found by its PROCID).
    void ExpectFieldsOfNumberedMessages(std::size_t count) {
        const std::vector<std::string> lines = peer->WaitForLines(count);
        ASSERT_EQ(lines.size(), count) << peer->Diagnostics();
        // With exactly count lines asserted above, count distinct indexes mean that no message
        // came twice: 300 lines with one repeated would leave at most 299 keys.
        std::map<std::size_t, int> seen;
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            const std::vector<std::string> fields = Split(line, '|');
            // The element accesses below rely on this. The line is cut at '|', so no field sent
            // may contain one.
            ASSERT_EQ(fields.size(), 9u);
            const std::size_t index = std::stoul(fields[5]);
            ++seen[index];
            const Rfc5424Message sent = Numbered(index);
            EXPECT_EQ(fields[0], std::to_string(index % 24));
            EXPECT_EQ(fields[1], std::to_string(index % 8));
            EXPECT_EQ(fields[2], "ws01.example.com");
            EXPECT_EQ(fields[3], kReported);
            EXPECT_EQ(fields[4], "pulsegram");
            EXPECT_EQ(fields[6], sent.MsgId());
            EXPECT_EQ(fields[7], index % 3 == 0 ? "-" : sent.StructuredData());
            // Even indexes were sent with a byte order mark, and the peer is expected to leave its
            // three UTF-8 bytes in front of the text.
            EXPECT_EQ(fields[8], (sent.Bom() ? "\xEF\xBB\xBF" : "") + sent.Msg());
        }
        EXPECT_EQ(seen.size(), count);  // each message once
    }

    std::uint16_t port = 0;
    std::unique_ptr<RsyslogPeer> peer;
};

TEST_F(StreamPeer, ImtcpParsesRfc5424InBothFramings) {
    StartPeer({});
    StreamTransport lineFeed({"127.0.0.1", port, Framing::NonTransparent});
    StreamTransport octetCounted({"127.0.0.1", port, Framing::OctetCounting});
    // The ranges 0 to 149 and 150 to 299 don't overlap, so each PROCID is unique across both
    // connections and the lines can be checked together in whatever order they were written.
    const std::vector<std::string> first = Packets(0, 150);
    const std::vector<std::string> second = Packets(150, 150);
    EXPECT_EQ(lineFeed.SendBatch(Views(first)).completed, first.size());
    EXPECT_EQ(octetCounted.SendBatch(Views(second)).completed, second.size());
    for (StreamTransport* transport : {&lineFeed, &octetCounted})
        EXPECT_EQ(transport->Finish(SteadyClock::now() + std::chrono::seconds(5)).unconfirmed, 0u);
    ExpectFieldsOfNumberedMessages(300);
}

TEST_F(StreamPeer, ImtcpTakesRfc3164RecordsFromTheSenderOnAStream) {
    StartPeer({});
    // An RFC 3164 stamp has no year, so the check below skips the first four characters of the
    // reported time and compares the part from the month to the seconds.
    const int year = CurrentLocalDateTime().year;
    TIdSysLog sender(std::make_unique<StreamTransport>(StreamSettings("127.0.0.1", port, Framing::OctetCounting)),
                     [year] { return DateTime{year, 2, 5, 9, 3, 7, 0}; });
    EXPECT_FALSE(sender.BroadcastEnabled());
    for (int i = 0; i < 20; ++i)
        sender.SendText("app[" + std::to_string(i) + "]: record " + std::to_string(i), TIdSyslogFacility::sfLocalUseOne,
                        TIdSyslogSeverity::slWarning);
    const std::vector<std::string> lines = peer->WaitForLines(20);
    ASSERT_EQ(lines.size(), 20u) << peer->Diagnostics();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> fields = Split(lines[i], '|');
        ASSERT_EQ(fields.size(), 9u);
        // Facility 17 and severity 4 travel as one priority, 17 * 8 + 4 = 140, which the peer
        // splits again.
        EXPECT_EQ(fields[0], "17");
        EXPECT_EQ(fields[1], "4");
        EXPECT_EQ(fields[2], testing::SystemHostName());
        EXPECT_EQ(fields[3].substr(4, 15), "-02-05T09:03:07");
        // The tag is split out of the text: "app[3]: record 3" gives app, 3 and " record 3", with
        // the space after the colon kept.
        EXPECT_EQ(fields[4], "app");
        EXPECT_EQ(fields[5], std::to_string(i));
        EXPECT_EQ(fields[8], " record " + std::to_string(i));
    }
}

TEST_F(StreamPeer, ImtcpOverTlsParsesRfc5424) {
    const testing::TestCertificates certificates;
    const testing::TlsServerFiles server = certificates.Server();
    StartPeer({true, certificates.CaFile(), server.certificateFile, server.keyFile});
    TlsSettings trusting;
    trusting.caFile = certificates.CaFile();
    StreamSettings settings("127.0.0.1", port, Framing::OctetCounting);
    settings.tls = std::make_shared<const TlsClientContext>(trusting);
    StreamTransport transport(settings);
    const std::vector<std::string> packets = Packets(0, 300);
    const std::vector<std::string_view> views = Views(packets);
    // Three batches go over one transport, starting at 0, 100 and 200. The total must stay a
    // multiple of 100, since subspan may not reach past the end and each batch is expected to
    // complete 100.
    for (std::size_t start = 0; start < views.size(); start += 100)
        EXPECT_EQ(transport.SendBatch(std::span(views).subspan(start, 100)).completed, 100u);
    EXPECT_EQ(transport.Finish(SteadyClock::now() + std::chrono::seconds(5)).unconfirmed, 0u);
    ExpectFieldsOfNumberedMessages(300);
}

}  // namespace
}  // namespace pulsegram
