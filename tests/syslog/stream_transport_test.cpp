#include "syslog/stream_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>

#include "support/failure_of.h"
#include "support/stream_receiver.h"
#include "syslog/id_exception.h"
#include "syslog/tls_transport.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::FailureOf;
using testing::StreamReceiver;
using testing::TestCertificates;
using SteadyClock = std::chrono::steady_clock;

std::vector<std::string> Numbered(std::size_t count, const std::string& prefix = "message ") {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < count; ++i) messages.push_back("<13>1 - - - - - " + prefix + std::to_string(i));
    return messages;
}

std::vector<std::string_view> Views(const std::vector<std::string>& messages) {
    return {messages.begin(), messages.end()};
}

std::string Framed(const std::vector<std::string>& messages, Framing framing) {
    std::string frames;
    for (const std::string& message : messages) AppendFrame(frames, message, framing);
    return frames;
}

enum class Kind { Tcp, Tls };

// The same behaviour over plain TCP and over TLS: a transport and a receiver of the kind.
class Stream : public ::testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    std::unique_ptr<StreamReceiver> NewReceiver(const std::string& address = "127.0.0.1") {
        return std::make_unique<StreamReceiver>(address, GetParam() == Kind::Tls ? &serverFiles : nullptr);
    }

    std::unique_ptr<StreamTransport> NewTransport(Framing framing) {
        if (GetParam() == Kind::Tcp) return std::make_unique<StreamTransport>(framing);
        auto tls = std::make_unique<TlsTransport>();
        tls->SetCaFile(certificates->CaFile());
        tls->SetFraming(framing);
        return tls;
    }

    static inline std::unique_ptr<TestCertificates> certificates;
    testing::TlsServerFiles serverFiles = certificates->Server();
};

INSTANTIATE_TEST_SUITE_P(TcpAndTls, Stream, ::testing::Values(Kind::Tcp, Kind::Tls),
                         [](const ::testing::TestParamInfo<Kind>& kind) {
                             return kind.param == Kind::Tcp ? "Tcp" : "Tls";
                         });

TEST_P(Stream, ExactFramesInOrderOnOneConnection) {
    const struct {
        const char* address;
        const char* host;
        Framing framing;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", Framing::OctetCounting},
        {"127.0.0.1", "127.0.0.1", Framing::NonTransparent},
        {"::1", "::1", Framing::OctetCounting},
        {"::1", "::1", Framing::NonTransparent},
        {"127.0.0.1", "localhost", Framing::OctetCounting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.framing == Framing::OctetCounting ? " octet counting" : " LF"));
        const auto receiver = NewReceiver(c.address);
        const auto transport = NewTransport(c.framing);
        transport->SetHost(c.host);
        transport->SetPort(receiver->Port());
        // Enough bytes for several large writes, then single messages on the same connection.
        const std::vector<std::string> batch = Numbered(20000);
        transport->SendBatch(Views(batch));
        transport->Send("<13>1 - - - - - one");
        transport->Send("<13>1 - - - - - two caf\xC3\xA9");
        const std::string expected =
            Framed(batch, c.framing) + Framed({"<13>1 - - - - - one", "<13>1 - - - - - two caf\xC3\xA9"}, c.framing);
        EXPECT_EQ(receiver->WaitForBytes(expected.size()), expected);
        EXPECT_EQ(receiver->Connections(), 1u);
    }
}

// Every message is either in the receiver's stream or reported as not sent; none is lost
// without a word, none arrives twice.
TEST_P(Stream, ReceiverThatStopsAndComesBackGetsEverythingThatWasNotReportedAsFailed) {
    const auto receiver = NewReceiver();
    const auto transport = NewTransport(Framing::OctetCounting);
    transport->SetHost("127.0.0.1");
    transport->SetPort(receiver->Port());
    const std::vector<std::string> messages = Numbered(43);
    std::vector<std::string> reportedSent;
    std::vector<std::string> failures;
    const auto send = [&](std::size_t index) {
        try {
            transport->Send(messages[index]);
            reportedSent.push_back(messages[index]);
        } catch (const EIdException& error) {
            failures.push_back(error.what());
        }
    };
    for (std::size_t i = 0; i < 20; ++i) send(i);
    ASSERT_EQ(receiver->WaitForBytes(Framed(reportedSent, Framing::OctetCounting).size()).size(),
              Framed(reportedSent, Framing::OctetCounting).size());
    receiver->Stop();
    // Each refused connect doubles the wait before the next one, so the receiver is not kept
    // away for long.
    for (std::size_t i = 20; i < 23; ++i) send(i);
    receiver->Start();
    for (std::size_t i = 23; i < 43; ++i) send(i);

    const std::vector<std::string> expectedFailures = {"Connection closed by the receiver.",
                                                       "Socket Error # 111\r\nConnection refused",
                                                       "Socket Error # 111\r\nConnection refused"};
    EXPECT_EQ(failures, expectedFailures);
    EXPECT_EQ(reportedSent.size() + failures.size(), messages.size());
    EXPECT_EQ(reportedSent.back(), messages.back());  // sending went on after the reconnect
    const std::string expected = Framed(reportedSent, Framing::OctetCounting);
    EXPECT_EQ(receiver->WaitForBytes(expected.size()), expected);
    EXPECT_EQ(receiver->Connections(), 2u);
}

// The receiver goes away in the middle of a large batch, leaving bytes unread: the batch
// reports how many messages left before the break, the process lives on (no SIGPIPE), and
// a later send connects again.
TEST_P(Stream, ConnectionBrokenInTheMiddleOfABatch) {
    const auto receiver = NewReceiver();
    receiver->CloseAfter(64 * 1024);
    const auto transport = NewTransport(Framing::OctetCounting);
    transport->SetHost("127.0.0.1");
    transport->SetPort(receiver->Port());
    const std::vector<std::string> batch = Numbered(400000);
    try {
        transport->SendBatch(Views(batch));
        ADD_FAILURE() << "the whole batch went";
    } catch (const EBatchSendError& error) {
        EXPECT_LT(error.Sent(), batch.size());
        EXPECT_GE(Framed(std::vector(batch.begin(), batch.begin() + error.Sent()), Framing::OctetCounting).size(),
                  64u * 1024);
        EXPECT_FALSE(transport->Active());
    }
    receiver->CloseAfter(SIZE_MAX);
    const std::string before = receiver->WaitForBytes(0, 0ms);
    transport->Send("<13>1 - - - - - after the break");
    const std::string after = Framed({"<13>1 - - - - - after the break"}, Framing::OctetCounting);
    EXPECT_EQ(receiver->WaitForBytes(before.size() + after.size()).substr(before.size()), after);
}

TEST(StreamTransport, DefaultsAndActivation) {
    StreamReceiver receiver;
    StreamTransport transport(Framing::NonTransparent);
    EXPECT_EQ(transport.Port(), 514);
    EXPECT_EQ(transport.Framing(), Framing::NonTransparent);
    EXPECT_EQ(transport.ConnectTimeout(), 5000ms);
    EXPECT_FALSE(transport.Active());
    transport.SetHost("127.0.0.1");
    transport.SetPort(receiver.Port());
    transport.SetActive(true);  // connects now
    EXPECT_TRUE(transport.Active());
    for (auto deadline = SteadyClock::now() + 5s; receiver.Connections() == 0 && SteadyClock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(receiver.Connections(), 1u);
    transport.SetActive(false);
    EXPECT_FALSE(transport.Active());
}

TEST(StreamTransport, MessageThatTheFramingCannotCarryStopsTheBatchAndTheConnectionStays) {
    StreamReceiver receiver;
    StreamTransport transport(Framing::NonTransparent);
    transport.SetHost("127.0.0.1");
    transport.SetPort(receiver.Port());
    const std::vector<std::string_view> batch = {"<13>1 - - - - - one", "<13>1 - - - - - two",
                                                 "<13>1 - - - - - three\nlines", "<13>1 - - - - - never tried"};
    try {
        transport.SendBatch(batch);
        ADD_FAILURE() << "the whole batch went";
    } catch (const EBatchSendError& error) {
        EXPECT_EQ(error.Sent(), 2u);
        EXPECT_EQ(std::string(error.what()),
                  "A message with a line feed cannot be sent with LF framing, where the line feed ends the message; "
                  "use octet counting.");
    }
    transport.Send("<13>1 - - - - - after");
    const std::string expected = "<13>1 - - - - - one\n<13>1 - - - - - two\n<13>1 - - - - - after\n";
    EXPECT_EQ(receiver.WaitForBytes(expected.size()), expected);
    EXPECT_EQ(receiver.Connections(), 1u);
}

TEST(StreamTransport, RefusedConnectsAreRetriedAfterADoublingBackOff) {
    StreamTransport transport(Framing::OctetCounting);
    transport.SetHost("127.0.0.1");
    transport.SetPort(testing::FreeTcpPort());
    std::vector<std::chrono::milliseconds> waits;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const auto start = SteadyClock::now();
        EXPECT_EQ(FailureOf([&] { transport.Send("<13>1 - - - - - x"); }), "Socket Error # 111\r\nConnection refused");
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start));
    }
    // The first attempt connects at once; each later one waits out the back-off first.
    EXPECT_GE(waits[1], 95ms);
    EXPECT_GE(waits[2], 195ms);
    EXPECT_GE(waits[3], 395ms);
}

TEST(StreamTransport, ConnectToAHostThatNeverAnswersEndsAtTheConnectTimeout) {
    const testing::SilentListener silent;
    StreamTransport transport(Framing::OctetCounting);
    transport.SetHost("127.0.0.1");
    transport.SetPort(silent.Port());
    transport.SetConnectTimeout(300ms);
    const auto start = SteadyClock::now();
    EXPECT_EQ(FailureOf([&] { transport.Send("<13>1 - - - - - x"); }), "Socket Error # 110\r\nConnection timed out");
    const auto waited = SteadyClock::now() - start;
    EXPECT_GE(waited, 295ms);
    EXPECT_LT(waited, 3s);  // the connect timeout, not the system's minutes of retries
    EXPECT_FALSE(transport.Active());
}

TEST(StreamTransport, NewDestinationTakesANewConnection) {
    StreamReceiver first;
    StreamReceiver second("::1");
    StreamTransport transport(Framing::OctetCounting);
    transport.SetHost("127.0.0.1");
    transport.SetPort(first.Port());
    transport.Send("to first");
    transport.SetHost("::1");
    transport.SetPort(second.Port());
    transport.Send("to second");
    EXPECT_EQ(first.WaitForBytes(10), "8 to first");
    EXPECT_EQ(second.WaitForBytes(11), "9 to second");
}

TEST(StreamTransport, DestinationFailuresComeWithTheLibraryTexts) {
    StreamTransport transport(Framing::OctetCounting);
    transport.SetHost("no-such-host.invalid");
    EXPECT_EQ(FailureOf([&] { transport.Send("x"); }), "Socket Error # 11001\r\nHost not found.");
    transport.SetHost("127.0.0.1");
    transport.SetPort(65536);
    EXPECT_EQ(FailureOf([&] { transport.Send("x"); }), "Range check error");
}

}  // namespace
}  // namespace pulsegram
