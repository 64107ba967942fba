// pulsegram-send against receivers that misbehave: a TLS server whose session tickets sit unread
// at the close, one that refuses the client after its handshake, a receiver that never reads,
// one that hangs up in order and listens again, one that resets; and TLS files that no
// connection could mend. Each run must end in time with counts that say what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "send_process.h"
#include "support/child_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::JsonField;
using testing::RunSend;
using testing::SendProcess;
using testing::SendResult;
using testing::StreamReceiver;
using testing::TestCertificates;

// The numbers that start the MSG of each frame of an octet-counted stream of numbered RFC 5424
// messages ("<13>1 STAMP HOST - - - N text"), in order.
std::vector<std::uint64_t> FrameNumbers(const std::string& stream) {
    std::vector<std::uint64_t> numbers;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t space = stream.find(' ', at);
        if (space == std::string::npos) break;
        const std::size_t length = std::stoull(stream.substr(at, space - at));
        const std::string message = stream.substr(space + 1, length);
        if (message.size() < length) break;  // cut off
        std::size_t field = 0;
        for (int spaces = 0; spaces < 7; ++spaces) field = message.find(' ', field) + 1;
        numbers.push_back(std::stoull(message.substr(field)));
        at = space + 1 + length;
    }
    return numbers;
}

// The numbers at the start of each LF-framed line of the window's layout ("<13>Mmm dd hh:mm:ss
// HOST N text"). A line cut off by a broken connection runs into the first of the next one, which
// is the one read.
std::vector<std::uint64_t> LineNumbers(const std::string& stream) {
    std::vector<std::uint64_t> numbers;
    std::istringstream lines(stream);
    for (std::string line; std::getline(lines, line);) {
        line.erase(0, line.rfind("<13>"));
        std::size_t field = 0;
        for (int spaces = 0; spaces < 4; ++spaces) field = line.find(' ', field) + 1;
        numbers.push_back(std::stoull(line.substr(field)));
    }
    return numbers;
}

std::vector<std::uint64_t> OneTo(std::uint64_t last) {
    std::vector<std::uint64_t> numbers;
    for (std::uint64_t n = 1; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

const std::string kLongText(2000, 'x');

class SendFaults : public ::testing::Test {
public:
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }
    static inline std::unique_ptr<TestCertificates> certificates;
};

// openssl s_server for one connection, writing what it receives to a file.
class OpensslServer {
public:
    OpensslServer(const std::vector<std::string>& options) : port_(testing::FreeTcpPort()) {
        char folder[] = "/tmp/pulsegram-s-server-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        output_ = std::string(folder) + "/received";
        const testing::TlsServerFiles server = SendFaults::certificates->Server();
        std::vector<std::string> command = {"openssl",  "s_server",
                                            "-accept",  "127.0.0.1:" + std::to_string(port_),
                                            "-cert",    server.certificateFile,
                                            "-key",     server.keyFile,
                                            "-naccept", "1",
                                            "-quiet"};
        command.insert(command.end(), options.begin(), options.end());
        // Its standard input stays open and silent: nothing to send back.
        if (pipe(input_) != 0) throw std::runtime_error("pipe failed");
        const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        process_ = std::make_unique<testing::ChildProcess>(command, std::vector<std::string>{},
                                                           testing::StandardStreams{input_[0], out, -1});
        close(out);
        listening_ = testing::WaitForTcpListener(port_);
    }
    ~OpensslServer() {
        process_.reset();
        close(input_[0]);
        close(input_[1]);
        std::filesystem::remove_all(std::filesystem::path(output_).parent_path());
    }

    bool Listening() const { return listening_; }
    std::string PortText() const { return std::to_string(port_); }
    // What it received, once it has ended after its one connection (or after the wait).
    std::string Received(std::chrono::seconds wait = 10s) {
        process_->Finish(wait);
        std::ifstream in(output_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::uint16_t port_;
    std::string output_;
    int input_[2] = {-1, -1};
    std::unique_ptr<testing::ChildProcess> process_;
    bool listening_ = false;
};

// A short TLS 1.3 run once lost its tail: the server's session tickets, unread when the sender
// closed, turned the close into a reset that discarded what the server had not read yet.
TEST_F(SendFaults, ShortTlsRunsArriveWholeAtOpensslServer) {
    for (const char* version : {"-tls1_3", "-tls1_2"}) {
        for (const std::uint64_t count : {1, 10, 300, 1000, 3000}) {
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE(std::string(version) + " " + std::to_string(count) + " messages, run " +
                             std::to_string(run + 1));
                OpensslServer server({version});
                ASSERT_TRUE(server.Listening());
                const SendResult result =
                    RunSend({"-t", "tls", "-p", server.PortText(), "--ca-file", certificates->CaFile(), "--format",
                             "rfc5424", "--sequence", "-n", std::to_string(count), "--json", kLongText});
                EXPECT_EQ(result.status, 0) << result.err;
                EXPECT_EQ(JsonField(result.out, "sent"), count) << result.out;
                EXPECT_EQ(FrameNumbers(server.Received()), OneTo(count));
            }
        }
    }
}

// Under TLS 1.3 the client's handshake ends before the server has judged it; the refusal comes
// after the message left, and the run must not count it as delivered.
TEST_F(SendFaults, ServerThatRequiresAClientCertificateRefusesWithItsReason) {
    OpensslServer server({"-tls1_3", "-Verify", "1"});
    ASSERT_TRUE(server.Listening());
    const SendResult result =
        RunSend({"-t", "tls", "-p", server.PortText(), "--ca-file", certificates->CaFile(), "--json", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(JsonField(result.out, "unconfirmed"), 1u) << result.out;
    EXPECT_NE(result.err.find("tlsv13 alert certificate required"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("pulsegram-send: 1 of the messages sent may not have arrived"), std::string::npos)
        << result.err;
}

// With verification off, a refusal is told in the server's words, not as a verification failure.
TEST_F(SendFaults, InsecureRunTellsTheServersRefusal) {
    OpensslServer server({"-tls1_2", "-Verify", "1"});
    ASSERT_TRUE(server.Listening());
    const SendResult result = RunSend({"-t", "tls", "-p", server.PortText(), "--insecure", "--give-up", "0.5", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find("certificate verify failed"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("TLS handshake failed: "), std::string::npos) << result.err;
}

// A receiver that accepts and never reads takes a buffer's worth, then nothing: the run ends
// within the give-up time with everything else counted as failed, never as a hang.
TEST_F(SendFaults, ReceiverThatNeverReadsEndsTheRunWithinTheGiveUpTime) {
    const testing::TlsServerFiles server = certificates->Server();
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "tls" : "tcp");
        StreamReceiver receiver("127.0.0.1", tls ? &server : nullptr);
        receiver.StopReading();
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> arguments = {"-t",        tls ? "tls" : "tcp",
                                              "-p",        std::to_string(receiver.Port()),
                                              "--give-up", "1",
                                              "-n",        "10000000",
                                              "--json",    kLongText};
        if (tls) arguments.insert(arguments.begin(), {"--ca-file", certificates->CaFile()});
        const SendResult result = testing::SendProcess(arguments).Wait(30s);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_LT(took, 5s);
        const std::uint64_t sent = JsonField(result.out, "sent"), failed = JsonField(result.out, "failed");
        EXPECT_EQ(sent + failed, 10000000u) << result.out;
        EXPECT_GT(failed, 9000000u) << result.out;
        EXPECT_EQ(JsonField(result.out, "unconfirmed"), sent) << result.out;
        EXPECT_NE(result.err.find("The receiver took nothing for the whole time allowed"), std::string::npos)
            << result.err;
    }
}

// A receiver that reads 20 messages, closes in order and goes on listening: the 21st goes on a
// new connection, nothing is lost or doubled, and nothing failed.
TEST_F(SendFaults, ReceiverThatHangsUpInOrderGetsEveryMessageOnce) {
    StreamReceiver receiver;
    std::string first20;
    for (int n = 1; n <= 20; ++n) first20 += "<13>Dec 14 09:03:07 ws01 " + std::to_string(n) + " x\n";
    receiver.HangUpAfter(first20.size());
    const SendResult result =
        RunSend({"-t", "tcp", "-p", std::to_string(receiver.Port()), "-r", "50", "-n", "100", "--sequence",
                 "--hostname", "ws01", "--timestamp", "2026-12-14T09:03:07+01:00", "--json", "x"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "sent"), 100u) << result.out;
    EXPECT_EQ(JsonField(result.out, "failed"), 0u) << result.out;
    EXPECT_EQ(LineNumbers(receiver.WaitForBytes(0, 0ms)), OneTo(100));
    EXPECT_EQ(receiver.Connections(), 2u);
}

// A receiver that closes its first connection in order after reading some bytes, as a daemon
// stopped by a signal does: the bytes its system took and it never read (it tells how many) are
// lost, and the rest of what the sender wrote waits in the sender's queue. The second connection
// is read to its end.
class ReceiverThatClosesAfterReading {
public:
    explicit ReceiverThatClosesAfterReading(std::size_t readFirst) {
        // A small buffer, which its connections take on: what it takes and never reads stays small.
        const int small = 4096;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        thread_ = std::jthread([this, readFirst] { Serve(readFirst); });
    }
    ~ReceiverThatClosesAfterReading() {
        shutdown(listener_, SHUT_RDWR);
        thread_ = {};
        close(listener_);
    }
    ReceiverThatClosesAfterReading(const ReceiverThatClosesAfterReading&) = delete;
    ReceiverThatClosesAfterReading& operator=(const ReceiverThatClosesAfterReading&) = delete;

    std::uint16_t Port() const { return port_; }
    // Once the sender has ended: what was read, on both connections, and how many bytes of the
    // first the receiver's system took that it never read.
    std::string Read() {
        thread_ = {};
        return read_;
    }
    std::size_t Unread() const { return unread_; }

private:
    void Serve(std::size_t readFirst) {
        const int first = accept(listener_, nullptr, nullptr);
        if (first < 0) return;
        char piece[4096];
        while (read_.size() < readFirst) {
            const ssize_t got = recv(first, piece, std::min(sizeof piece, readFirst - read_.size()), 0);
            if (got <= 0) break;
            read_.append(piece, static_cast<std::size_t>(got));
        }
        // It stops reading a while before it closes: its buffer fills, and the sender's queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        int unread = 0;
        ioctl(first, FIONREAD, &unread);
        unread_ = static_cast<std::size_t>(unread);
        shutdown(first, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(first);  // with bytes unread: a reset
        const int second = accept(listener_, nullptr, nullptr);
        if (second < 0) return;
        for (ssize_t got; (got = recv(second, piece, sizeof piece, 0)) > 0;)
            read_.append(piece, static_cast<std::size_t>(got));
        close(second);
    }

    std::uint16_t port_ = 0;
    int listener_ = testing::Listen("127.0.0.1", port_, 4);
    std::string read_;
    std::size_t unread_ = 0;
    std::jthread thread_;
};

// A receiver that closed in order had read no more than its system acknowledged: what was still
// in the sender's queue goes again on the next connection, and only what the receiver took and
// then dropped, which no TCP sender can see, is missing.
TEST_F(SendFaults, ReceiverThatClosesInOrderGetsAgainWhatItsSystemDidNotAcknowledge) {
    ReceiverThatClosesAfterReading receiver(64 * 1024);
    const SendResult result =
        RunSend({"-t", "tcp", "-p", std::to_string(receiver.Port()), "-r", "20000", "-n", "20000", "--sequence",
                 "--hostname", "ws01", "--timestamp", "2026-12-14T09:03:07+01:00", "--json", "x"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "unconfirmed"), 0u) << result.out;
    const std::string received = receiver.Read();
    std::vector<std::uint64_t> numbers = LineNumbers(received);
    ASSERT_GT(numbers.size(), 1000u);
    EXPECT_EQ(numbers.back(), 20000u);
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "a number arrived twice";
    // The frames of the bytes the receiver never read, and one it read in part.
    const std::size_t frame = std::string("<13>Dec 14 09:03:07 ws01 10000 x\n").size();
    EXPECT_LE(20000 - numbers.size(), receiver.Unread() / (frame - 2) + 2)
        << "missing besides the " << receiver.Unread() << " bytes the receiver dropped";
}

// A receiver that resets every connection after a while: what arrived is in order without
// doubles, and the run says that messages of the reset connections may not have arrived.
TEST_F(SendFaults, ReceiverThatResetsLeavesTheRunUnconfirmed) {
    StreamReceiver receiver;
    receiver.CloseAfter(256 * 1024);
    const SendResult result = testing::SendProcess({"-t", "tcp", "-p", std::to_string(receiver.Port()), "--give-up",
                                                    "1", "--sequence", "-n", "200000", "--hostname", "ws01",
                                                    "--timestamp", "2026-12-14T09:03:07+01:00", "--json", "x"})
                                  .Wait(30s);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_GT(JsonField(result.out, "unconfirmed"), 0u) << result.out;
    EXPECT_NE(result.err.find("may not have arrived: the receiver did not confirm them."), std::string::npos)
        << result.err;
    const std::string received = receiver.WaitForBytes(0, 0ms);
    const std::vector<std::uint64_t> numbers = LineNumbers(received.substr(0, received.rfind('\n') + 1));
    ASSERT_GT(numbers.size(), 1000u);
    EXPECT_EQ(numbers.front(), 1u);
    const auto unsorted = std::is_sorted_until(numbers.begin(), numbers.end());
    EXPECT_EQ(unsorted, numbers.end()) << "order broken after " << *(unsorted - 1) << ": " << *unsorted;
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "a number arrived twice";
}

// TLS files that no connection could mend end the run at once with status 2, naming the file,
// before anything is sent: no retrying for the give-up time, no spinning.
TEST_F(SendFaults, BadTlsFilesEndTheRunAtOnce) {
    const std::string notPem = certificates->File("not-a-ca.pem");
    std::ofstream(notPem) << "not a certificate\n";
    const std::string wrongPassword = certificates->File("wrong-password");
    std::ofstream(wrongPassword) << "wrong\n";
    StreamReceiver receiver;
    const std::string port = std::to_string(receiver.Port());
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--ca-file", notPem},
         "pulsegram-send: Cannot load the CA file \"" + notPem + "\": no certificate or crl found.\n"},
        {{"--ca-file", certificates->CaFile(), "--cert", certificates->RsaCertificate(), "--key",
          certificates->ClientKey()},
         "pulsegram-send: The private key file \"" + certificates->ClientKey() +
             "\" does not belong to the certificate file \"" + certificates->RsaCertificate() +
             "\": no certificate assigned.\n"},
        {{"--ca-file", certificates->CaFile(), "--cert", certificates->ClientCertificate(), "--key",
          certificates->EncryptedClientKey(), "--key-password-file", wrongPassword},
         "pulsegram-send: Cannot load the private key file \"" + certificates->EncryptedClientKey() +
             "\": its password is missing or wrong.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> arguments = {"-t", "tls", "-p", port, "-n", "1000"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("x");
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const auto start = std::chrono::steady_clock::now();
        const SendResult result = RunSend(arguments);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        getrusage(RUSAGE_CHILDREN, &after);
        const double cpu = static_cast<double>(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                           static_cast<double>(after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6;
        EXPECT_LT(cpu, 1.0);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(receiver.Connections(), 0u);
}

// Sends one line of standard input on a connection that stays open until the daemon has written
// it, then ends the run.
void WriteALineWhileConnected(testing::RsyslogPeer& peer, const std::vector<std::string>& arguments) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);  // the program must not hold the writing end itself
    SendProcess run(arguments, "", {.inputPipe = ends[0]});
    close(ends[0]);
    const std::string line = "first line\n";
    const bool written = write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const std::size_t lines = written ? peer.WaitForLines(1, 30s).size() : 0;
    close(ends[1]);
    const SendResult result = run.Wait(30s);
    EXPECT_EQ(lines, 1u) << peer.Diagnostics();
    EXPECT_EQ(result.status, 0) << result.err;
}

// rsyslog's TLS input (OpenSSL driver) once logged "Incomplete frame at end of stream" and wrote
// part of a short run. Its gtls driver is held to that account as it is. rsyslogd 8.2302's ossl
// driver closes each connection's socket twice, a millisecond apart (close(5) = 0, then close(5) =
// -1 EBADF under strace); under load, the daemon's output file, opened for the first line in
// that moment, took the descriptor and was closed in its place, the next connection got it, and
// the daemon wrote that connection's line onto it in plain text: a capture showed the 2051 bytes
// of the line where a TLS record belonged, "wrong version number" at the sender and the line
// missing from the file. The daemon opens no other descriptor once its file is open, so the ossl
// run has its first line written while that connection is still open, and is then held to the
// same account.
TEST_F(SendFaults, ShortTlsRunsArriveWholeAtRsyslog) {
    const std::string program = testing::FindRsyslogd();
    ASSERT_FALSE(program.empty()) << "rsyslogd not found (Debian package rsyslog)";
    const testing::TlsServerFiles server = certificates->Server();
    for (const testing::TlsDriver driver : {testing::TlsDriver::GnuTls, testing::TlsDriver::OpenSsl}) {
        const bool openSsl = driver == testing::TlsDriver::OpenSsl;
        SCOPED_TRACE(openSsl ? "ossl" : "gtls");
        const std::uint16_t port = testing::FreeTcpPort();
        testing::StreamPeerInput input{true, certificates->CaFile(), server.certificateFile, server.keyFile};
        input.driver = driver;
        testing::RsyslogPeer peer(program, port, input);
        ASSERT_TRUE(peer.WaitUntilListening()) << peer.Diagnostics();
        const std::vector<std::string> tls = {
            "-t", "tls", "-p", std::to_string(port), "--ca-file", certificates->CaFile()};
        std::size_t total = 0;
        if (openSsl) {
            ASSERT_NO_FATAL_FAILURE(WriteALineWhileConnected(peer, tls));
            total = 1;
        }
        for (const std::uint64_t count : {1, 10, 300, 1000, 3000}) {
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(std::to_string(count) + " messages, run " + std::to_string(run + 1));
                std::vector<std::string> arguments = tls;
                arguments.insert(arguments.end(),
                                 {"--format", "rfc5424", "--sequence", "-n", std::to_string(count), kLongText});
                const SendResult result = RunSend(arguments);
                EXPECT_EQ(result.status, 0) << result.err << peer.Diagnostics();
                total += count;
                const std::vector<std::string> lines = peer.WaitForLines(total, 30s);
                ASSERT_EQ(lines.size(), total) << peer.Diagnostics();
                for (std::uint64_t n = 1; n <= count; ++n) {
                    const std::string msg = testing::Split(lines[total - count + n - 1], '|').back();
                    ASSERT_EQ(testing::WithoutRunAndTime(msg),
                              std::to_string(n) + " pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT " + kLongText);
                }
            }
        }
    }
}

}  // namespace
}  // namespace pulsegram
