#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "receive/receive_process.h"
#include "send/send_process.h"
#include "support/child_process.h"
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

// The receiver's run, ended with Ctrl-C once the sender has ended: foreign senders send no
// count to expect.
ReceiveResult EndAfter(ReceiveProcess& receiver, const std::vector<std::string>& sender,
                       const std::vector<std::string>& environment = {}) {
    ChildProcess child(sender, environment);
    EXPECT_EQ(child.Finish(60s), 0) << sender.front();
    std::this_thread::sleep_for(300ms);
    receiver.Signal(SIGINT);
    return receiver.Wait(30s);
}

// Python's logging.handlers.SysLogHandler writes "<PRI>text\0" and no header: RFC 3164 content
// with its priority, and a tag when its format starts with one; the NUL is no part of the text.
TEST(ForeignSenders, PythonsSysLogHandlerIsRfc3164WithoutItsNul) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--output-format", "json", "--idle-timeout", "60"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    const std::string script =
        "import logging, logging.handlers\n"
        "handler = logging.handlers.SysLogHandler(address=('127.0.0.1', " +
        std::to_string(port) +
        "))\n"
        "log = logging.getLogger('t')\n"
        "log.addHandler(handler)\n"
        "log.warning('disk full')\n"
        "handler.setFormatter(logging.Formatter('backup: %(message)s'))\n"
        "log.error('disk full')\n";
    const ReceiveResult result = EndAfter(receiver, {"python3", "-c", script});
    EXPECT_NE(
        result.out.find("{\"format\":\"rfc3164\",\"facility\":1,\"facility_name\":\"user\",\"severity\":4,"
                        "\"severity_name\":\"warning\",\"host\":\"\",\"app_name\":\"\",\"procid\":\"\",\"msgid\":\"\","
                        "\"sd\":{},\"msg\":\"disk full\",\"peer\""),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\"severity\":3,\"severity_name\":\"err\",\"host\":\"\",\"app_name\":\"backup\","
                              "\"procid\":\"\",\"msgid\":\"\",\"sd\":{},\"msg\":\"disk full\",\"peer\""),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("received 2  no numbered messages  unparsed 0"), std::string::npos) << result.err;
}

// util-linux's logger runs as a new process, with a new PID, for every message: with first words
// asked for, a loop of it is one stream of its host and tag, not one a call.
TEST(ForeignSenders, LoggerInALoopIsOneStream) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver(
        {"-p", std::to_string(port), "--first-word", "--json", "--expect", "5", "--idle-timeout", "60"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    for (int number = 1; number <= 5; ++number) {
        ChildProcess logger({"logger", "-d", "-n", "127.0.0.1", "-P", std::to_string(port), "-i", "-t", "loop",
                             std::to_string(number) + " from a shell loop"});
        ASSERT_EQ(logger.Finish(10s), 0);
    }
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), 5u) << result.out;
    EXPECT_EQ(StreamsNamed(result.out, ""), 1u) << result.out;
}

// syslog-ng's loggen in its default layout (an RFC 3339 stamp without an offset, "seq:" counted
// from 0) is parsed whole and its numbers counted, one stream per thread of its run.
TEST(ForeignSenders, LoggensDefaultLayoutIsParsedAndCounted) {
    const std::string folder = PULSEGRAM_LOGGEN_DIR;
    if (std::system((std::string(PULSEGRAM_FETCH_LOGGEN) + " " + folder).c_str()) != 0)
        GTEST_SKIP() << "syslog-ng-core could not be fetched and unpacked";
    const std::string usr = folder + "/usr";
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--json", "--idle-timeout", "60"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    const ReceiveResult result =
        EndAfter(receiver,
                 {usr + "/bin/loggen", "-i", "-S", "--active-connections", "2", "-I", "1", "-r", "200", "127.0.0.1",
                  std::to_string(port)},
                 {"SYSLOGNG_PREFIX=" + usr,
                  "LD_LIBRARY_PATH=" + usr + "/lib/x86_64-linux-gnu:" + usr + "/lib/syslog-ng:" + usr + "/lib"});
    const std::uint64_t received = JsonField(result.out, "received");
    EXPECT_GT(received, 0u) << result.out;
    EXPECT_EQ(JsonField(result.out, "unparsed"), 0u) << result.out;
    EXPECT_EQ(JsonField(result.out, "unnumbered"), 0u);
    EXPECT_EQ(JsonField(result.out, "unique"), received);
    EXPECT_EQ(JsonField(result.out, "missing"), 0u);
    EXPECT_EQ(StreamsNamed(result.out, ""), 2u) << result.out;
    EXPECT_NE(result.out.find("thread: 0001, runid: "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace pulsegram::testing
