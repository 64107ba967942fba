// rsyslog as the receiving peer of the pulsegram-send binary: 100,000 numbered messages over
// imtcp in both framings, over TLS and over imrelp arrive once each, in order, with the fields
// rsyslog parsed from them equal to what was sent; over RELP a restart of the receiver loses
// nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

#include "send_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::JsonField;
using testing::RsyslogPeer;
using testing::SendResult;
using testing::Split;

constexpr std::size_t kMessages = 100000;
constexpr const char* kStamp = "2026-12-14T09:03:07.123456+01:00";

const std::vector<std::string> kParsedRfc5424 = {"19", "4", "ws01", kStamp, "pulsegram-send", "4242", "LOAD", "-"};

class SendToRsyslog : public ::testing::Test {
protected:
    template <typename... Input>
    void StartPeer(const Input&... input) {
        const std::string program = testing::FindRsyslogd();
        ASSERT_FALSE(program.empty()) << "rsyslogd not found (Debian package rsyslog)";
        port = sizeof...(input) == 0 || !IsStream(input...) ? testing::FreeUdpPort() : testing::FreeTcpPort();
        peer = std::make_unique<RsyslogPeer>(program, port, input...);
        ASSERT_TRUE(peer->WaitUntilListening()) << peer->Diagnostics();
    }

    // Runs of kMessages numbered messages, one after the other: in every run each number from 1 on
    // once and in order, and every line's fields as sent.
    void ExpectNumberedRfc5424(std::size_t runs) {
        const std::vector<std::string> lines = peer->WaitForLines(runs * kMessages, std::chrono::seconds(60));
        ASSERT_EQ(lines.size(), runs * kMessages) << peer->Diagnostics();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::vector<std::string> fields = Split(lines[i], '|');
            ASSERT_EQ(fields.size(), 9u) << lines[i];
            for (std::size_t f = 0; f < kParsedRfc5424.size(); ++f) ASSERT_EQ(fields[f], kParsedRfc5424[f]) << lines[i];
            ASSERT_EQ(testing::WithoutRunAndTime(fields[8]),
                      std::to_string(i % kMessages + 1) + " pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT peer message")
                << "line " << i + 1;
        }
    }

    std::uint16_t port = 0;
    std::unique_ptr<RsyslogPeer> peer;

private:
    static bool IsStream(std::size_t) { return false; }
    static bool IsStream(const testing::StreamPeerInput&) { return true; }
};

std::vector<std::string> NumberedRfc5424(const std::string& transport, std::uint16_t port) {
    return {"-t",
            transport,
            "-p",
            std::to_string(port),
            "--format",
            "rfc5424",
            "-f",
            "local3",
            "-s",
            "warning",
            "--hostname",
            "ws01",
            "--app-name",
            "pulsegram-send",
            "--procid",
            "4242",
            "--msgid",
            "LOAD",
            "--timestamp",
            kStamp,
            "--sequence",
            "-n",
            std::to_string(kMessages),
            "--json",
            "peer message"};
}

TEST_F(SendToRsyslog, HundredThousandOverImtcpInBothFramings) {
    StartPeer(testing::StreamPeerInput{});
    std::size_t total = 0;
    for (const char* framing : {"lf", "octet-counting"}) {
        std::vector<std::string> arguments = NumberedRfc5424("tcp", port);
        arguments.insert(arguments.begin(), {"--framing", framing});
        const SendResult result = testing::RunSend(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, 42), "{\"sent\":100000,\"failed\":0,\"unconfirmed\":0,");
        total += kMessages;
        ASSERT_EQ(peer->WaitForLines(total, std::chrono::seconds(60)).size(), total) << peer->Diagnostics();
    }
    ExpectNumberedRfc5424(2);
}

// rsyslog reads the meta element as structured data, each message its own number.
TEST_F(SendToRsyslog, SequenceIdsArriveAsStructuredData) {
    StartPeer(testing::StreamPeerInput{});
    std::vector<std::string> arguments = NumberedRfc5424("tcp", port);
    arguments.insert(arguments.begin(), "--sequence-id");
    const SendResult result = testing::RunSend(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = peer->WaitForLines(kMessages, std::chrono::seconds(60));
    ASSERT_EQ(lines.size(), kMessages) << peer->Diagnostics();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '|');
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        ASSERT_EQ(fields[7], "[meta sequenceId=\"" + std::to_string(i + 1) + "\"]") << lines[i];
        ASSERT_EQ(testing::WithoutRunAndTime(fields[8]),
                  std::to_string(i + 1) + " pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT peer message")
            << lines[i];
    }
}

// A CA that did not sign the receiver fails; --insecure sends all the same.
TEST_F(SendToRsyslog, HundredThousandOverTls) {
    const testing::TestCertificates certificates;
    const testing::TlsServerFiles server = certificates.Server();
    StartPeer(testing::StreamPeerInput{true, certificates.CaFile(), server.certificateFile, server.keyFile});
    std::vector<std::string> arguments = NumberedRfc5424("tls", port);
    arguments.insert(arguments.begin(), {"--ca-file", certificates.CaFile()});
    const SendResult result = testing::RunSend(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    ExpectNumberedRfc5424(1);

    const SendResult wrongCa =
        testing::RunSend({"-t", "tls", "-p", std::to_string(port), "--ca-file", certificates.OtherCaFile(), "x"});
    // rsyslog presents its chain with the CA, which the other CA does not sign.
    EXPECT_EQ(wrongCa.status, 1);
    EXPECT_EQ(wrongCa.err.substr(0, wrongCa.err.find('\n')),
              "pulsegram-send: tls 127.0.0.1:" + std::to_string(port) +
                  ": TLS handshake failed: certificate verify failed: self-signed certificate in certificate "
                  "chain");
    const SendResult insecure =
        testing::RunSend({"-t", "tls", "-p", std::to_string(port), "--insecure", "--hostname", "ws01", "-f", "local3",
                          "-s", "warning", "--sequence", "peer message"});
    EXPECT_EQ(insecure.status, 0) << insecure.err;
    const std::vector<std::string> lines = peer->WaitForLines(kMessages + 1);
    ASSERT_EQ(lines.size(), kMessages + 1) << peer->Diagnostics();
    const std::vector<std::string> fields = Split(lines.back(), '|');
    ASSERT_EQ(fields.size(), 9u) << lines.back();
    EXPECT_EQ(fields[0] + "|" + fields[1] + "|" + fields[2], "19|4|ws01");
    EXPECT_EQ(testing::WithoutRunAndTime(fields[4] + fields[8]), "1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT peer message")
        << lines.back();
}

const testing::StreamPeerInput kPlainImrelp{false, "", "", "", true};

TEST_F(SendToRsyslog, HundredThousandOverImrelp) {
    StartPeer(kPlainImrelp);
    const SendResult result = testing::RunSend(NumberedRfc5424("relp", port));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 42), "{\"sent\":100000,\"failed\":0,\"unconfirmed\":0,");
    ExpectNumberedRfc5424(1);
}

// The numbers of the messages of the lines, as many times as they arrived.
std::multiset<std::uint64_t> MessageNumbers(const std::vector<std::string>& lines) {
    std::multiset<std::uint64_t> numbers;
    for (const std::string& line : lines) numbers.insert(std::stoull(Split(line, '|').at(8)));
    return numbers;
}

// rsyslog stopped and started again mid-run, as a system restarts it: the messages it had not
// answered go again, so every number arrives (some twice), and the run counts each once.
TEST_F(SendToRsyslog, ImrelpRestartedMidRunLosesNothing) {
    StartPeer(kPlainImrelp);
    // Paced, so that the restart falls well within the run.
    std::vector<std::string> arguments = NumberedRfc5424("relp", port);
    arguments.insert(arguments.begin(), {"-r", "10000"});
    testing::SendProcess sender(arguments);
    // Early, as the daemon's file may lag far behind what it took on a busy machine.
    ASSERT_GT(peer->WaitForLines(kMessages / 100).size(), kMessages / 100 - 1) << peer->Diagnostics();
    peer->Restart();
    // The first daemon wrote all it had taken before it ended: the rest came after the restart.
    const std::multiset<std::uint64_t> beforeRestart = MessageNumbers(peer->WaitForLines(1));
    ASSERT_FALSE(beforeRestart.empty()) << peer->Diagnostics();
    ASSERT_LT(*beforeRestart.rbegin(), kMessages) << "the run ended before the restart";
    const SendResult result = sender.Wait(120s);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "sent"), kMessages) << result.out;
    std::multiset<std::uint64_t> numbers;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < deadline && std::set(numbers.begin(), numbers.end()).size() < kMessages;
         std::this_thread::sleep_for(100ms))
        numbers = MessageNumbers(peer->WaitForLines(kMessages));
    const std::set<std::uint64_t> distinct(numbers.begin(), numbers.end());
    ASSERT_EQ(distinct.size(), kMessages) << peer->Diagnostics();
    EXPECT_EQ(*distinct.begin(), 1u);
    EXPECT_EQ(*distinct.rbegin(), kMessages);
}

// RELP inside TLS verifies imrelp's certificate and name as tls does; a CA that did not sign it
// or a name it does not carry fails, and --insecure sends all the same.
TEST_F(SendToRsyslog, ImrelpOverTls) {
    const testing::TestCertificates certificates;
    const testing::TlsServerFiles server = certificates.Server();
    StartPeer(testing::StreamPeerInput{true, certificates.CaFile(), server.certificateFile, server.keyFile, true});
    std::vector<std::string> arguments = NumberedRfc5424("relp-tls", port);
    arguments.insert(arguments.begin(), {"--ca-file", certificates.CaFile()});
    const SendResult result = testing::RunSend(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    ExpectNumberedRfc5424(1);

    const SendResult wrongCa = testing::RunSend(
        {"-t", "relp-tls", "-p", std::to_string(port), "--ca-file", certificates.OtherCaFile(), "--give-up", "1", "x"});
    EXPECT_EQ(wrongCa.status, 1);
    EXPECT_EQ(wrongCa.err.substr(0, wrongCa.err.find('\n')),
              "pulsegram-send: relp-tls 127.0.0.1:" + std::to_string(port) +
                  ": TLS handshake failed: certificate verify failed: self-signed certificate in certificate chain");
    const SendResult wrongName =
        testing::RunSend({"-t", "relp-tls", "-p", std::to_string(port), "--ca-file", certificates.CaFile(),
                          "--server-name", "elsewhere.test", "--give-up", "1", "x"});
    EXPECT_EQ(wrongName.status, 1);
    EXPECT_NE(wrongName.err.find("certificate verify failed: hostname mismatch"), std::string::npos) << wrongName.err;
    const SendResult insecure = testing::RunSend({"-t", "relp-tls", "-p", std::to_string(port), "--insecure",
                                                  "--format", "rfc5424", "--sequence", "peer message"});
    EXPECT_EQ(insecure.status, 0) << insecure.err;
    const std::vector<std::string> lines = peer->WaitForLines(kMessages + 1);
    ASSERT_EQ(lines.size(), kMessages + 1) << peer->Diagnostics();
    EXPECT_EQ(testing::WithoutRunAndTime(Split(lines.back(), '|').back()),
              "1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT peer message")
        << lines.back();
}

// Nothing listens: every try is refused until the give-up time, and the run fails.
TEST(SendOverRelp, NothingListeningFailsEveryMessage) {
    const std::string port = std::to_string(testing::FreeTcpPort());
    const SendResult result =
        testing::SendProcess({"-t", "relp", "-p", port, "--give-up", "1", "-n", "3", "--json", "x"}).Wait(30s);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(JsonField(result.out, "sent"), 0u) << result.out;
    EXPECT_EQ(JsonField(result.out, "failed"), 3u) << result.out;
    EXPECT_NE(result.err.find("relp 127.0.0.1:" + port + ": Connection refused"), std::string::npos) << result.err;
}

// UDP has no flow control and rsyslog drops what its socket cannot hold, so the run is smaller
// and paced. RFC 3164 as the window sends it: rsyslog takes the number for the tag.
TEST_F(SendToRsyslog, NumberedRfc3164OverUdp) {
    StartPeer(std::size_t{8 << 20});
    const SendResult result =
        testing::RunSend({"-p", std::to_string(port), "-f", "Local Use Seven", "-s", "Warning", "--hostname", "ws01",
                          "--sequence", "-n", "5000", "-r", "20000", "peer message"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = peer->WaitForLines(5000);
    ASSERT_EQ(lines.size(), 5000u) << peer->Diagnostics();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '|');
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        EXPECT_EQ(fields[0], "23");
        EXPECT_EQ(fields[1], "4");
        EXPECT_EQ(fields[2], "ws01");
        ASSERT_EQ(testing::WithoutRunAndTime(fields[4] + fields[5]),
                  std::to_string(i + 1) + " pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT peer message")
            << lines[i];
    }
}

// The local socket as logger uses it: syslog(3)'s layout, which rsyslog's imuxsock parses, the
// TAG and PID included.
TEST(SendToLocalSocket, ImuxsockTakesTheTagAndTheText) {
    const std::string program = testing::FindRsyslogd();
    ASSERT_FALSE(program.empty()) << "rsyslogd not found (Debian package rsyslog)";
    RsyslogPeer peer(program);
    ASSERT_TRUE(peer.WaitUntilListening()) << peer.Diagnostics();
    const SendResult result =
        testing::RunSend({"-q", "-t", "unix", "--socket", peer.LocalSocket().string(), "-f", "local3", "-s", "warning",
                          "--app-name", "app", "--procid", "42", "--sequence", "-n", "5", "peer message"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = peer.WaitForLines(5);
    ASSERT_EQ(lines.size(), 5u) << peer.Diagnostics();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i], '|');
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        EXPECT_EQ(fields[0] + "|" + fields[1], "19|4");
        EXPECT_EQ(fields[4], "app[42]:");
        EXPECT_EQ(testing::WithoutRunAndTime(fields[5]),
                  " " + std::to_string(i + 1) + " pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT peer message");
    }
}

}  // namespace
}  // namespace pulsegram
