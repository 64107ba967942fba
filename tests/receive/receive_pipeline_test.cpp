#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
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

constexpr int kConnections = 3;
constexpr int kMessages = 1000;

// pulsegram-send's arguments for kConnections connections of kMessages numbered messages each to
// a relay's port, with more before the text.
std::vector<std::string> NumberedThroughRelay(std::uint16_t relayPort, const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"-t",
                                          "tcp",
                                          "-p",
                                          std::to_string(relayPort),
                                          "--connections",
                                          std::to_string(kConnections),
                                          "-n",
                                          std::to_string(kMessages),
                                          "--hostname",
                                          "origin",
                                          "--sequence"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("relay test");
    return arguments;
}

// The same sender run twice, then the receiver's run: each run's each connection a stream of its
// own, every message counted once, latency from every mark.
void ExpectTwoRunsCountedApart(const std::vector<std::string>& sender, ReceiveProcess& receiver,
                               const std::string& diagnostics = "") {
    for (int run = 0; run < 2; ++run) {
        const SendResult sent = RunSend(sender);
        ASSERT_EQ(sent.status, 0) << sent.err;
    }
    const ReceiveResult result = receiver.Wait(60s);
    constexpr std::uint64_t kAll = 2 * kConnections * kMessages;
    EXPECT_EQ(result.status, 0) << result.err << result.out << diagnostics;
    EXPECT_EQ(JsonField(result.out, "received"), kAll) << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), kAll);
    EXPECT_EQ(JsonField(result.out, "missing"), 0u);
    EXPECT_EQ(JsonField(result.out, "duplicates"), 0u);
    EXPECT_EQ(JsonField(result.out, "unparsed"), 0u);
    EXPECT_EQ(JsonField(result.out, "unnumbered"), 0u);
    EXPECT_EQ(StreamsNamed(result.out, "pg:"), 2u * kConnections) << result.out;
    EXPECT_EQ(JsonField(result.out, "samples"), kAll) << "latency from every mark";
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
    const std::uint16_t relayPort = FreeTcpPort();
    const std::uint16_t receiverPort = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(receiverPort), "--json", "--idle-timeout", "3"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    StreamPeerInput input;
    input.forwardTcpPort = receiverPort;
    input.forwardTemplate = GetParam().forwardTemplate;
    RsyslogPeer relay(rsyslogd, relayPort, input);
    ASSERT_TRUE(relay.WaitUntilListening()) << relay.Diagnostics();
    std::vector<std::string> more = {"--format", GetParam().format};
    if (GetParam().tagged) more.insert(more.end(), {"--app-name", "pipeline"});
    ExpectTwoRunsCountedApart(NumberedThroughRelay(relayPort, more), receiver, relay.Diagnostics());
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

// The mark inside a format's body, where a template puts it, counted through rsyslog as the mark
// before the text is: every message once, or the one a lossy hop dropped found missing.
TEST(ReceivePipeline, MarksInsideJsonAndCefBodiesAreCountedThroughRsyslogAndADropIsFound) {
    const std::string rsyslogd = FindRsyslogd();
    if (rsyslogd.empty()) GTEST_SKIP() << "rsyslogd is not installed";
    const struct {
        std::vector<std::string> body;
        const char* forwardTemplate;
        bool drop;
    } cases[] = {
        {{"--preset", "json"}, "RSYSLOG_ForwardFormat", false},
        {{"--preset", "json"}, "RSYSLOG_SyslogProtocol23Format", true},
        {{"--template",
          "CEF:0|Velmora|Edge|1.0|100|allowed|3|src=${ipv4:127.0.0.0/8} suser=${word:users}"
          "${if-sequence: cs6Label=pgmark cs6=${mark}}"},
         "RSYSLOG_ForwardFormat",
         true},
        {{"--template",
          "CEF:0|Velmora|Edge|1.0|100|allowed|3|src=${ipv4:127.0.0.0/8} suser=${word:users}"
          "${if-sequence: cs6Label=pgmark cs6=${mark}}"},
         "RSYSLOG_TraditionalForwardFormat",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.back() + " " + c.forwardTemplate + (c.drop ? ", one dropped" : ""));
        const std::uint16_t relayPort = FreeTcpPort();
        const std::uint16_t receiverPort = FreeTcpPort();
        ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(receiverPort), "--expect", std::to_string(kMessages),
                                 "--json", "--idle-timeout", "3"});
        ASSERT_TRUE(receiver.WaitUntilListening()) << receiver.Wait(1s).err;
        StreamPeerInput input;
        input.forwardTcpPort = receiverPort;
        input.forwardTemplate = c.forwardTemplate;
        // Message 500 of the run's first connection, by its mark's stream and number.
        if (c.drop) input.dropContaining = ":1:500:";
        RsyslogPeer relay(rsyslogd, relayPort, input);
        ASSERT_TRUE(relay.WaitUntilListening()) << relay.Diagnostics();
        std::vector<std::string> sender = {"-t",
                                           "tcp",
                                           "-p",
                                           std::to_string(relayPort),
                                           "-n",
                                           std::to_string(kMessages),
                                           "--sequence",
                                           "--hostname",
                                           "fw-${int:001..500}"};
        sender.insert(sender.end(), c.body.begin(), c.body.end());
        const SendResult sent = RunSend(sender);
        ASSERT_EQ(sent.status, 0) << sent.err;
        const ReceiveResult result = receiver.Wait(60s);
        EXPECT_EQ(result.status, c.drop ? 1 : 0) << result.err << relay.Diagnostics();
        EXPECT_EQ(JsonField(result.out, "unique"), kMessages - (c.drop ? 1u : 0u)) << result.out;
        EXPECT_EQ(JsonField(result.out, "missing"), c.drop ? 1u : 0u);
        EXPECT_EQ(JsonField(result.out, "duplicates"), 0u);
        EXPECT_EQ(JsonField(result.out, "unnumbered"), 0u);
        if (c.drop) {
            EXPECT_NE(result.out.find("\"missing_ranges\":[[500,500,\"pg:"), std::string::npos) << result.out;
        }
        EXPECT_EQ(StreamsNamed(result.out, "pg:"), 1u) << result.out;
    }
}

// syslog-ng and loggen, unpacked beside the build (bench/fetch_loggen.sh); empty when they
// cannot be fetched.
std::string UnpackedSyslogNg() {
    const std::string folder = PULSEGRAM_LOGGEN_DIR;
    if (std::system((std::string(PULSEGRAM_FETCH_LOGGEN) + " " + folder).c_str()) != 0) return "";
    return folder + "/usr";
}

std::vector<std::string> SyslogNgEnvironment(const std::string& usr) {
    return {"SYSLOGNG_PREFIX=" + usr,
            "LD_LIBRARY_PATH=" + usr + "/lib/x86_64-linux-gnu:" + usr + "/lib/syslog-ng:" + usr + "/lib"};
}

bool CanConnect(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return connected;
}

// A syslog-ng of its own in the foreground that takes messages over TCP on 127.0.0.1 (RFC 3164
// by network(), or RFC 5424 octet-counted by syslog()) and forwards them to another port in
// the same layout, host and time stamp kept.
class SyslogNgRelay {
public:
    SyslogNgRelay(const std::string& usr, std::uint16_t port, std::uint16_t forwardPort, bool rfc5424) : port_(port) {
        char folder[] = "/tmp/pulsegram-syslog-ng-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        const char* driver = rfc5424 ? "syslog" : "network";
        std::ofstream(folder_ / "relay.conf")
            << "@version: 3.38\n"
            << "options { keep-hostname(yes); keep-timestamp(yes); log-fifo-size(100000); };\n"
            << "source s { " << driver << "(ip(\"127.0.0.1\") port(" << port
            << ") transport(\"tcp\") max-connections(100) log-iw-size(100000)); };\n"
            << "destination d { " << driver << "(\"127.0.0.1\" port(" << forwardPort << ") transport(\"tcp\")); };\n"
            << "log { source(s); destination(d); };\n";
        daemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{usr + "/sbin/syslog-ng", "-F", "--no-caps", "-f",
                                     (folder_ / "relay.conf").string(), "--module-path=" + usr + "/lib/syslog-ng/3.38",
                                     "-R", (folder_ / "persist").string(), "-p", (folder_ / "pid").string(), "-c",
                                     (folder_ / "ctl").string()},
            SyslogNgEnvironment(usr));
    }
    ~SyslogNgRelay() {
        kill(daemon_->Pid(), SIGTERM);
        daemon_->Finish(10s);
        std::filesystem::remove_all(folder_);
    }
    SyslogNgRelay(const SyslogNgRelay&) = delete;
    SyslogNgRelay& operator=(const SyslogNgRelay&) = delete;

    // Whether its port takes connections within ten seconds.
    bool WaitUntilListening() const {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (CanConnect(port_)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

private:
    std::uint16_t port_;
    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> daemon_;
};

class SyslogNgRelayLayouts : public ::testing::TestWithParam<bool> {};

// pulsegram-send on three connections, run twice, through syslog-ng as a relay in RFC 3164 and
// RFC 5424: each run's each connection a stream of its own, every message counted once.
TEST_P(SyslogNgRelayLayouts, EveryRunAndConnectionIsAStreamOfItsOwnCountedExactly) {
    const std::string usr = UnpackedSyslogNg();
    if (usr.empty()) GTEST_SKIP() << "syslog-ng-core could not be fetched and unpacked";
    const bool rfc5424 = GetParam();
    const std::uint16_t relayPort = FreeTcpPort();
    const std::uint16_t receiverPort = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(receiverPort), "--json", "--idle-timeout", "3"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SyslogNgRelay relay(usr, relayPort, receiverPort, rfc5424);
    ASSERT_TRUE(relay.WaitUntilListening());
    std::vector<std::string> more = {"--app-name", "pipeline"};
    if (rfc5424) more.insert(more.end(), {"--format", "rfc5424", "--framing", "octet-counting"});
    ExpectTwoRunsCountedApart(NumberedThroughRelay(relayPort, more), receiver);
}

INSTANTIATE_TEST_SUITE_P(Rfc3164AndRfc5424, SyslogNgRelayLayouts, ::testing::Bool());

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
    const std::string usr = UnpackedSyslogNg();
    if (usr.empty()) GTEST_SKIP() << "syslog-ng-core could not be fetched and unpacked";
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--json", "--idle-timeout", "60"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    const ReceiveResult result = EndAfter(receiver,
                                          {usr + "/bin/loggen", "-i", "-S", "--active-connections", "2", "-I", "1",
                                           "-r", "200", "127.0.0.1", std::to_string(port)},
                                          SyslogNgEnvironment(usr));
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
