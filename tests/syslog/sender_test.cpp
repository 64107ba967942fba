/*
 * Sends syslog messages over UDP to receivers on loopback addresses and checks what arrives, from
 * which source port, and with which exception a refused send ends. One sender lives for the whole
 * test, so settings left by one step carry over to the next, and a test must aim it again before
 * it expects an arrival. Silence is proved without a timeout: after a refused send a marker goes
 * to the same target, and it must be the first datagram read there.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/failure_of.h"
#include "support/udp_receiver.h"
#include "syslog/id_exception.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {
namespace {

using testing::Datagram;
using testing::UdpReceiver;
using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;

// Both texts carry Winsock numbers even on Linux, where the system's own code for denied access is
// 13. They are compared whole, with the CR LF.
const char* const kHostNotFound = "Socket Error # 11001\r\nHost not found.";
const char* const kAccessDenied = "Socket Error # 10013\r\nAccess denied.";

class Sender : public ::testing::Test {
protected:
    UdpReceiver receiver;
    TIdSysLog sender;

    // Only the port comes from the target. The host is separate, so a test can pair a name that
    // fails to resolve with the port of a live receiver.
    void Aim(const std::string& host, const UdpReceiver& target) {
        sender.SetHost(host);
        sender.SetPort(target.Port());
    }

    Datagram SendTo(const std::string& host, UdpReceiver& target, const std::string& text) {
        Aim(host, target);
        sender.SendText(text, F::sfUserLevel, S::slNotice);
        auto datagram = target.Receive();
        // There is no datagram to return, so the helper throws, which fails the test at once.
        if (!datagram) throw std::runtime_error("nothing arrived at " + host);
        return *datagram;
    }

    // Sends a marker and checks that it is the first thing the target received: a refused send
    // before it left nothing behind.
    void ExpectNothingSentBefore(const std::string& host, UdpReceiver& target) {
        const Datagram marker = SendTo(host, target, "marker");
        // Only the tail is compared, because the sender puts a header before the text.
        EXPECT_TRUE(marker.bytes.ends_with(" marker")) << "an earlier datagram arrived: " << marker.bytes;
    }

    // Sends with the settings as they stand, so the caller aims the sender first. Error is the
    // exception type the test expects.
    template <typename Error>
    std::string FailureText() {
        return testing::FailureOf<Error>([&] { sender.SendText("x", F::sfUserLevel, S::slNotice); });
    }
};

TEST_F(Sender, StartsInactiveWithPort514AndTheSocketLivesFromActivationToDeactivation) {
    EXPECT_EQ(sender.Port(), 514);
    EXPECT_EQ(sender.Host(), "");
    EXPECT_FALSE(sender.BroadcastEnabled());
    EXPECT_FALSE(sender.Active());
    sender.SetActive(true);
    EXPECT_TRUE(sender.Active());
    sender.SetActive(false);
    EXPECT_FALSE(sender.Active());
    // No SetActive here: the send itself has to open the socket.
    SendTo("127.0.0.1", receiver, "makes the socket");
    EXPECT_TRUE(sender.Active());
}

TEST_F(Sender, SendsToDifferentHostsFromTheSameSourcePort) {
    UdpReceiver other("127.0.0.2");
    const Datagram first = SendTo("127.0.0.1", receiver, "one");
    const Datagram second = SendTo("127.0.0.2", other, "two");
    // Going back to the first host would also show a socket that is made anew whenever the host
    // changes.
    const Datagram third = SendTo("127.0.0.1", receiver, "three");
    EXPECT_EQ(first.sourcePort, second.sourcePort);
    EXPECT_EQ(first.sourcePort, third.sourcePort);
}

// That no lookup is made for these spellings shows in HostResolution, under a private hosts file.
TEST_F(Sender, LocalhostInAnyCaseArrivesAtAReceiverOnTheLoopbackAddress) {
    for (const char* host : {"localhost", "LOCALHOST", "LocalHost", "lOcAlHoSt"}) {
        const Datagram datagram = SendTo(host, receiver, host);
        EXPECT_TRUE(datagram.bytes.ends_with(std::string(" ") + host)) << host;
    }
}

TEST_F(Sender, TextThatIsNoDottedAddressGoesToTheLookupAndAFailedLookupIsReportedExactly) {
    // The first has four parts but 256 does not fit a byte; the second is under .invalid, a domain
    // reserved so that it never resolves.
    for (const char* host : {"1.2.3.256", "no-such-host.invalid"}) {
        Aim(host, receiver);
        try {
            sender.SendText("x", F::sfUserLevel, S::slNotice);
            ADD_FAILURE() << host << " was sent to";
        } catch (const EIdSocketError& error) {
            EXPECT_EQ(std::string(error.what()), kHostNotFound) << host;
            EXPECT_EQ(error.Code(), 11001);
        }
    }
}

TEST_F(Sender, PortOutsideTheRangeIsRefusedAndNothingIsSent) {
    UdpReceiver top("127.0.0.1", 65535);
    // Shows that 65535, the upper edge of the range, is still accepted.
    const Datagram accepted = SendTo("127.0.0.1", top, "top port");
    EXPECT_TRUE(accepted.bytes.ends_with(" top port"));

    // -1 and 65536 + p would reach 65535 and p if the port were cut to 16 bits.
    for (const std::int32_t port : {-1, 65536, 65536 + receiver.Port(), std::numeric_limits<std::int32_t>::min()}) {
        // The setter takes the value as it is; the range is checked by SendText, which is why the
        // try block starts after this line.
        sender.SetPort(port);
        try {
            sender.SendText("x", F::sfUserLevel, S::slNotice);
            ADD_FAILURE() << port << " was accepted";
        } catch (const ERangeError& error) {
            EXPECT_EQ(std::string(error.what()), "Range check error");
        }
        EXPECT_EQ(sender.Port(), port);
    }
    // Two markers, because a cut port could land in either place: -1 at the top port, and 65536 +
    // 40000 = 105536 at a receiver on port 40000.
    ExpectNothingSentBefore("127.0.0.1", top);
    ExpectNothingSentBefore("127.0.0.1", receiver);
}

// The sender adds no check of its own: port 0 goes to the system, which refuses it.
TEST_F(Sender, PortZeroIsHandedToTheSystem) {
    sender.SetPort(0);
    sender.SetHost("127.0.0.1");
    EXPECT_EQ(FailureText<EIdSocketError>(), "Socket Error # 10022\r\nInvalid argument.");
    EXPECT_EQ(sender.Port(), 0);
    ExpectNothingSentBefore("127.0.0.1", receiver);
}

TEST_F(Sender, AfterAFailureTheSettingsAndTheSocketAreKept) {
    // The source port serves as the socket's identity: a socket made anew would normally get
    // another one.
    const std::uint16_t sourcePort = SendTo("127.0.0.1", receiver, "before").sourcePort;

    Aim("no-such-host.invalid", receiver);
    EXPECT_EQ(FailureText<EIdSocketError>(), kHostNotFound);
    EXPECT_EQ(sender.Host(), "no-such-host.invalid");
    EXPECT_EQ(sender.Port(), receiver.Port());
    EXPECT_TRUE(sender.Active());
    EXPECT_EQ(SendTo("127.0.0.1", receiver, "after lookup").sourcePort, sourcePort);

    sender.SetPort(70000);
    EXPECT_EQ(FailureText<ERangeError>(), "Range check error");
    EXPECT_EQ(SendTo("127.0.0.1", receiver, "after range").sourcePort, sourcePort);

    // The third failure comes from the send call itself, after the lookup and the range check have
    // passed.
    UdpReceiver broadcast("127.255.255.255");
    Aim("127.255.255.255", broadcast);
    EXPECT_EQ(FailureText<EIdSocketError>(), kAccessDenied);
    EXPECT_EQ(SendTo("127.0.0.1", receiver, "after send-to").sourcePort, sourcePort);
}

// Linux refuses a datagram to a broadcast address with EACCES unless SO_BROADCAST is on.
TEST_F(Sender, BroadcastIsSentOnlyWhileEnabled) {
    UdpReceiver broadcast("127.255.255.255");
    Aim("127.255.255.255", broadcast);
    EXPECT_EQ(FailureText<EIdSocketError>(), kAccessDenied);

    sender.SetBroadcastEnabled(true);  // on an open socket: applied at once
    // The marker proves two things: broadcast now works, and the refused send above left nothing
    // behind.
    ExpectNothingSentBefore("127.255.255.255", broadcast);

    sender.SetBroadcastEnabled(false);
    EXPECT_EQ(FailureText<EIdSocketError>(), kAccessDenied);

    // Here the flag is set before there is a socket, so it must be remembered and applied when the
    // first send opens one.
    TIdSysLog enabledBeforeActivation;
    enabledBeforeActivation.SetBroadcastEnabled(true);
    enabledBeforeActivation.SetHost("127.255.255.255");
    enabledBeforeActivation.SetPort(broadcast.Port());
    enabledBeforeActivation.SendText("new socket", F::sfUserLevel, S::slNotice);
    const auto datagram = broadcast.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_TRUE(datagram->bytes.ends_with(" new socket"));
}

}  // namespace
}  // namespace pulsegram
