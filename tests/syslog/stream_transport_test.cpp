/*
 * Drives a StreamTransport against receivers on loopback and compares the raw bytes they got with
 * the frames expected, and each BatchOutcome with what happened on the connection. The Stream
 * tests run once over TCP and once over TLS; the StreamTransport tests use TCP alone. An outcome
 * tells how many messages the system took, why the batch stopped, and how many messages stay
 * unconfirmed when the connection fails. Finish closes the connection and waits for the receiver's
 * close, which is what confirms the messages. After a failed connect, ReadyAt gives the time from
 * which the next attempt is made.
 */
#include "syslog/transport/stream_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "support/failure_of.h"
#include "support/stream_receiver.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::FailureOf;
using testing::StreamReceiver;
using testing::TestCertificates;

// The number makes each message different, so a lost, doubled or swapped one shows in the byte
// comparison.
std::vector<std::string> Numbered(std::size_t count, const std::string& prefix = "message ") {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < count; ++i) messages.push_back("<13>1 - - - - - " + prefix + std::to_string(i));
    return messages;
}

// The views point into the strings, so the vector must outlive them and stay unchanged.
std::vector<std::string_view> Views(const std::vector<std::string>& messages, std::size_t from = 0) {
    return {messages.begin() + static_cast<std::ptrdiff_t>(from), messages.end()};
}

// Builds the expected bytes of the first count messages; a count past the end means all of them.
// The frames come from the library's own AppendFrame, so these comparisons test what the transport
// sends and in which order, not the frame format itself.
std::string Framed(const std::vector<std::string>& messages, Framing framing, std::size_t count = SIZE_MAX) {
    std::string frames;
    for (std::size_t i = 0; i < messages.size() && i < count; ++i) AppendFrame(frames, messages[i], framing);
    return frames;
}

enum class Kind { Tcp, Tls };

// The same behaviour over plain TCP and over TLS: a transport and a receiver of the kind.
class Stream : public ::testing::TestWithParam<Kind> {
protected:
    // Runs once for both kinds, so the TCP tests have certificates too. The certificates come
    // first because the client context is built from their CA file.
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>();
        TlsSettings trusting;
        trusting.caFile = certificates->CaFile();
        context = std::make_shared<const TlsClientContext>(trusting);
    }
    static void TearDownTestSuite() {
        context.reset();
        certificates.reset();
    }

    std::unique_ptr<StreamReceiver> NewReceiver(const std::string& address = "127.0.0.1") {
        // A null pointer makes the receiver speak plain TCP. For TLS it is given the address of a
        // fixture member, which outlives the receivers because they are locals of the test body.
        return std::make_unique<StreamReceiver>(address, GetParam() == Kind::Tls ? &serverFiles : nullptr);
    }

    static StreamSettings Settings(std::uint16_t port, Framing framing = Framing::OctetCounting,
                                   const std::string& host = "127.0.0.1") {
        StreamSettings settings(host, port, framing);
        // For TCP the tls field stays as StreamSettings leaves it, and that alone selects the
        // plain connection.
        if (GetParam() == Kind::Tls) settings.tls = context;
        return settings;
    }

    static inline std::unique_ptr<TestCertificates> certificates;
    static inline std::shared_ptr<const TlsClientContext> context;
    // Initialised when each test's fixture is built, which is after SetUpTestSuite; before that,
    // certificates is null.
    testing::TlsServerFiles serverFiles = certificates->Server();
};

INSTANTIATE_TEST_SUITE_P(TcpAndTls, Stream, ::testing::Values(Kind::Tcp, Kind::Tls),
                         [](const ::testing::TestParamInfo<Kind>& kind) {
                             return kind.param == Kind::Tcp ? "Tcp" : "Tls";
                         });

TEST_P(Stream, ExactFramesInOrderOnOneConnectionAndAConfirmedClose) {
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
        StreamTransport transport(Settings(receiver->Port(), c.framing, c.host));
        // Enough bytes for several large writes, then single messages on the same connection.
        const std::vector<std::string> batch = Numbered(20000);
        const BatchOutcome whole = transport.SendBatch(Views(batch));
        EXPECT_EQ(whole.completed, batch.size());
        EXPECT_EQ(whole.fault, SendFault::None);
        transport.Send("<13>1 - - - - - one");
        // The last character takes two bytes in UTF-8, so the message has 24 characters but 25
        // bytes, and its octet count must be 25.
        transport.Send("<13>1 - - - - - two caf\xC3\xA9");
        // Completed only means that the system took the bytes. The receiver's close within the
        // deadline is what brings unconfirmed to 0.
        const BatchOutcome closed = transport.Finish(SteadyClock::now() + 5s);
        EXPECT_EQ(closed.unconfirmed, 0u) << closed.Text();
        EXPECT_FALSE(transport.Active());
        const std::string expected =
            Framed(batch, c.framing) + Framed({"<13>1 - - - - - one", "<13>1 - - - - - two caf\xC3\xA9"}, c.framing);
        EXPECT_EQ(receiver->WaitForBytes(expected.size()), expected);
        // One connection for the batch and both single messages shows that Send reuses what
        // SendBatch opened.
        EXPECT_EQ(receiver->Connections(), 1u);
    }
}

// A receiver that closes in order read what it was sent; the next message goes on a new
// connection at once, and nothing is lost, doubled or counted as failed.
TEST_P(Stream, ReceiverThatClosesInOrderGetsTheNextMessageOnANewConnection) {
    const auto receiver = NewReceiver();
    const std::vector<std::string> messages = Numbered(40);
    const std::vector<std::string_view> views = Views(messages);
    // The limit is in bytes and falls exactly at the end of the twentieth frame, so the close cuts
    // no message.
    receiver->HangUpAfter(Framed(messages, Framing::OctetCounting, 20).size());
    StreamTransport transport(Settings(receiver->Port()));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i == 20) {
            receiver->WaitForBytes(Framed(messages, Framing::OctetCounting, 20).size());
            std::this_thread::sleep_for(100ms);  // the receiver's close reaches the sender
        }
        // One message for each batch, so that the message that meets the closed connection has an
        // outcome of its own.
        const BatchOutcome outcome = transport.SendBatch(std::span(views).subspan(i, 1));
        EXPECT_EQ(outcome.completed, 1u) << i << ": " << outcome.Text();
        EXPECT_EQ(outcome.unconfirmed, 0u);
    }
    EXPECT_EQ(transport.Finish(SteadyClock::now() + 5s).unconfirmed, 0u);
    const std::string expected = Framed(messages, Framing::OctetCounting);
    EXPECT_EQ(receiver->WaitForBytes(expected.size()), expected);
    // Exactly one reconnect: the messages after the twentieth share the second connection.
    EXPECT_EQ(receiver->Connections(), 2u);
}

// While the receiver is away, a batch is NotWritten with the reason, and tries again only once
// the back-off has passed; then it goes whole on a new connection.
TEST_P(Stream, ReceiverThatIsAwayLeavesTheBatchNotWrittenUntilItIsBack) {
    const auto receiver = NewReceiver();
    StreamTransport transport(Settings(receiver->Port()));
    const std::vector<std::string> messages = Numbered(30);
    const std::vector<std::string_view> views = Views(messages);
    EXPECT_EQ(transport.SendBatch(std::span(views).subspan(0, 10)).completed, 10u);
    // The first ten must have arrived before the stop, because the comparison at the end counts on
    // their bytes.
    receiver->WaitForBytes(Framed(messages, Framing::OctetCounting, 10).size());
    receiver->Stop();
    BatchOutcome away = transport.SendBatch(std::span(views).subspan(10));
    // The stop may be found as the receiver's close, which the next connect then fails after.
    if (away.cause && away.Text() != "Socket Error # 111\r\nConnection refused") {
        // The failed attempt may have started a back-off, and a batch sent before ReadyAt would
        // only repeat the old reason instead of trying to connect.
        std::this_thread::sleep_until(transport.ReadyAt());
        away = transport.SendBatch(std::span(views).subspan(10));
    }
    EXPECT_EQ(away.completed, 0u);
    EXPECT_EQ(away.fault, SendFault::NotWritten);
    EXPECT_EQ(away.Text(), "Socket Error # 111\r\nConnection refused");
    EXPECT_GE(transport.ReadyAt() - SteadyClock::now(), 50ms);
    // Sent before the back-off has passed, so it comes back with the reason of the last failure.
    const BatchOutcome early = transport.SendBatch(std::span(views).subspan(10));
    EXPECT_EQ(early.fault, SendFault::NotWritten);
    EXPECT_EQ(early.Text(), away.Text());
    receiver->Start();
    std::this_thread::sleep_until(transport.ReadyAt());
    const BatchOutcome back = transport.SendBatch(std::span(views).subspan(10));
    // Nothing of this batch was taken while the receiver was away, so all 20 go now and none is
    // doubled.
    EXPECT_EQ(back.completed, 20u) << back.Text();
    EXPECT_EQ(back.fault, SendFault::None);
    EXPECT_EQ(transport.Finish(SteadyClock::now() + 5s).unconfirmed, 0u);
    const std::string expected = Framed(messages, Framing::OctetCounting);
    EXPECT_EQ(receiver->WaitForBytes(expected.size()), expected);
}

// The receiver resets in the middle of a large batch with bytes unread: what it got is the
// first frames in order plus at most the start of one; the batch says how many the system took,
// that the rest were not written (or the one cut off was lost), and that the connection's
// messages are unconfirmed. The process lives on (no SIGPIPE), and the rest go on a new
// connection.
TEST_P(Stream, ResetInTheMiddleOfABatch) {
    const auto receiver = NewReceiver();
    receiver->CloseAfter(64 * 1024);
    StreamTransport transport(Settings(receiver->Port()));
    // About 13 MB of frames at some 33 bytes each, far more than the 64 KiB after which the
    // receiver closes, so the reset falls inside the batch.
    const std::vector<std::string> batch = Numbered(400000);
    const BatchOutcome broken = transport.SendBatch(Views(batch));
    ASSERT_LT(broken.completed, batch.size());
    // Which of the two it is depends on timing: Lost if a frame had been cut off, NotWritten if
    // the next message had not been started.
    EXPECT_TRUE(broken.fault == SendFault::Lost || broken.fault == SendFault::NotWritten);
    // The connection broke before it could confirm anything, so each message it took is in doubt.
    EXPECT_EQ(broken.unconfirmed, broken.completed);
    EXPECT_FALSE(transport.Active());
    // Asks for no minimum and no waiting, so it takes what the receiver has so far.
    const std::string got = receiver->WaitForBytes(0, 0ms);
    // One frame more than completed, because the start of the next frame may have arrived as well.
    const std::string sent = Framed(batch, Framing::OctetCounting, broken.completed + 1);
    EXPECT_GE(got.size(), 64u * 1024);
    EXPECT_LE(got.size(), sent.size());
    EXPECT_EQ(got, sent.substr(0, got.size())) << "a prefix of the frames, in order";

    // Lifts the limit, or the new connection would be closed in the same way.
    receiver->CloseAfter(SIZE_MAX);
    std::this_thread::sleep_until(transport.ReadyAt());
    // Where to go on: with 5000 completed, a Lost message is the one at index 5000, so sending
    // resumes at 5001; with NotWritten it resumes at 5000 itself.
    const std::size_t next = broken.completed + (broken.fault == SendFault::Lost ? 1 : 0);
    const std::vector<std::string> rest(batch.begin() + static_cast<std::ptrdiff_t>(next),
                                        batch.begin() + static_cast<std::ptrdiff_t>(next + 100));
    EXPECT_EQ(transport.SendBatch(Views(rest)).completed, rest.size());
    EXPECT_EQ(transport.Finish(SteadyClock::now() + 5s).unconfirmed, 0u);
    const std::string after = Framed(rest, Framing::OctetCounting);
    // The receiver's record runs on across connections, so the bytes from before the reset are cut
    // off first.
    EXPECT_EQ(receiver->WaitForBytes(got.size() + after.size()).substr(got.size()), after);
}

// A receiver that accepts and never reads: the batch ends at the stall timeout with what the
// system took, which is unconfirmed.
TEST_P(Stream, ReceiverThatNeverReadsEndsTheBatchAtTheStallTimeout) {
    const auto receiver = NewReceiver();
    receiver->StopReading();
    StreamSettings settings = Settings(receiver->Port());
    settings.stallTimeout = 300ms;
    StreamTransport transport(settings);
    // Must be more than the socket buffers on both sides can hold, or the batch would complete
    // although nobody reads.
    const std::vector<std::string> batch = Numbered(400000);
    const auto start = SteadyClock::now();
    const BatchOutcome outcome = transport.SendBatch(Views(batch));
    EXPECT_LT(SteadyClock::now() - start, 3s);
    // The system took messages until its buffers were full, so the count is above 0 though the
    // receiver read nothing.
    EXPECT_GT(outcome.completed, 0u);
    EXPECT_LT(outcome.completed, batch.size());
    // Lost or NotWritten, depending on whether the buffers filled up inside a frame.
    EXPECT_NE(outcome.fault, SendFault::None);
    EXPECT_EQ(outcome.Text(), "The receiver took nothing for the whole time allowed; the connection is given up.");
    EXPECT_EQ(outcome.unconfirmed, outcome.completed);
}

TEST(StreamTransport, CloseThatTheReceiverNeverAnswersLeavesTheMessagesUnconfirmed) {
    StreamReceiver receiver;
    receiver.StopReading();
    StreamTransport transport(StreamSettings("127.0.0.1", receiver.Port(), Framing::OctetCounting));
    // Two short messages fit in the socket buffers, so the batch completes without a reader and
    // the doubt shows only at the close.
    EXPECT_EQ(transport.SendBatch(std::vector<std::string_view>{"<13>1 - - - - - a", "<13>1 - - - - - b"}).completed,
              2u);
    const auto start = SteadyClock::now();
    const BatchOutcome closed = transport.Finish(start + 300ms);
    // The lower bound is 5 ms under the deadline to leave room for rounding; the upper one is
    // wide, for slow machines.
    EXPECT_GE(SteadyClock::now() - start, 295ms);
    EXPECT_LT(SteadyClock::now() - start, 3s);
    EXPECT_EQ(closed.unconfirmed, 2u);
    EXPECT_EQ(closed.Text(), "The receiver did not close the connection in time.");
    EXPECT_FALSE(transport.Active());
}

TEST(StreamTransport, DefaultsAndActivation) {
    StreamReceiver receiver;
    StreamTransport transport(StreamSettings("127.0.0.1", receiver.Port()));
    EXPECT_EQ(transport.Port(), receiver.Port());
    // LF framing is the default, so the tests that need octet counting name it.
    EXPECT_EQ(transport.Framing(), Framing::NonTransparent);
    EXPECT_EQ(transport.ConnectTimeout(), 5000ms);
    EXPECT_FALSE(transport.Active());
    transport.SetActive(true);  // connects now
    EXPECT_TRUE(transport.Active());
    // TCP can complete a connect before the receiver's program has accepted it, so the count is
    // polled for up to 5 seconds.
    for (auto deadline = SteadyClock::now() + 5s; receiver.Connections() == 0 && SteadyClock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(receiver.Connections(), 1u);
    transport.SetActive(false);
    EXPECT_FALSE(transport.Active());
}

TEST(StreamTransport, MessageThatTheFramingCannotCarryIsRefusedAndTheConnectionStays) {
    StreamReceiver receiver;
    StreamTransport transport(StreamSettings("127.0.0.1", receiver.Port()));
    const std::vector<std::string_view> batch = {"<13>1 - - - - - one", "<13>1 - - - - - two",
                                                 "<13>1 - - - - - three\nlines", "<13>1 - - - - - four"};
    // The batch stops at the third message, whose line feed would split it in two under LF
    // framing. The two before it are sent, and the fourth is not tried.
    const BatchOutcome outcome = transport.SendBatch(batch);
    EXPECT_EQ(outcome.completed, 2u);
    EXPECT_EQ(outcome.fault, SendFault::Refused);
    // A refusal concerns the message and not the connection, so the two already sent are not put
    // in doubt.
    EXPECT_EQ(outcome.unconfirmed, 0u);
    EXPECT_EQ(outcome.Text(),
              "A message with a line feed cannot be sent with LF framing, where the line feed ends the message; "
              "use octet counting.");
    // The caller steps over the refused message at index 2 and goes on with index 3, on the same
    // connection.
    EXPECT_EQ(transport.SendBatch(std::span(batch).subspan(3)).completed, 1u);
    const std::string expected = "<13>1 - - - - - one\n<13>1 - - - - - two\n<13>1 - - - - - four\n";
    EXPECT_EQ(receiver.WaitForBytes(expected.size()), expected);
    EXPECT_EQ(receiver.Connections(), 1u);
}

// The back-off is a time to wait for, not a sleep: a batch before it comes back at once.
TEST(StreamTransport, RefusedConnectsAreRetriedAfterADoublingBackOff) {
    // Nothing listens on this port, so each connect is refused at once and the time measured is
    // the back-off alone.
    StreamTransport transport(StreamSettings("127.0.0.1", testing::FreeTcpPort(), Framing::OctetCounting));
    const std::vector<std::string_view> message = {"<13>1 - - - - - x"};
    std::vector<std::chrono::milliseconds> backoffs;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Without this wait the attempt would be turned away early and the back-off would not
        // grow.
        std::this_thread::sleep_until(transport.ReadyAt());
        const BatchOutcome outcome = transport.SendBatch(message);
        EXPECT_EQ(outcome.fault, SendFault::NotWritten);
        EXPECT_EQ(outcome.Text(), "Socket Error # 111\r\nConnection refused");
        backoffs.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(transport.ReadyAt() - SteadyClock::now()));
        const auto start = SteadyClock::now();
        EXPECT_EQ(transport.SendBatch(message).fault, SendFault::NotWritten);
        EXPECT_LT(SteadyClock::now() - start, 50ms) << "no wait before the back-off has passed";
    }
    // The bounds fit waits of 100, 200, 400 and 800 ms, each less 50 ms, because the time left is
    // measured a little after the wait began.
    EXPECT_GE(backoffs[0], 50ms);
    EXPECT_GE(backoffs[1], 150ms);
    EXPECT_GE(backoffs[2], 350ms);
    EXPECT_GE(backoffs[3], 750ms);
}

TEST(StreamTransport, ConnectToAHostThatNeverAnswersEndsAtTheConnectTimeout) {
    const testing::SilentListener silent;
    StreamSettings settings("127.0.0.1", silent.Port());
    settings.connectTimeout = 300ms;
    StreamTransport transport(settings);
    const auto start = SteadyClock::now();
    // Send throws where SendBatch returns an outcome, so the text is taken from the exception.
    EXPECT_EQ(FailureOf([&] { transport.Send("<13>1 - - - - - x"); }), "Socket Error # 110\r\nConnection timed out");
    const auto waited = SteadyClock::now() - start;
    EXPECT_GE(waited, 295ms);
    EXPECT_LT(waited, 3s);  // the connect timeout, not the system's minutes of retries
    EXPECT_FALSE(transport.Active());
}

TEST(StreamTransport, DestinationFailuresComeWithTheLibraryTexts) {
    StreamTransport unknown(StreamSettings("no-such-host.invalid", 514));
    // The lookup fails before port 514 matters. Its number is a Winsock one, while a refused
    // connect carries Linux's own 111.
    EXPECT_EQ(FailureOf([&] { unknown.Send("x"); }), "Socket Error # 11001\r\nHost not found.");
    // The constructor itself throws here, so a transport with a port out of range never exists;
    // TIdSysLog keeps such a port and refuses when it sends.
    EXPECT_EQ(FailureOf([&] { StreamTransport(StreamSettings("127.0.0.1", 65536)); }), "Range check error");
}

}  // namespace
}  // namespace pulsegram
