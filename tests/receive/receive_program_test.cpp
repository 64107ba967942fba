#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "receive/listeners.h"
#include "receive/receive_process.h"
#include "send/send_process.h"
#include "support/pseudo_terminal.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"
#include "syslog/net/tls_channel.h"

namespace pulsegram::testing {
namespace {

using namespace std::chrono_literals;

// A socket of the test's own to the receiver, blocking, so that what it writes has left.
int Open(const std::string& host, std::uint16_t port, int type) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (host.find(':') != std::string::npos) {
        auto& six = reinterpret_cast<sockaddr_in6&>(address);
        six.sin6_family = AF_INET6;
        six.sin6_port = htons(port);
        inet_pton(AF_INET6, host.c_str(), &six.sin6_addr);
        length = sizeof six;
    } else {
        auto& four = reinterpret_cast<sockaddr_in&>(address);
        four.sin_family = AF_INET;
        four.sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &four.sin_addr);
        length = sizeof four;
    }
    const int socket = ::socket(address.ss_family, type | SOCK_CLOEXEC, 0);
    if (socket < 0 || connect(socket, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ADD_FAILURE() << "cannot connect to " << host << " port " << port << ": " << std::strerror(errno);
        if (socket >= 0) close(socket);
        return -1;
    }
    return socket;
}

void WriteAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ASSERT_GT(written, 0) << std::strerror(errno);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string Numbered(std::uint64_t number, const std::string& host = "sender") {
    return "<13>1 2026-12-14T10:00:00.000001Z " + host + " app - - [meta sequenceId=\"" + std::to_string(number) +
           "\"] text";
}

// Made once for every test that needs them.
const TestCertificates& Certificates() {
    static const TestCertificates certificates;
    return certificates;
}

// The arguments followed by the test receiver's certificate and key, for a TLS listener.
std::vector<std::string> WithServerFiles(std::vector<std::string> arguments) {
    const TlsServerFiles server = Certificates().Server();
    arguments.insert(arguments.end(), {"--cert", server.certificateFile, "--key", server.keyFile});
    return arguments;
}

// A TLS client of the test's own on a connection to host: its handshake done, or thrown.
class TestTlsClient {
public:
    TestTlsClient(const std::string& host, std::uint16_t port, const TlsSettings& settings)
        : socket_(Open(host, port, SOCK_STREAM)), context_(settings), channel_(context_, socket_, host) {
        fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
        channel_.Start(Deadline());
    }
    ~TestTlsClient() { close(socket_); }

    void Write(std::string_view bytes) {
        while (!bytes.empty()) bytes.remove_prefix(channel_.WriteSome(bytes, Deadline()));
    }
    // The closing alert, then the receiver's answer, or thrown when none came in time.
    void Close() { channel_.Close(Deadline()); }

private:
    static pulsegram::Deadline Deadline() { return SteadyClock::now() + std::chrono::seconds(10); }

    int socket_;
    TlsClientContext context_;
    TlsChannel channel_;
};

// Trusts the test CA and presents the given certificate, when there is one.
TlsSettings ClientSettings(const std::string& certificate = "", const std::string& key = "") {
    TlsSettings settings;
    settings.caFile = Certificates().CaFile();
    settings.certificateFile = certificate;
    settings.keyFile = key;
    return settings;
}

enum class Way { Udp, TcpLf, TcpOctet, TlsLf, TlsOctet };

const char* SchemeOf(Way way) {
    return way == Way::Udp ? "udp" : way == Way::TcpLf || way == Way::TcpOctet ? "tcp" : "tls";
}

// Each message as one datagram, or all on one connection in its framing.
void SendMessages(Way way, const std::string& host, std::uint16_t port, const std::vector<std::string>& messages) {
    std::string stream;
    for (const std::string& message : messages) {
        if (way == Way::TcpLf || way == Way::TlsLf)
            stream += message + "\n";
        else if (way != Way::Udp)
            stream += std::to_string(message.size()) + " " + message;
    }
    if (way == Way::TlsLf || way == Way::TlsOctet) {
        TestTlsClient client(host, port, ClientSettings());
        client.Write(stream);
        client.Close();
        return;
    }
    const int socket = Open(host, port, way == Way::Udp ? SOCK_DGRAM : SOCK_STREAM);
    ASSERT_GE(socket, 0);
    if (way == Way::Udp)
        for (const std::string& message : messages) WriteAll(socket, message);
    WriteAll(socket, stream);
    close(socket);
}

// 1 to 100 from the sender "good", after what a hostile peer did.
std::vector<std::string> GoodMessages() {
    std::vector<std::string> messages;
    for (int number = 1; number <= 100; ++number) messages.push_back(Numbered(number, "good"));
    return messages;
}

// The --json summary counted GoodMessages() exactly.
bool GoodCountedExactly(const std::string& json) {
    return json.find(
               "{\"key\":\"good app -\",\"received\":100,\"unique\":100,\"missing\":0,\"duplicates\":0,"
               "\"out_of_order\":0") != std::string::npos;
}

// A number of the --json summary (its first occurrence, before the streams); UINT64_MAX when absent.
std::uint64_t JsonField(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":");
    return at == std::string::npos ? UINT64_MAX : std::stoull(json.substr(at + name.size() + 3));
}

std::string JsonPart(const std::string& json, const std::string& from, const std::string& to) {
    const std::size_t start = json.find(from);
    const std::size_t end = json.find(to, start);
    return start == std::string::npos || end == std::string::npos ? "" : json.substr(start, end - start);
}

struct LossCase {
    Way way;
    const char* host;
};

class Losses : public ::testing::TestWithParam<LossCase> {};

// Left out: 4 and 9; doubled: 5; come late: 6 after 7.
TEST_P(Losses, TheSummaryNamesExactlyWhatWasLeftOutRepeatedAndReordered) {
    const LossCase& c = GetParam();
    const std::uint16_t port = c.way == Way::Udp ? FreeUdpPort() : FreeTcpPort();
    const std::string host = c.host;
    std::vector<std::string> arguments = {"--listen",
                                          std::string(SchemeOf(c.way)) + "://" +
                                              (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                                              std::to_string(port),
                                          "--expect",
                                          "10",
                                          "--json",
                                          "--idle-timeout",
                                          "1"};
    if (c.way == Way::TlsLf || c.way == Way::TlsOctet) arguments = WithServerFiles(arguments);
    ReceiveProcess receiver(arguments);
    ASSERT_TRUE(receiver.WaitUntilListening());
    std::vector<std::string> messages;
    for (const int number : {1, 2, 3, 5, 5, 7, 6, 8, 10}) messages.push_back(Numbered(number));
    SendMessages(c.way, host, port, messages);
    const ReceiveResult result = receiver.Wait(30s);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), 9u) << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), 8u);
    EXPECT_EQ(JsonField(result.out, "missing"), 2u);
    EXPECT_EQ(JsonField(result.out, "duplicates"), 1u);
    EXPECT_EQ(JsonField(result.out, "out_of_order"), 1u);
    EXPECT_EQ(JsonField(result.out, "unparsed"), 0u);
    EXPECT_EQ(JsonPart(result.out, "\"missing_ranges\"", ",\"streams\""),
              "\"missing_ranges\":[[4,4,\"sender app -\"],[9,9,\"sender app -\"]]");
    EXPECT_NE(result.out.find("\"key\":\"sender app -\""), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("received 9  unique 8  missing 2  duplicates 1  out of order 1"), std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, Losses,
                         ::testing::Values(LossCase{Way::Udp, "127.0.0.1"}, LossCase{Way::Udp, "::1"},
                                           LossCase{Way::TcpLf, "127.0.0.1"}, LossCase{Way::TcpLf, "::1"},
                                           LossCase{Way::TcpOctet, "127.0.0.1"}, LossCase{Way::TcpOctet, "::1"},
                                           LossCase{Way::TlsLf, "127.0.0.1"}, LossCase{Way::TlsOctet, "::1"}));

std::string LocalAddressText(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return PeerText(address);
}

// Datagrams from sockets that differ in their port alone, or in their family alone, are
// streams of their own by peer, each named by its own address.
TEST(ReceiveProgram, EachDatagramIsToldByItsOwnPeer) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"--listen", "udp://127.0.0.1:" + std::to_string(port), "--listen",
                             "udp://[::1]:" + std::to_string(port), "--by", "peer", "--expect", "2", "--json",
                             "--idle-timeout", "5"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    std::vector<int> sockets = {Open("127.0.0.1", port, SOCK_DGRAM), Open("127.0.0.1", port, SOCK_DGRAM),
                                Open("::1", port, SOCK_DGRAM)};
    std::vector<std::string> peers;
    for (const int socket : sockets) {
        ASSERT_GE(socket, 0);
        peers.push_back(LocalAddressText(socket));
    }
    // Taken in turns, so that each datagram comes from another peer than the one before.
    for (const int number : {1, 2})
        for (const int socket : sockets) WriteAll(socket, Numbered(number));
    for (const int socket : sockets) close(socket);
    const ReceiveResult result = receiver.Wait(30s);

    EXPECT_EQ(result.status, 0) << result.err << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), 6u) << result.out;
    for (const std::string& peer : peers)
        EXPECT_NE(result.out.find("{\"key\":\"" + peer + "\",\"received\":2,\"unique\":2,"), std::string::npos)
            << peer << " in " << result.out;
}

TEST(ReceiveProgram, EndsWithStatus0AsSoonAsEveryStreamBroughtEveryNumber) {
    const std::uint16_t port = FreeTcpPort();
    // The idle timeout would end the run only after the test's limit: only completion ends it.
    ReceiveProcess receiver(
        {"-t", "tcp", "-p", std::to_string(port), "--expect", "3", "--json", "--idle-timeout", "300"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    // Each stream on a connection of its own, beta whole before alpha's last: however the
    // receiver's reads fall, alpha completes with beta already there to be read.
    const int alpha = Open("127.0.0.1", port, SOCK_STREAM);
    const int beta = Open("127.0.0.1", port, SOCK_STREAM);
    ASSERT_GE(alpha, 0);
    ASSERT_GE(beta, 0);
    WriteAll(alpha, Numbered(3, "alpha") + "\n" + Numbered(2, "alpha") + "\n");
    WriteAll(beta, Numbered(3, "beta") + "\n" + Numbered(2, "beta") + "\n" + Numbered(1, "beta") + "\n");
    WriteAll(alpha, Numbered(1, "alpha") + "\n");
    close(alpha);
    close(beta);
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "unique"), 6u) << result.out;
    EXPECT_EQ(JsonField(result.out, "out_of_order"), 4u);
    EXPECT_NE(result.out.find("{\"key\":\"alpha app -\",\"received\":3,\"unique\":3,\"missing\":0"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("{\"key\":\"beta app -\",\"received\":3,\"unique\":3,\"missing\":0"), std::string::npos);
}

// Ordinary text that starts with digits is no number: nginx's status codes and a number at the
// top of 64 bits make no stream and nothing missing, unless first words are asked for; a run that
// expected numbers and got none, or got some without, says so.
TEST(ReceiveProgram, NumbersComeOnlyFromMarksAndTheSummarySaysWhatItCouldNotSee) {
    const std::vector<std::string> nginx = {
        "<13>Dec 14 09:03:07 web nginx: 404 GET /a", "<13>Dec 14 09:03:07 web nginx: 200 GET /b",
        "<13>Dec 14 09:03:07 web nginx: 200 GET /c", "<13>Dec 14 09:03:07 web nginx: 301 GET /d",
        "<13>Dec 14 09:03:07 web nginx: 18446744073709551615 x"};
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> messages;
        int status;
        std::vector<std::string> summary;
        std::string json;
    } cases[] = {
        {"plain text",
         {},
         nginx,
         0,
         {"received 5  no numbered messages  unparsed 0", "  no latency measured"},
         "\"missing_ranges\":[],\"streams\":[],\"steps\":[],\"latency_ms\":null}"},
        {"expected but none came",
         {"--expect", "5"},
         nginx,
         1,
         {"received 5  no numbered messages  missing 5  unparsed 0"},
         "\"missing_ranges\":[[1,5,null]],\"streams\":[],\"steps\":[],\"latency_ms\":null}"},
        {"first words asked for",
         {"--first-word"},
         nginx,
         1,
         {"received 5  unique 4  missing 18446744073709551611  duplicates 1"},
         "\"streams\":[{\"key\":\"web nginx\",\"received\":5,\"unique\":4,"},
        {"some marked, some not",
         {},
         {Numbered(1), "<13>Dec 14 09:03:07 web nginx: 404 GET /a", Numbered(2)},
         0,
         {"received 3  unique 2  missing 0  duplicates 0  out of order 0  unparsed 0", "  unnumbered 1"},
         "\"streams\":[{\"key\":\"sender app -\",\"received\":2,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = FreeUdpPort();
        std::vector<std::string> arguments = {"-p", std::to_string(port), "--json", "--idle-timeout", "1"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ReceiveProcess receiver(arguments);
        ASSERT_TRUE(receiver.WaitUntilListening());
        SendMessages(Way::Udp, "127.0.0.1", port, c.messages);
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& part : c.summary) EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
        EXPECT_NE(result.out.find(c.json), std::string::npos) << result.out;
    }
}

TEST(ReceiveProgram, PrintsEachMessageAsOneLineWithControlBytesEscaped) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--idle-timeout", "1"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SendMessages(Way::Udp, "127.0.0.1", port, {"<13>plain", std::string("tab\there\001\xc3\xa9", 11)});
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "<13>plain\ntab\\there\\001\\303\\251\n");
    EXPECT_NE(result.err.find("unparsed 1"), std::string::npos) << result.err;
}

TEST(ReceiveProgram, JsonLinesCarryTheParsedFields) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--idle-timeout", "1", "--output-format", "json"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SendMessages(Way::Udp, "127.0.0.1", port,
                 {"<165>1 2026-12-14T10:00:00.5+01:00 host app 42 ID7 [x@1 a=\"q\\\"\"][meta sequenceId=\"1\"] "
                  "hi \"you\""});
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find(",\"peer\":")),
              "{\"format\":\"rfc5424\",\"facility\":20,\"facility_name\":\"local4\",\"severity\":5,"
              "\"severity_name\":\"notice\",\"timestamp\":\"2026-12-14T10:00:00.500000+01:00\",\"host\":\"host\","
              "\"app_name\":\"app\",\"procid\":\"42\",\"msgid\":\"ID7\",\"sd\":{\"x@1\":{\"a\":\"q\\\"\"},"
              "\"meta\":{\"sequenceId\":\"1\"}},\"msg\":\"hi \\\"you\\\"\",\"sequence\":1")
        << result.out;
    EXPECT_NE(result.out.find(",\"transport\":\"udp\",\"arrival\":\"20"), std::string::npos) << result.out;
}

// A byte that is no UTF-8 is not the character of the same number: the fields show it as U+FFFD
// and the line carries the message's bytes apart. An RFC 3164 stamp stays, as it was written.
TEST(ReceiveProgram, JsonLinesTellBytesThatAreNoUtf8FromCharacters) {
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(
        {"-t", "tcp", "-p", std::to_string(port), "--idle-timeout", "1", "--output-format", "json"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SendMessages(Way::TcpLf, "127.0.0.1", port,
                 {"<13>Dec  4 10:00:00 host app: bad \xff", "<13>Dec 14 10:00:00.25 host app: good \xc3\xbf"});
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::size_t secondLine = result.out.find('\n') + 1;
    const std::string bad = result.out.substr(0, secondLine);
    const std::string good = result.out.substr(secondLine);
    EXPECT_NE(bad.find("\"timestamp\":\"Dec  4 10:00:00\",\"host\":\"host\""), std::string::npos) << bad;
    EXPECT_NE(bad.find("\"msg\":\"bad \\ufffd\""), std::string::npos) << bad;
    EXPECT_NE(bad.find(",\"raw_base64\":\"PDEzPkRlYyAgNCAxMDowMDowMCBob3N0IGFwcDogYmFkIP8=\"}\n"), std::string::npos)
        << bad;
    EXPECT_NE(good.find("\"timestamp\":\"Dec 14 10:00:00.25\","), std::string::npos) << good;
    EXPECT_NE(good.find("\"msg\":\"good \xc3\xbf\""), std::string::npos) << good;
    EXPECT_EQ(good.find("raw_base64"), std::string::npos) << good;
}

TEST(ReceiveProgram, AListenerThatCannotBeOpenedEndsWithStatus1NamingTheAddress) {
    SilentListener taken;
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(taken.Port())});
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pulsegram-receive: Cannot listen on tcp://127.0.0.1:" + std::to_string(taken.Port()) +
                              ": Address already in use\n");
}

TEST(ReceiveProgram, ACommandLineThatCannotBeRunEndsWithStatus2) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"-t", "tls"},
        {"-p", "0"},
        {"-p", "65536"},
        {"--listen", "ftp://127.0.0.1:21"},
        {"--listen", "tcp://::1:514"},
        {"--listen", "tcp://127.0.0.1:99999"},
        {"--listen", "tcp://127.0.0.1:514", "-p", "515"},
        {"--by", "host"},
        {"--expect", "0"},
        {"--idle-timeout", "-1"},
        {"--output-format", "json", "--json"},
        {"surplus"},
        {"-t", "tls", "--cert", Certificates().Server().certificateFile},
        {"--listen", "tls://127.0.0.1", "--key", Certificates().Server().keyFile},
        {"-t", "tcp", "--cert", Certificates().Server().certificateFile, "--key", Certificates().Server().keyFile},
        {"--ca-file", Certificates().CaFile()},
        {"--listen", "tcp://127.0.0.1:1514", "--key-password-file", "/dev/null"},
        {"--handshake-timeout", "5"},
    };
    for (const auto& arguments : commandLines) {
        ReceiveProcess receiver(arguments);
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, 2) << arguments[0] << " " << result.err;
        EXPECT_NE(result.err.find("(see pulsegram-receive --help)"), std::string::npos) << result.err;
    }
}

// Found before anything listens, with the file and the reason.
TEST(ReceiveProgram, TlsFilesThatCannotBeUsedEndWithStatus2) {
    const TestCertificates& files = Certificates();
    const std::string passwordFile = files.File("receiver-password");
    std::ofstream(passwordFile) << "wrong\n";
    const std::string pipe = files.File("receiver-password-pipe");
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    const std::string endless = files.File("receiver-password-without-end");
    std::ofstream(endless) << std::string(5000, 'p');
    const struct {
        std::vector<std::string> arguments;
        std::string told;
    } cases[] = {
        {{"--cert", files.File("missing.pem"), "--key", files.Server().keyFile},
         "Cannot load the certificate file \"" + files.File("missing.pem") + "\": No such file or directory."},
        {{"--cert", files.Server().certificateFile, "--key", files.ClientKey()},
         "Cannot load the private key file \"" + files.ClientKey() + "\": key values mismatch."},
        {{"--cert", files.ClientCertificate(), "--key", files.EncryptedClientKey(), "--key-password-file",
          passwordFile},
         "Cannot load the private key file \"" + files.EncryptedClientKey() + "\": its password is missing or wrong."},
        {{"--cert", files.Server().certificateFile, "--key", files.Server().keyFile, "--ca-file", files.File("none")},
         "Cannot load the CA file \"" + files.File("none") + "\": No such file or directory."},
        // Neither a pipe that nobody writes to nor a device without end holds up the start.
        {{"--cert", files.ClientCertificate(), "--key", files.EncryptedClientKey(), "--key-password-file", pipe},
         "Cannot load the key password file \"" + pipe + "\": not a regular file."},
        {{"--cert", files.ClientCertificate(), "--key", files.EncryptedClientKey(), "--key-password-file", "/dev/zero"},
         "Cannot load the key password file \"/dev/zero\": not a regular file."},
        {{"--cert", files.ClientCertificate(), "--key", files.EncryptedClientKey(), "--key-password-file", endless},
         "Cannot load the key password file \"" + endless + "\": no line end within its first 4096 bytes."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-t", "tls", "-p", std::to_string(FreeTcpPort())};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ReceiveProcess receiver(arguments);
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.err.rfind("pulsegram-receive: " + c.told, 0), 0u) << result.err;
        EXPECT_EQ(result.err.find("listening"), std::string::npos) << result.err;
    }
}

// An encrypted key takes its password from a file as pulsegram-send's does: its first line, a CR
// before the LF not part of it. A key or password file that others may read is used, with a
// warning for each, as ssh warns of keys.
TEST(ReceiveProgram, AnEncryptedKeyIsReadWithItsPasswordFile) {
    const TestCertificates& files = Certificates();
    const std::string passwordFile = files.File("receiver-right-password");
    std::ofstream(passwordFile) << TestCertificates::Password() << "\r\nnext line\n";
    const std::string openKey = files.File("receiver-open.key");
    std::filesystem::copy_file(files.EncryptedClientKey(), openKey, std::filesystem::copy_options::overwrite_existing);
    using std::filesystem::perms;
    const struct {
        perms mode;
        std::string key;
        std::vector<std::string> warnings;
    } cases[] = {
        {perms::owner_read | perms::owner_write, files.EncryptedClientKey(), {}},
        {perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
         openKey,
         {"the key password file \"" + passwordFile + "\" is open to others (mode 0644)",
          "the private key file \"" + openKey + "\" is open to others (mode 0644)"}},
    };
    for (const auto& c : cases) {
        std::filesystem::permissions(passwordFile, c.mode);
        std::filesystem::permissions(c.key, c.mode | perms::owner_read);
        const std::uint16_t port = FreeTcpPort();
        ReceiveProcess receiver({"-t", "tls", "-p", std::to_string(port), "--cert", files.ClientCertificate(), "--key",
                                 c.key, "--key-password-file", passwordFile, "--duration", "0.2"});
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string told;
        for (const std::string& warning : c.warnings)
            told += "pulsegram-receive: warning: " + warning + "; it should be readable by its owner alone.\n";
        EXPECT_EQ(result.err.rfind(
                      told + "pulsegram-receive: listening on tls://127.0.0.1:" + std::to_string(port) + "\n", 0),
                  0u)
            << result.err;
    }
}

TEST(ReceiveProgram, CtrlCEndsTheRunWithItsSummary) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port)});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SendMessages(Way::Udp, "127.0.0.1", port, {Numbered(1), Numbered(2)});
    std::this_thread::sleep_for(200ms);
    receiver.Signal(SIGINT);
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("pulsegram-receive: received 2  unique 2  missing 0"), std::string::npos) << result.err;
}

TEST(ReceiveProgram, TheStatusLineOnATerminalIsClearedBeforeEveryOtherLine) {
    PseudoTerminal terminal(200);
    ASSERT_TRUE(terminal.Opened());
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--json", "--duration", "2"}, terminal.Side());
    terminal.CloseSide();
    ASSERT_TRUE(WaitForTcpListener(port));
    SendMessages(Way::TcpLf, "127.0.0.1", port, {Numbered(1), Numbered(2), Numbered(3)});
    std::this_thread::sleep_for(700ms);
    const int broken = Open("127.0.0.1", port, SOCK_STREAM);
    WriteAll(broken, "9 <13>");
    close(broken);
    const std::string shown = terminal.ReadUntilQuiet(5s);
    EXPECT_EQ(receiver.Wait(30s).status, 1);
    const auto seen = [&shown](const char* pattern) { return std::regex_search(shown, std::regex(pattern)); };
    EXPECT_TRUE(seen("\rreceived 3  [0-9]+/s  missing 0  connections 0\033\\[K")) << shown;
    EXPECT_TRUE(seen("\r\033\\[Kpulsegram-receive: tcp://127.0.0.1:[0-9]+ from 127.0.0.1:[0-9]+: The stream ended"))
        << shown;
    EXPECT_TRUE(seen("\r\033\\[Kpulsegram-receive: received 3  unique 3  missing 0")) << shown;
}

// Under --expect the status line counts as missing only what is below the highest number seen:
// the numbers above it may yet come.
TEST(ReceiveProgram, TheStatusLineCountsWhatIsMissingSoFar) {
    PseudoTerminal terminal(200);
    ASSERT_TRUE(terminal.Opened());
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--expect", "1000", "-o", "/dev/null"},
                            terminal.Side());
    terminal.CloseSide();
    ASSERT_TRUE(WaitForTcpListener(port));
    const int socket = Open("127.0.0.1", port, SOCK_STREAM);
    ASSERT_GE(socket, 0);
    std::string bytes;
    for (const int number : {1, 2, 3, 5, 6}) bytes += Numbered(number) + "\n";
    WriteAll(socket, bytes);
    // The status line is redrawn every quarter of a second.
    std::this_thread::sleep_for(1s);
    receiver.Signal(SIGINT);
    const std::string shown = terminal.ReadUntilQuiet(5s);
    close(socket);
    EXPECT_EQ(receiver.Wait(30s).status, 1);
    EXPECT_TRUE(std::regex_search(shown, std::regex("\rreceived 5  [0-9]+/s  missing 1  connections 1\033\\[K")))
        << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("received 5  unique 5  missing 995"))) << shown;
}

// --idle-timeout waits for messages: a sender that trickles a message's bytes, never ending it,
// keeps no run open, and its unended bytes are no message that would stretch the run's time.
TEST(ReceiveProgram, TheIdleTimeoutWaitsForMessagesNotBytes) {
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--json", "--idle-timeout", "1"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    const int socket = Open("127.0.0.1", port, SOCK_STREAM);
    ASSERT_GE(socket, 0);
    WriteAll(socket, Numbered(1) + "\n");
    // Far longer than the idle timeout, unless the receiver goes and the connection with it.
    constexpr int kBytes = 60;
    int trickled = 0;
    std::thread trickle([&] {
        for (; trickled < kBytes; ++trickled) {
            std::this_thread::sleep_for(250ms);
            if (send(socket, "x", 1, MSG_NOSIGNAL) != 1) break;
        }
    });
    const ReceiveResult result = receiver.Wait(60s);
    trickle.join();
    close(socket);

    EXPECT_LT(trickled, kBytes);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), 1u) << result.out;
    EXPECT_EQ(JsonField(result.out, "cut_off_at_end"), 1u) << result.out;
    EXPECT_NE(result.out.find("\"seconds\":0.000000,"), std::string::npos) << result.out;
}

// Connections opened and dropped before their first byte, half with a reset.
void OpenAndDrop(const std::string& host, std::uint16_t port, int count) {
    for (int i = 0; i < count; ++i) {
        const int socket = Open(host, port, SOCK_STREAM);
        if (i % 2) {
            const linger reset{1, 0};
            setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        close(socket);
    }
}

// The connections a hostile peer opens, and what the receiver must say about each.
struct Hostile {
    const char* name;
    std::string bytes;
    const char* told;
};

TEST(ReceiveProgram, HostileConnectionsAreReportedAndTheNextGoodOneIsCountedExactly) {
    std::mt19937 random(20261214);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    noise[0] = 'x';
    const std::vector<Hostile> hostiles = {
        {"a truncated octet count", "12 <13>1 - -", "The stream ended inside a frame"},
        {"a huge MSG-LEN", "70000 ", "announced a message of 70000 bytes; the limit is 65536"},
        {"a MSG-LEN of too many digits", "99999999999 ", "announced a message length of more than"},
        {"random bytes", noise, ""},
    };
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(
        {"-t", "tcp", "-p", std::to_string(port), "--expect", "100", "--json", "--idle-timeout", "300"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    for (const Hostile& hostile : hostiles) {
        const int socket = Open("127.0.0.1", port, SOCK_STREAM);
        WriteAll(socket, hostile.bytes);
        close(socket);
    }
    OpenAndDrop("127.0.0.1", port, 1000);
    // One byte a second holds up no one.
    const int slow = Open("127.0.0.1", port, SOCK_STREAM);
    WriteAll(slow, "<");
    SendMessages(Way::TcpOctet, "127.0.0.1", port, GoodMessages());
    std::this_thread::sleep_for(1s);
    WriteAll(slow, "1");
    const ReceiveResult result = receiver.Wait(30s);
    close(slow);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(GoodCountedExactly(result.out)) << result.out;
    EXPECT_EQ(JsonField(result.out, "broken_connections"), 3u) << result.err;
    EXPECT_GE(JsonField(result.out, "connections"), 1005u);
    for (const Hostile& hostile : hostiles)
        EXPECT_NE(result.err.find(hostile.told), std::string::npos) << hostile.name << "\n" << result.err;
    // The random bytes are messages of LF framing that parse as nothing: kept and counted. The slow
    // connection's two bytes, still open at the end, are no message.
    EXPECT_GT(JsonField(result.out, "unparsed"), 1u);
    EXPECT_EQ(JsonField(result.out, "cut_off_at_end"), 1u);
    EXPECT_NE(result.err.find(": the run ended inside a message, which is not counted\n"), std::string::npos)
        << result.err;
}

TEST(ReceiveProgram, ADatagramOverTheLimitIsReportedAndNotCounted) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--max-size", "100", "--json", "--idle-timeout", "1"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SendMessages(Way::Udp, "127.0.0.1", port, {std::string(100, 'a'), std::string(101, 'b')});
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(JsonField(result.out, "received"), 1u) << result.out;
    EXPECT_EQ(JsonField(result.out, "oversize_datagrams"), 1u);
    EXPECT_NE(result.err.find("a datagram of more than 100 bytes (--max-size) was not counted"), std::string::npos)
        << result.err;
}

// A burst sent while the receiver is stopped fills its socket's buffer and is dropped whole: no
// datagram comes after it to tell the drops, and without --expect no number is missing, so only
// the socket's own count can say that anything was lost.
TEST(ReceiveProgram, ABurstDroppedWholeIsCountedAsKernelDrops) {
    std::uint64_t largestBuffer = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> largestBuffer;
    // Well past what the receiver's buffer holds of datagrams of 1 KB: twice its 32 MiB, or of
    // rmem_max when it may not force its size.
    const std::uint64_t burst = std::max<std::uint64_t>(largestBuffer, 32 << 20) * 2 / 1000 + 20000;
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--json", "--idle-timeout", "3"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    const int socket = Open("127.0.0.1", port, SOCK_DGRAM);
    ASSERT_GE(socket, 0);
    receiver.Signal(SIGSTOP);
    const std::string padding(1000, 'x');
    for (std::uint64_t number = 1; number <= burst; ++number) {
        const std::string message = Numbered(number) + padding;
        ASSERT_EQ(send(socket, message.data(), message.size(), 0), static_cast<ssize_t>(message.size()))
            << std::strerror(errno);
    }
    close(socket);
    receiver.Signal(SIGCONT);
    const ReceiveResult result = receiver.Wait(60s);

    EXPECT_EQ(result.status, 1) << result.err;
    const std::uint64_t received = JsonField(result.out, "received");
    const std::uint64_t dropped = JsonField(result.out, "kernel_drops");
    EXPECT_LT(received, burst) << result.out;
    EXPECT_EQ(received + dropped, burst) << result.out;
    EXPECT_EQ(JsonField(result.out, "missing"), 0u) << result.out;
    EXPECT_NE(result.err.find("kernel drops " + std::to_string(dropped)), std::string::npos) << result.err;
}

// A receiver held up past its idle time (stopped, or on a busy machine) finds the datagrams that
// came meanwhile waiting in its socket: it reads them before it ends, rather than end unread.
TEST(ReceiveProgram, AReceiverHeldUpPastItsIdleTimeReadsWhatWaitedBeforeItEnds) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--json", "--idle-timeout", "0.5"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    receiver.Signal(SIGSTOP);
    std::vector<std::string> messages;
    for (int number = 1; number <= 100; ++number) messages.push_back(Numbered(number));
    SendMessages(Way::Udp, "127.0.0.1", port, messages);
    std::this_thread::sleep_for(1s);
    receiver.Signal(SIGCONT);
    const ReceiveResult result = receiver.Wait(30s);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "unique"), 100u) << result.out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++found;
    return found;
}

// Waits until the file holds text, or the wait is over; what it holds then.
std::string WaitForText(const std::string& path, const std::string& text, std::chrono::seconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    std::string held = ReadFile(path);
    while (held.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        held = ReadFile(path);
    }
    return held;
}

// Lines reach standard output or --output (-q quiets the terminal, not the file) while the run
// goes on, so that a pipe or `tail -f` sees them as they arrive and a killed receiver loses none.
TEST(ReceiveProgram, EachLineIsWrittenAsItArrives) {
    // The second message's number, as a text line and as a JSON line carry it.
    const char* const secondAsText = "sequenceId=\"2\"";
    const char* const secondAsJson = "\"sequenceId\":\"2\"";
    const struct {
        std::vector<std::string> arguments;
        const char* file;
        const char* second;
    } cases[] = {
        {{}, "out", secondAsText},
        {{"--output-format", "json"}, "out", secondAsJson},
        {{"-o", "lines"}, "lines", secondAsText},
        {{"-q", "-o", "lines"}, "lines", secondAsText},
        {{"--json", "-o", "lines"}, "lines", secondAsText},
    };
    for (const auto& c : cases) {
        const std::uint16_t port = FreeTcpPort();
        std::vector<std::string> arguments = {"-t", "tcp", "-p", std::to_string(port), "--idle-timeout", "300"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string lines = Certificates().File("lines-" + std::to_string(port));
        std::replace(arguments.begin(), arguments.end(), std::string("lines"), lines);
        ReceiveProcess receiver(arguments);
        // -q says nothing when it listens.
        ASSERT_TRUE(WaitForTcpListener(port));
        // The connection stays open: nothing of its end may be what lets the lines out.
        const int socket = Open("127.0.0.1", port, SOCK_STREAM);
        WriteAll(socket, Numbered(1) + "\n" + Numbered(2) + "\n");
        const std::string file = c.file == std::string("out") ? receiver.Path("out") : lines;
        const std::string shown = WaitForText(file, c.second, 10s);
        EXPECT_EQ(Occurrences(shown, "sequenceId"), 2u) << c.arguments.size() << " " << c.file << ": " << shown;
        receiver.Signal(SIGKILL);
        receiver.Wait(30s);
        close(socket);
        std::remove(lines.c_str());
    }
}

// A full disk, on standard output or --output, ends the run with status 1 and a line, after
// which the summary still comes.
TEST(ReceiveProgram, LinesThatCannotBeWrittenEndTheRunWithStatus1) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const struct {
        std::vector<std::string> arguments;
        int output;
        const char* told;
    } cases[] = {
        {{"-o", "/dev/full"}, -1, "Cannot write the message lines to --output \"/dev/full\": No space left on device."},
        {{}, full, "Cannot write the message lines to standard output: No space left on device."},
    };
    for (const auto& c : cases) {
        const std::uint16_t port = FreeUdpPort();
        std::vector<std::string> arguments = {"-p", std::to_string(port), "--idle-timeout", "300"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ReceiveProcess receiver(arguments, -1, c.output);
        ASSERT_TRUE(receiver.WaitUntilListening());
        SendMessages(Way::Udp, "127.0.0.1", port, {Numbered(1)});
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("pulsegram-receive: " + std::string(c.told) + "\n"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("pulsegram-receive: received 1  unique 1"), std::string::npos) << result.err;
    }
    close(full);
}

// How many faults of a kind the lines tell: each told on its own line, and those held back told
// as a count ("<listener>: <fault> (N more like it not shown)").
std::uint64_t FaultsTold(const std::string& err, const std::string& fault) {
    std::uint64_t told = Occurrences(err, ": " + fault + "\n");
    const std::string heldBack = ": " + fault + " (";
    for (std::size_t at = 0; (at = err.find(heldBack, at)) != std::string::npos; at += heldBack.size())
        told += std::stoull(err.substr(at + heldBack.size()));
    return told;
}

// A flood of failed handshakes is told in a few lines, each kind once a second with a count of
// the rest, while the summary counts every one and the good sender after them exactly.
TEST(ReceiveTls, AFloodOfFailedHandshakesIsToldInAFewLinesAndCountedExactly) {
    constexpr int kFailures = 500;
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(WithServerFiles(
        {"-t", "tls", "-p", std::to_string(port), "--expect", "100", "--json", "--idle-timeout", "300"}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    for (int i = 0; i < kFailures; ++i) {
        const int socket = Open("127.0.0.1", port, SOCK_STREAM);
        WriteAll(socket, Numbered(1) + "\n");
        close(socket);
    }
    SendMessages(Way::TlsOctet, "127.0.0.1", port, GoodMessages());
    const ReceiveResult result = receiver.Wait(60s);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(GoodCountedExactly(result.out)) << result.out;
    EXPECT_EQ(JsonField(result.out, "tls_failures"), static_cast<std::uint64_t>(kFailures));
    EXPECT_EQ(FaultsTold(result.err, "TLS handshake failed: wrong version number"),
              static_cast<std::uint64_t>(kFailures))
        << result.err;
    // A line a second and its count, for as long as the flood lasts.
    EXPECT_LT(Occurrences(result.err, "\n"), 100u) << result.err;
}

// With --ca-file only senders with a certificate from that CA are taken; each one refused (the
// test's own client without a certificate or with one from another CA, openssl s_client without
// one) is a line naming the listener, the peer and OpenSSL's reason, and is counted.
TEST(ReceiveTls, MutualTlsTakesOnlySendersWithACertificateFromTheCa) {
    const TestCertificates& files = Certificates();
    const std::uint16_t port = FreeTcpPort();
    const std::string lines = files.File("mutual-lines");
    ReceiveProcess receiver(
        WithServerFiles({"-t", "tls", "-p", std::to_string(port), "--ca-file", files.CaFile(), "--expect", "1000",
                         "--json", "--idle-timeout", "300", "--output-format", "json", "--output", lines}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    const TlsSettings refused[] = {
        ClientSettings(),
        ClientSettings(files.ServerOfOtherCa().certificateFile, files.ServerOfOtherCa().keyFile),
    };
    for (const TlsSettings& settings : refused) {
        // TLS 1.3 ends the client's handshake before the receiver has checked its certificate:
        // the refusal comes at the latest as the answer to the close.
        EXPECT_ANY_THROW({
            TestTlsClient client("127.0.0.1", port, settings);
            client.Write(Numbered(1) + "\n");
            client.Close();
        });
    }
    // OpenSSL's own client, without a certificate, its input at its end at once.
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ChildProcess openssl(
        {"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-CAfile", files.CaFile(), "-quiet"},
        {}, StandardStreams{nothing, nothing, nothing});
    close(nothing);
    EXPECT_NE(openssl.Finish(30s), 0);
    const SendResult sent =
        RunSend({"-t", "tls", "-H", "127.0.0.1", "-p", std::to_string(port), "--ca-file", files.CaFile(), "--cert",
                 files.ClientCertificate(), "--key", files.ClientKey(), "--sequence", "-n", "1000", "mutual"});
    EXPECT_EQ(sent.status, 0) << sent.err << sent.summary;
    const ReceiveResult result = receiver.Wait(60s);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), 1000u) << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), 1000u);
    EXPECT_EQ(JsonField(result.out, "missing"), 0u);
    EXPECT_EQ(JsonField(result.out, "tls_failures"), 3u);
    const std::string listener = "pulsegram-receive: tls://127.0.0.1:" + std::to_string(port) + " from 127.0.0.1:";
    EXPECT_EQ(FaultsTold(result.err, "TLS handshake failed: peer did not return a certificate"), 2u) << result.err;
    EXPECT_TRUE(std::regex_search(
        result.err, std::regex(listener + "[0-9]+: TLS handshake failed: peer did not return a certificate\n")))
        << result.err;
    EXPECT_TRUE(
        std::regex_search(result.err, std::regex(listener + "[0-9]+: TLS handshake failed: certificate verify failed: "
                                                            "unable to get local issuer certificate\n")))
        << result.err;
    EXPECT_NE(result.err.find("TLS failures 3"), std::string::npos) << result.err;
    EXPECT_EQ(Occurrences(ReadFile(lines), ",\"transport\":\"tls\","), 1000u);
}

// OpenSSL's own client on a blocking connection to the receiver, for what the channel would not
// do: a closing alert alone, key updates, a receive buffer that is never read.
class OpenSslClient {
public:
    // receiveBuffer: SO_RCVBUF before the connection, when not 0.
    explicit OpenSslClient(std::uint16_t port, int receiveBuffer = 0)
        : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
          context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free),
          session_(nullptr, SSL_free) {
        if (receiveBuffer > 0) setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        // No call waits for long: a write the receiver does not read fails instead.
        const timeval wait{1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        EXPECT_EQ(SSL_CTX_load_verify_locations(context_.get(), Certificates().CaFile().c_str(), nullptr), 1);
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        session_.reset(SSL_new(context_.get()));
        SSL_set_fd(session_.get(), socket_);
        EXPECT_EQ(SSL_connect(session_.get()), 1);
    }
    ~OpenSslClient() { close(socket_); }

    SSL* Session() const { return session_.get(); }
    bool Write(const std::string& bytes) {
        return SSL_write(session_.get(), bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }
    // Sends a key update, asking for the receiver's own or not; false when it could not leave.
    bool UpdateKeys(int type) {
        return SSL_key_update(session_.get(), type) == 1 && SSL_do_handshake(session_.get()) == 1;
    }

private:
    int socket_;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    std::unique_ptr<SSL, decltype(&SSL_free)> session_;
};

// RFC 5425: a closing alert is answered with one. A closed connection alone would satisfy
// pulsegram-send, so OpenSSL's own client asks: its second SSL_shutdown gives 1 only once the
// receiver's alert came.
TEST(ReceiveTls, ASendersClosingAlertIsAnsweredWithOurs) {
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(
        WithServerFiles({"-t", "tls", "-p", std::to_string(port), "--expect", "1", "--json", "--idle-timeout", "300"}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    OpenSslClient client(port);
    ASSERT_TRUE(client.Write(Numbered(1) + "\n"));
    EXPECT_EQ(SSL_shutdown(client.Session()), 0);
    EXPECT_EQ(SSL_shutdown(client.Session()), 1);
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), 1u) << result.out;
}

// TLS 1.3 lets a sender ask for key updates. One that asks and never reads fills the receiver's
// socket with the answers; the receiver must then wait for room, not spin on the unread bytes
// that keep the socket readable, and end the session at its deadline. One that sends updates
// without end is ended at the limit. Either is told and counted, and the good sender beside
// them is counted exactly.
TEST(ReceiveTls, SendersThatAbuseKeyUpdatesAreEndedWithoutSpinningAndTheGoodOneIsCounted) {
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(WithServerFiles({"-t", "tls", "-p", std::to_string(port), "--expect", "100", "--json",
                                             "--idle-timeout", "300", "--handshake-timeout", "5"}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    OpenSslClient neverReads(port, 4096);
    int asked = 0;
    while (asked < static_cast<int>(TlsChannel::kMostKeyUpdates) && neverReads.UpdateKeys(SSL_KEY_UPDATE_REQUESTED))
        ++asked;
    // Once the answers fill the socket the receiver stops reading that connection and sleeps
    // until its deadline: a half second in which it used next to no processor time comes well
    // before that, however slowly it took the updates before.
    bool slept = false;
    for (const Deadline end = SteadyClock::now() + 4s; !slept && SteadyClock::now() < end;) {
        const auto before = receiver.ProcessorTime();
        std::this_thread::sleep_for(500ms);
        slept = receiver.ProcessorTime() - before < 50ms;
    }
    OpenSslClient endless(port);
    int sent = 0;
    while (sent <= static_cast<int>(TlsChannel::kMostKeyUpdates) && endless.UpdateKeys(SSL_KEY_UPDATE_NOT_REQUESTED))
        ++sent;
    // Both ended, however long a loaded machine took to reach the first one's deadline: the run
    // ends once the good sender's numbers are all in.
    EXPECT_TRUE(receiver.WaitUntilToldOf(": TLS session ended: ", 2, 60s));
    SendMessages(Way::TlsOctet, "127.0.0.1", port, GoodMessages());
    const ReceiveResult result = receiver.Wait(30s);

    EXPECT_TRUE(slept) << "asked for " << asked << " key updates";
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(GoodCountedExactly(result.out)) << result.out;
    EXPECT_EQ(JsonField(result.out, "tls_failures"), 2u) << result.err;
    EXPECT_NE(
        result.err.find(": TLS session ended: the sender took nothing it was sent for 5 s (--handshake-timeout)\n"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(": TLS session ended: the sender sent more than " +
                              std::to_string(TlsChannel::kMostKeyUpdates) + " key updates\n"),
              std::string::npos)
        << result.err;
}

// A program run to its end with input as its standard input; its exit status and what it wrote
// on standard output and error together.
ReceiveResult RunClient(const std::vector<std::string>& command, const std::string& input,
                        const std::vector<std::string>& environment = {}) {
    const std::string in = Certificates().File("client-input"), out = Certificates().File("client-output");
    std::ofstream(in) << input;
    const int inFile = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildProcess client(command, environment, StandardStreams{inFile, outFile, outFile});
    close(inFile);
    close(outFile);
    const int status = client.Finish(30s);
    return {status, ReadFile(out), ""};
}

// Under TLS 1.2 a sender that offers the session it had before gets a full handshake, and with
// mutual TLS its certificate is verified again: no session is kept or issued to resume. Python's
// ssl offers the last session on the next connection, as a sender that reconnects does.
TEST(ReceiveTls, ATls12SenderThatOffersItsLastSessionIsTakenWithAFullHandshake) {
    const TestCertificates& files = Certificates();
    const std::string script = files.File("resume.py");
    std::ofstream(script) << R"(import socket, ssl, sys
port, ca, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.maximum_version = ssl.TLSVersion.TLSv1_2
context.load_verify_locations(ca)
context.load_cert_chain(cert, key)
session = None
for message in sys.argv[5:]:
    with socket.create_connection(("127.0.0.1", port), timeout=10) as plain:
        with context.wrap_socket(plain, server_hostname="127.0.0.1", session=session) as tls:
            tls.sendall(message.encode() + b"\n")
            print("resumed" if tls.session_reused else "new", flush=True)
            session = tls.session
            tls.unwrap()
)";
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(WithServerFiles({"-t", "tls", "-p", std::to_string(port), "--ca-file", files.CaFile(),
                                             "--expect", "3", "--json", "--idle-timeout", "300"}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    const ReceiveResult sent =
        RunClient({"python3", script, std::to_string(port), files.CaFile(), files.ClientCertificate(),
                   files.ClientKey(), Numbered(1), Numbered(2), Numbered(3)},
                  "");
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(sent.status, 0) << sent.out;
    EXPECT_EQ(sent.out, "new\nnew\nnew\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), 3u) << result.out;
    EXPECT_EQ(JsonField(result.out, "tls_failures"), 0u) << result.err;
}

// What TLS 1.2 senders may agree on, with openssl s_client: only Mozilla's "intermediate" suites,
// in the receiver's order (ChaCha20 for a sender that puts it first), and client keys of
// security level 2, even where the machine's
// configuration lowers the level to 1 (OPENSSL_CONF). Each refusal is told and counted.
TEST(ReceiveTls, SendersAgreeOnlyOnStrongSuitesInTheReceiversOrderAndStrongKeys) {
    const TestCertificates& files = Certificates();
    const std::string levelOne = files.File("security-level-1.cnf");
    std::ofstream(levelOne) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = system\n"
                               "[system]\nCipherString = DEFAULT@SECLEVEL=1\n";
    const std::vector<std::string> machine = {"OPENSSL_CONF=" + levelOne};
    // A client certificate from the CA with an RSA key of 1024 bits.
    const std::string in = "cd " + files.File("") + " && OPENSSL_CONF=" + levelOne + " openssl ";
    ASSERT_EQ(std::system((in +
                           "req -newkey rsa:1024 -nodes -keyout weak.key -out weak.csr -subj /CN=weak "
                           "2>/dev/null && printf 'extendedKeyUsage=clientAuth\\n' > weak.ext && " +
                           in +
                           "x509 -req -days 2 -in weak.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                           "-extfile weak.ext -out weak.pem 2>/dev/null")
                              .c_str()),
              0);
    // An RSA key, so that suites of RSA key exchange could be agreed if they were offered.
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(
        {"-t", "tls", "-p", std::to_string(port), "--cert", files.RsaCertificate(), "--key",
         files.File("rsa-client.key"), "--ca-file", files.CaFile(), "--expect", "3", "--json", "--idle-timeout", "300"},
        -1, -1, machine);
    ASSERT_TRUE(receiver.WaitUntilListening());
    const struct {
        std::vector<std::string> offer;
        std::string certificate;
        // Empty: refused.
        std::string agreed;
    } cases[] = {
        {{"-tls1_2", "-cipher", "AES128-SHA"}, "client", ""},
        {{"-tls1_2", "-cipher", "AES128-GCM-SHA256"}, "client", ""},
        {{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA"}, "client", ""},
        {{"-tls1_2"}, "weak", ""},
        {{"-tls1_2", "-cipher", "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256"},
         "client",
         "Ciphersuite: ECDHE-RSA-AES128-GCM-SHA256\n"},
        {{"-tls1_2", "-cipher", "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384"},
         "client",
         "Ciphersuite: ECDHE-RSA-CHACHA20-POLY1305\n"},
        {{"-tls1_3"}, "client", "Ciphersuite: TLS_AES_128_GCM_SHA256\n"},
    };
    int number = 0;
    for (const auto& c : cases) {
        std::vector<std::string> command = {"openssl",  "s_client",
                                            "-connect", "127.0.0.1:" + std::to_string(port),
                                            "-CAfile",  files.CaFile(),
                                            "-cert",    files.File(c.certificate + ".pem"),
                                            "-key",     files.File(c.certificate + ".key"),
                                            "-brief",   "-no_ign_eof"};
        command.insert(command.end(), c.offer.begin(), c.offer.end());
        const ReceiveResult client = RunClient(command, c.agreed.empty() ? "" : Numbered(++number) + "\n", machine);
        if (c.agreed.empty())
            EXPECT_EQ(client.out.find("Ciphersuite:"), std::string::npos) << client.out;
        else
            EXPECT_NE(client.out.find(c.agreed), std::string::npos) << client.out;
    }
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), 3u) << result.out;
    EXPECT_EQ(JsonField(result.out, "tls_failures"), 4u) << result.err;
    EXPECT_EQ(FaultsTold(result.err, "TLS handshake failed: no shared cipher"), 3u) << result.err;
    EXPECT_EQ(FaultsTold(result.err, "TLS handshake failed: certificate verify failed: EE certificate key too weak"),
              1u)
        << result.err;
}

// A burst larger than one read of the receiver leaves bytes inside its TLS session that no event
// of the socket announces: they must be counted while the sender keeps its connection open.
TEST(ReceiveTls, ABurstIsCountedWhileItsConnectionStaysOpen) {
    constexpr int kMessages = 20128;
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(WithServerFiles({"-t", "tls", "-p", std::to_string(port), "--expect",
                                             std::to_string(kMessages), "--json", "--idle-timeout", "300"}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    std::string burst;
    for (int number = 1; number <= kMessages; ++number) burst += Numbered(number) + "\n";
    TestTlsClient client("127.0.0.1", port, ClientSettings());
    client.Write(burst);
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), static_cast<std::uint64_t>(kMessages)) << result.out;
    EXPECT_EQ(JsonField(result.out, "missing"), 0u);
}

// How a test sender ends a connection that stops inside its third message.
enum class End { Fin, Reset, CloseNotify, BadRecord };

struct CutCase {
    bool tls;
    End end;
    // Whether the third message, unended, is counted: only an orderly end hands it on.
    bool orderly;
    const char* told;
};

class CutOff : public ::testing::TestWithParam<CutCase> {};

// Only an orderly end (FIN, or TLS close_notify) makes a last LF message of what came; a reset, a
// broken TLS record or a TLS connection closed without its closing alert may have cut it anywhere.
TEST_P(CutOff, AMessageCutOffIsCountedOnlyAtAnOrderlyEnd) {
    const CutCase& c = GetParam();
    const std::uint16_t port = FreeTcpPort();
    std::vector<std::string> arguments = {"-t",     c.tls ? "tls" : "tcp", "-p", std::to_string(port),
                                          "--json", "--idle-timeout",      "2"};
    ReceiveProcess receiver(c.tls ? WithServerFiles(arguments) : arguments);
    ASSERT_TRUE(receiver.WaitUntilListening());
    const std::string bytes = Numbered(1) + "\n" + Numbered(2) + "\n" + Numbered(3);
    const int socket = Open("127.0.0.1", port, SOCK_STREAM);
    ASSERT_GE(socket, 0);
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const std::unique_ptr<SSL, decltype(&SSL_free)> session(SSL_new(context.get()), SSL_free);
    if (c.tls) {
        SSL_set_fd(session.get(), socket);
        ASSERT_EQ(SSL_connect(session.get()), 1);
        ASSERT_EQ(SSL_write(session.get(), bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
    } else {
        WriteAll(socket, bytes);
    }
    // Read by the receiver before the end comes.
    std::this_thread::sleep_for(300ms);
    if (c.end == End::Reset) {
        const linger reset{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else if (c.end == End::CloseNotify) {
        EXPECT_EQ(SSL_shutdown(session.get()), 0);
    } else if (c.end == End::BadRecord) {
        WriteAll(socket, std::string("\x17\x03\x03\x00\x20", 5) + std::string(32, 'x'));
    }
    close(socket);
    const ReceiveResult result = receiver.Wait(30s);

    EXPECT_EQ(result.status, c.orderly ? 0 : 1) << result.err;
    EXPECT_EQ(JsonField(result.out, "received"), c.orderly ? 3u : 2u) << result.out;
    EXPECT_EQ(JsonField(result.out, "broken_connections"), c.orderly ? 0u : 1u) << result.out;
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CutOff,
    ::testing::Values(
        CutCase{false, End::Fin, true, "received 3  unique 3  missing 0"},
        CutCase{false, End::Reset, false,
                ": the connection broke: Connection reset by peer (inside a message, which is not counted)\n"},
        CutCase{true, End::CloseNotify, true, "received 3  unique 3  missing 0"},
        CutCase{true, End::Fin, false,
                ": the connection closed inside a message without the TLS closing alert; the message is not counted\n"},
        CutCase{true, End::Reset, false,
                ": the connection broke: Connection reset by peer (inside a message, which is not counted)\n"},
        CutCase{true, End::BadRecord, false, ": the connection broke: "}));

// Garbage, plain syslog and handshakes that never end, on ::1: each is reported and counted, and
// the connection after them is counted exactly.
TEST(ReceiveTls, HostileConnectionsAreReportedAndTheNextGoodOneIsCountedExactly) {
    std::mt19937 random(20261215);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    noise[0] = 'x';
    // Neither begins as a TLS record does.
    const std::string hostiles[] = {noise, Numbered(1) + "\n"};
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(WithServerFiles({"--listen", "tls://[::1]:" + std::to_string(port), "--expect", "100",
                                             "--json", "--idle-timeout", "300", "--handshake-timeout", "2"}));
    ASSERT_TRUE(receiver.WaitUntilListening());
    std::vector<int> sockets;
    for (const std::string& hostile : hostiles) {
        sockets.push_back(Open("::1", port, SOCK_STREAM));
        WriteAll(sockets.back(), hostile);
    }
    // Probes of the port, which lose nothing and are no failure.
    OpenAndDrop("::1", port, 1000);
    const int silent = Open("::1", port, SOCK_STREAM);
    // The start of a handshake record, a byte a second, past the handshake's deadline.
    const int slow = Open("::1", port, SOCK_STREAM);
    for (const char byte : std::string("\x16\x03\x01\x00")) {
        send(slow, &byte, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(1s);
    }
    SendMessages(Way::TlsOctet, "::1", port, GoodMessages());
    const ReceiveResult result = receiver.Wait(30s);
    for (const int socket : sockets) close(socket);
    close(silent);
    close(slow);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(GoodCountedExactly(result.out)) << result.out;
    EXPECT_EQ(JsonField(result.out, "received"), 100u) << result.out;
    EXPECT_EQ(JsonField(result.out, "tls_failures"), 4u) << result.err;
    EXPECT_GE(JsonField(result.out, "connections"), 1005u);
    const std::string from = "pulsegram-receive: tls://[::1]:" + std::to_string(port) + " from [::1]:";
    EXPECT_NE(result.err.find(from), std::string::npos) << result.err;
    EXPECT_EQ(FaultsTold(result.err, "TLS handshake failed: not done within 2 s (--handshake-timeout)"), 2u)
        << result.err;
    EXPECT_EQ(FaultsTold(result.err, "TLS handshake failed: wrong version number"), 2u) << result.err;
}

// Reads --json's lines on standard input, each as JSON, and prints of each what the tests check:
// "interval ELAPSED SECONDS RECEIVED RATE" and the counts so far, or "summary" and its counts.
constexpr const char* kReadStatistics = R"(
import json, sys
for line in sys.stdin:
    o = json.loads(line)
    assert isinstance(o, dict), line
    if "interval" in o:
        assert o["interval"] is True and "streams" not in o, line
        print("interval", o["elapsed_seconds"], o["interval_seconds"], o["interval_received"],
              o["interval_messages_per_second"], o["received"], o["unique"], o["missing"], o["duplicates"])
    else:
        print("summary", o["received"], o["unique"], o["missing"], o["duplicates"], len(o["streams"]))
)";

struct IntervalLine {
    double elapsed = 0, seconds = 0, rate = 0;
    std::uint64_t inInterval = 0, received = 0, unique = 0, missing = 0, duplicates = 0;
};

// Every --stats-interval line comes while the run goes, the first before any message, with
// its rate the interval's own; a number left out shows as missing in the lines after one above it
// came, while the numbers above the highest may yet come; the summary is the last line.
TEST(ReceiveStatistics, JsonLinesTellTheCountsSoFarAndTheSummaryComesLast) {
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--stats-interval", "0.2", "--json", "--expect",
                             "10", "--idle-timeout", "300"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    WaitForText(receiver.Path("out"), "\"interval\":true", 10s);
    const int socket = Open("127.0.0.1", port, SOCK_STREAM);
    ASSERT_GE(socket, 0);
    for (const int number : {1, 2, 3, 4, 5}) WriteAll(socket, Numbered(number) + "\n");
    WaitForText(receiver.Path("out"), "\"received\":5,\"unique\":5,\"missing\":0,", 10s);
    // 6 is left out.
    for (const int number : {7, 8}) WriteAll(socket, Numbered(number) + "\n");
    const std::string whileRunning =
        WaitForText(receiver.Path("out"), "\"received\":7,\"unique\":7,\"missing\":1,\"duplicates\":0,", 10s);
    receiver.Signal(SIGINT);
    const ReceiveResult result = receiver.Wait(30s);
    close(socket);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.find("s  received"), std::string::npos) << result.err;
    EXPECT_NE(whileRunning.find("\"missing\":1,"), std::string::npos) << whileRunning;
    // Each line leaves whole as it is written, not when a buffer is full.
    EXPECT_EQ(whileRunning.back(), '\n') << whileRunning;
    EXPECT_EQ(whileRunning.find("\"streams\""), std::string::npos) << whileRunning;
    ASSERT_EQ(result.out.back(), '\n');
    const ReceiveResult read = RunClient({"python3", "-c", kReadStatistics}, result.out);
    ASSERT_EQ(read.status, 0) << read.out << result.out;
    std::istringstream lines(read.out);
    std::vector<IntervalLine> intervals;
    std::string kind, summary;
    while (lines >> kind && kind == "interval") {
        IntervalLine line;
        lines >> line.elapsed >> line.seconds >> line.inInterval >> line.rate >> line.received >> line.unique >>
            line.missing >> line.duplicates;
        intervals.push_back(line);
    }
    std::getline(lines, summary);
    // 6, 9 and 10.
    EXPECT_EQ(kind + summary, "summary 7 7 3 0 1") << read.out;
    EXPECT_TRUE(lines.peek() == EOF) << read.out;

    ASSERT_FALSE(intervals.empty()) << read.out;
    EXPECT_EQ(intervals.front().received, 0u) << read.out;
    EXPECT_GE(intervals.front().elapsed, 0.2) << read.out;
    EXPECT_EQ(intervals.back().received, 7u) << read.out;
    bool missedBefore = false, missedAfter = false;
    IntervalLine before;
    for (const IntervalLine& line : intervals) {
        EXPECT_GT(line.elapsed, before.elapsed) << read.out;
        EXPECT_NEAR(line.seconds, line.elapsed - before.elapsed, 1e-5) << read.out;
        EXPECT_EQ(line.inInterval, line.received - before.received) << read.out;
        EXPECT_NEAR(line.rate, static_cast<double>(line.inInterval) / line.seconds, 0.051) << read.out;
        EXPECT_GE(line.unique, before.unique) << read.out;
        EXPECT_GE(line.missing, before.missing) << read.out;
        EXPECT_EQ(line.duplicates, 0u) << read.out;
        if (line.received == 5 && line.missing == 0) missedBefore = true;
        if (missedBefore && line.missing == 1) missedAfter = true;
        before = line;
    }
    EXPECT_TRUE(missedBefore && missedAfter) << read.out;
}

// As text, on a standard error that is no terminal and even with -q: what the summary says so
// far, the rate the interval's own, and what the receiver has not seen yet in words.
TEST(ReceiveStatistics, TextLinesSayWhatTheReceiverCouldNotSeeYet) {
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver(
        {"-t", "tcp", "-p", std::to_string(port), "--stats-interval", "0.2", "-q", "--idle-timeout", "300"});
    ASSERT_TRUE(WaitForTcpListener(port));
    WaitForText(receiver.Path("err"), "no latency measured", 10s);
    const int socket = Open("127.0.0.1", port, SOCK_STREAM);
    ASSERT_GE(socket, 0);
    WriteAll(socket, Numbered(1) + "\n" + Numbered(2) + "\n" + Numbered(4) + "\n");
    WaitForText(receiver.Path("err"), "received 3  ", 10s);
    receiver.Signal(SIGINT);
    const ReceiveResult result = receiver.Wait(30s);
    close(socket);

    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(std::regex_search(result.err, std::regex("^pulsegram-receive: [0-9]+\\.[0-9]{2} s  received 0  0/s  "
                                                         "no numbered messages  unparsed 0  no latency measured\n")))
        << result.err;
    EXPECT_TRUE(std::regex_search(
        result.err, std::regex("\npulsegram-receive: [0-9]+\\.[0-9]{2} s  received 3  [0-9]+/s  unique 3  "
                               "missing 1  duplicates 0  out of order 0  unparsed 0  latency ms p50 "
                               "[0-9.]+ p99 [0-9.]+ max [0-9.]+\n")))
        << result.err;
    EXPECT_TRUE(
        std::regex_search(result.err, std::regex("\npulsegram-receive: received 3  unique 3  missing 1  [^\n]*\n$")))
        << result.err;
}

// On a terminal the status line is cleared before each statistics line, as before every other.
TEST(ReceiveStatistics, TheStatusLineIsClearedBeforeEachTextLine) {
    PseudoTerminal terminal(200);
    ASSERT_TRUE(terminal.Opened());
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--stats-interval", "0.6", "-o", "/dev/null"},
                            terminal.Side());
    terminal.CloseSide();
    ASSERT_TRUE(WaitForTcpListener(port));
    SendMessages(Way::TcpLf, "127.0.0.1", port, {Numbered(1), Numbered(2), Numbered(3)});
    // The status line is drawn every quarter of a second, the statistics line after two of them.
    std::this_thread::sleep_for(1500ms);
    receiver.Signal(SIGINT);
    const std::string shown = terminal.ReadUntilQuiet(5s);
    EXPECT_EQ(receiver.Wait(30s).status, 0);
    EXPECT_TRUE(std::regex_search(shown, std::regex("connections [0-9]+\033\\[K\r\033\\[Kpulsegram-receive: [0-9.]+ s  "
                                                    "received 3  [0-9]+/s  unique 3  missing 0")))
        << shown;
}

// The same checks as pulsegram-send's --stats-interval, with the same words.
TEST(ReceiveStatistics, AnIntervalMustBeAPositiveNumberOfSeconds) {
    const struct {
        const char* value;
        const char* told;
    } cases[] = {
        {"0", "must be more than 0"},
        {"-1", "\"-1\" is not a decimal number"},
        {"0.0", "must be more than 0"},
        {"abc", "\"abc\" is not a decimal number"},
        {"2s", "\"2s\" is not a decimal number"},
    };
    for (const auto& c : cases) {
        ReceiveProcess receiver({"--stats-interval", c.value});
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, 2) << c.value;
        EXPECT_EQ(result.err,
                  std::string("pulsegram-receive: --stats-interval: ") + c.told + " (see pulsegram-receive --help)\n");
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace pulsegram::testing
