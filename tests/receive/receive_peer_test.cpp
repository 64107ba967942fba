/*
 * Sends 100000 numbered messages through a real rsyslogd relay and checks the receiver's JSON
 * summary for loss, repeats and reordering. The processes start from the far end back: the
 * receiver listens before the relay that forwards to it starts, and the relay listens before the
 * sender runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "receive/receive_process.h"
#include "send/send_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

namespace pulsegram::testing {
namespace {

using namespace std::chrono_literals;

// Reads the number after the first "name": in the text; for unique it skips 6 + 3 characters, the
// name with its two quotes and colon. A missing name gives UINT64_MAX, which equals none of the
// expected values, so the comparison fails instead of passing as 0.
std::uint64_t JsonNumber(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":");
    return at == std::string::npos ? UINT64_MAX : std::stoull(json.substr(at + name.size() + 3));
}

// pulsegram-send, then rsyslogd taking the messages in over TCP and forwarding them over TCP,
// then pulsegram-receive: what a relay in a real pipeline did to the messages is counted.
TEST(ReceivePipeline, EveryMessageThroughRsyslogIsCountedOnceAndInOrder) {
    const std::string rsyslogd = FindRsyslogd();
    if (rsyslogd.empty()) GTEST_SKIP() << "rsyslogd is not installed";
    constexpr int kMessages = 100000;
    const std::uint16_t relayPort = FreeTcpPort();
    const std::uint16_t receiverPort = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(receiverPort), "--expect", std::to_string(kMessages),
                             "--json", "--idle-timeout", "60"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    StreamPeerInput input;
    input.forwardTcpPort = receiverPort;
    RsyslogPeer relay(rsyslogd, relayPort, input);
    ASSERT_TRUE(relay.WaitUntilListening()) << relay.Diagnostics();

    const SendResult sent = RunSend({"-t", "tcp", "-p", std::to_string(relayPort), "-n", std::to_string(kMessages),
                                     "--format", "rfc5424", "--hostname", "origin", "--app-name", "pipeline",
                                     "--procid", "7", "--sequence-id", "through a relay"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    const ReceiveResult result = receiver.Wait(120s);

    EXPECT_EQ(result.status, 0) << result.err << relay.Diagnostics();
    EXPECT_EQ(JsonNumber(result.out, "received"), static_cast<std::uint64_t>(kMessages)) << result.out;
    EXPECT_EQ(JsonNumber(result.out, "unique"), static_cast<std::uint64_t>(kMessages));
    EXPECT_EQ(JsonNumber(result.out, "out_of_order"), 0u);
    // The key is the host, app name and PROCID given to the sender, joined by spaces, and must
    // belong to the first stream listed.
    EXPECT_NE(result.out.find("\"streams\":[{\"key\":\"origin pipeline 7\""), std::string::npos) << result.out;
}

}  // namespace
}  // namespace pulsegram::testing
