/*
 * Sends datagrams over loopback to real UDP receivers and checks what arrives, in which order and
 * from which port, and how failures are reported. A test builds a UdpReceiver first, points the
 * transport at its port, sends, and only then reads, all in one thread. Single sends fail with
 * exceptions, whereas a batch returns an outcome with the number of messages completed, a fault
 * and a text. The last cases cover names that do not resolve, ports out of range and a port where
 * nobody listens.
 */
#include "syslog/transport/datagram_transport.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/udp_receiver.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using testing::UdpReceiver;

// The index makes each message unique, so a lost, repeated or reordered datagram shows up in the
// comparison.
std::vector<std::string> Numbered(std::size_t count) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < count; ++i) messages.push_back("<13>1 - - - - - message " + std::to_string(i));
    return messages;
}

// The views point into the given strings, which must outlive the send.
std::vector<std::string_view> Views(const std::vector<std::string>& messages) {
    return {messages.begin(), messages.end()};
}

// UDP has no end of stream, so 200 ms without a datagram counts as the end. Each call therefore
// costs at least that long.
std::vector<std::string> ReceiveAll(UdpReceiver& receiver) {
    std::vector<std::string> received;
    while (auto datagram = receiver.Receive(std::chrono::milliseconds(200))) received.push_back(datagram->bytes);
    return received;
}

class ConnectedDatagram : public ::testing::Test {
protected:
    DatagramTransport transport{DatagramRules::Connected};

    void Aim(const std::string& host, const UdpReceiver& receiver) {
        transport.SetHost(host);
        transport.SetPort(receiver.Port());
    }
};

TEST_F(ConnectedDatagram, BatchLeavesInOrderOneDatagramPerMessageOverIPv4AndIPv6) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        // More than one sendmmsg call takes, so the batch is carried in several.
        UdpReceiver receiver(address, 0, 32 << 20);
        Aim(address, receiver);
        // On Linux sendmmsg takes at most 1024 messages a call, so 2500 need at least three.
        // Nothing is read until all are sent, which is why the receiver asks for a 32 MiB buffer.
        const std::vector<std::string> messages = Numbered(2500);
        transport.SendBatch(Views(messages));
        transport.Send("single");
        std::vector<std::string> expected = messages;
        expected.push_back("single");
        EXPECT_EQ(ReceiveAll(receiver), expected);
    }
}

TEST_F(ConnectedDatagram, OneSocketConnectedToItsDestinationAndANewOneForANewDestination) {
    UdpReceiver first("127.0.0.1");
    UdpReceiver second("::1");
    Aim("127.0.0.1", first);
    EXPECT_EQ(transport.Port(), first.Port());
    transport.SetActive(true);  // resolves and connects at once
    EXPECT_TRUE(transport.Active());
    transport.Send("a");
    transport.Send("b");
    const auto a = first.Receive();
    const auto b = first.Receive();
    ASSERT_TRUE(a && b);
    // An equal source port shows that both sends left through the same socket.
    EXPECT_EQ(a->sourcePort, b->sourcePort);

    // The new destination is of the other address family, which the IPv4 socket could not reach.
    Aim("::1", second);
    transport.Send("moved");
    const auto moved = second.Receive();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->bytes, "moved");
    EXPECT_EQ(moved->sourceAddress, "::1");
    EXPECT_FALSE(first.Receive(std::chrono::milliseconds(100)));
}

TEST_F(ConnectedDatagram, DatagramSizeIsLimitedTo65507BytesAndABatchStopsAtTheFirstOversizedMessage) {
    for (const DatagramRules rules : {DatagramRules::Connected, DatagramRules::Window}) {
        SCOPED_TRACE(rules == DatagramRules::Connected ? "connected" : "window");
        DatagramTransport sender(rules);
        UdpReceiver receiver("127.0.0.1", 0, 4 << 20);
        sender.SetHost("127.0.0.1");
        sender.SetPort(receiver.Port());
        // 65507 is the 65535 bytes of the largest IPv4 packet less 20 for the IP header and 8 for
        // the UDP header.
        const std::string largest(kLargestDatagramSent, 'x');
        const std::string oversized(kLargestDatagramSent + 1, 'y');
        const std::vector<std::string_view> batch = {"first", largest, oversized, "never tried"};
        const BatchOutcome outcome = sender.SendBatch(batch);
        // The count is also the index of the message that failed: 2 is oversized, after "first"
        // and largest.
        EXPECT_EQ(outcome.completed, 2u);
        EXPECT_EQ(outcome.fault, SendFault::Refused);
        EXPECT_EQ(outcome.Text(), "A message of 65508 bytes does not fit in one UDP datagram (at most 65507 bytes).");
        const std::vector<std::string> received = ReceiveAll(receiver);
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0], "first");
        EXPECT_EQ(received[1], largest);
    }
}

TEST_F(ConnectedDatagram, FailuresComeWithTheLibraryTexts) {
    // The .invalid top-level domain is reserved and never resolves.
    transport.SetHost("no-such-host.invalid");
    transport.SetPort(514);
    try {
        transport.Send("x");
        ADD_FAILURE() << "sent";
    } catch (const EIdSocketError& error) {
        EXPECT_EQ(std::string(error.what()), "Socket Error # 11001\r\nHost not found.");
    }
    transport.SetHost("127.0.0.1");
    // The nearest values outside 0 to 65535. SetPort takes them without complaint, and the range
    // error comes from Send.
    for (const std::int32_t port : {-1, 65536}) {
        transport.SetPort(port);
        EXPECT_THROW(transport.Send("x"), ERangeError);
    }
    EXPECT_FALSE(transport.Active());
}

// The system reports a datagram that found no receiving socket at the next send on the same
// connected socket: that send fails, and the batch tells how many went before it and that the
// failed one did not go.
TEST_F(ConnectedDatagram, RefusedDatagramsAreReportedAtTheNextSend) {
    // The receiver is destroyed at the end of the block, which leaves a port number that was just
    // released.
    std::uint16_t closedPort;
    {
        UdpReceiver gone("127.0.0.1");
        closedPort = gone.Port();
    }
    transport.SetHost("127.0.0.1");
    transport.SetPort(closedPort);
    // This send succeeds because the refusal comes back only afterwards, as an ICMP message that
    // the kernel keeps as a pending error on the connected socket.
    transport.Send("nobody listens");
    const std::vector<std::string_view> batch = {"a", "b"};
    const BatchOutcome outcome = transport.SendBatch(batch);
    // The pending error hits "a", so nothing of the batch counts as completed.
    EXPECT_EQ(outcome.completed, 0u);
    EXPECT_EQ(outcome.fault, SendFault::Lost);
    EXPECT_EQ(outcome.Text(), "Socket Error # 111\r\nConnection refused");
}

}  // namespace
}  // namespace pulsegram
