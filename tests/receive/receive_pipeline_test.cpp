#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "receive/receive_process.h"
#include "send/send_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

namespace pulsegram::testing {
namespace {

using namespace std::chrono_literals;

// How many streams of the --json summary have a key that starts with prefix.
std::size_t StreamsNamed(const std::string& json, const std::string& prefix) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = json.find("{\"key\":\"" + prefix, at)) != std::string::npos; ++at) ++found;
    return found;
}

struct RelayCase {
    const char* forwardTemplate;
    const char* format;
    // RFC 3164 without a tag: the relay takes the number for one.
    bool tagged = true;
};

class RsyslogRelay : public ::testing::TestWithParam<RelayCase> {};

// pulsegram-send on three connections, run twice, through an rsyslogd relay in each of its
// forwarding layouts into pulsegram-receive: every run's every connection is a stream of its own,
// each message counted once, and latency measured from the mark whatever the relay made of the
// header.
TEST_P(RsyslogRelay, EveryRunAndConnectionIsAStreamOfItsOwnCountedExactly) {
    const std::string rsyslogd = FindRsyslogd();
    if (rsyslogd.empty()) GTEST_SKIP() << "rsyslogd is not installed";
    constexpr int kConnections = 3;
    constexpr int kMessages = 1000;
    const std::uint16_t relayPort = FreeTcpPort();
    const std::uint16_t receiverPort = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(receiverPort), "--json", "--idle-timeout", "3"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    StreamPeerInput input;
    input.forwardTcpPort = receiverPort;
    input.forwardTemplate = GetParam().forwardTemplate;
    RsyslogPeer relay(rsyslogd, relayPort, input);
    ASSERT_TRUE(relay.WaitUntilListening()) << relay.Diagnostics();

    std::vector<std::string> arguments = {"-t",
                                          "tcp",
                                          "-p",
                                          std::to_string(relayPort),
                                          "--connections",
                                          std::to_string(kConnections),
                                          "-n",
                                          std::to_string(kMessages),
                                          "--format",
                                          GetParam().format,
                                          "--hostname",
                                          "origin",
                                          "--sequence",
                                          "relay test"};
    if (GetParam().tagged) arguments.insert(arguments.end() - 1, {"--app-name", "pipeline"});
    for (int run = 0; run < 2; ++run) {
        const SendResult sent = RunSend(arguments);
        ASSERT_EQ(sent.status, 0) << sent.err;
    }
    const ReceiveResult result = receiver.Wait(60s);

    constexpr std::uint64_t kAll = 2 * kConnections * kMessages;
    EXPECT_EQ(result.status, 0) << result.err << result.out << relay.Diagnostics();
    EXPECT_EQ(JsonField(result.out, "received"), kAll) << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), kAll);
    EXPECT_EQ(JsonField(result.out, "missing"), 0u);
    EXPECT_EQ(JsonField(result.out, "duplicates"), 0u);
    EXPECT_EQ(JsonField(result.out, "unnumbered"), 0u);
    EXPECT_EQ(StreamsNamed(result.out, "pg:"), 2u * kConnections) << result.out;
    EXPECT_EQ(JsonField(result.out, "samples"), kAll) << "latency from every mark";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RsyslogRelay,
                         ::testing::Values(RelayCase{"RSYSLOG_ForwardFormat", "rfc3164"},
                                           RelayCase{"RSYSLOG_TraditionalForwardFormat", "rfc3164"},
                                           RelayCase{"RSYSLOG_SyslogProtocol23Format", "rfc3164"},
                                           RelayCase{"RSYSLOG_ForwardFormat", "rfc5424"},
                                           RelayCase{"RSYSLOG_TraditionalForwardFormat", "rfc5424"},
                                           RelayCase{"RSYSLOG_SyslogProtocol23Format", "rfc5424"},
                                           RelayCase{"RSYSLOG_ForwardFormat", "rfc3164", false},
                                           RelayCase{"RSYSLOG_TraditionalForwardFormat", "rfc3164", false},
                                           RelayCase{"RSYSLOG_SyslogProtocol23Format", "rfc3164", false}));

}  // namespace
}  // namespace pulsegram::testing
