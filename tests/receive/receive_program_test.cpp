#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "receive/receive_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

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
    return "<13>1 2026-12-14T10:00:00.000001Z " + host + " app - - - " + std::to_string(number) + " text";
}

enum class Way { Udp, TcpLf, TcpOctet };

// Each message as one datagram, or all on one connection in its framing.
void SendMessages(Way way, const std::string& host, std::uint16_t port, const std::vector<std::string>& messages) {
    const int socket = Open(host, port, way == Way::Udp ? SOCK_DGRAM : SOCK_STREAM);
    ASSERT_GE(socket, 0);
    std::string stream;
    for (const std::string& message : messages) {
        if (way == Way::Udp)
            WriteAll(socket, message);
        else if (way == Way::TcpLf)
            stream += message + "\n";
        else
            stream += std::to_string(message.size()) + " " + message;
    }
    WriteAll(socket, stream);
    close(socket);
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
    ReceiveProcess receiver({"--listen",
                             std::string(c.way == Way::Udp ? "udp" : "tcp") + "://" +
                                 (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                                 std::to_string(port),
                             "--expect", "10", "--json", "--idle-timeout", "1"});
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
    EXPECT_EQ(JsonPart(result.out, "\"missing_ranges\"", ",\"streams\""), "\"missing_ranges\":[[4,4],[9,9]]");
    EXPECT_NE(result.out.find("\"key\":\"sender app -\""), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("received 9  unique 8  missing 2  duplicates 1  out of order 1"), std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, Losses,
                         ::testing::Values(LossCase{Way::Udp, "127.0.0.1"}, LossCase{Way::Udp, "::1"},
                                           LossCase{Way::TcpLf, "127.0.0.1"}, LossCase{Way::TcpLf, "::1"},
                                           LossCase{Way::TcpOctet, "127.0.0.1"}, LossCase{Way::TcpOctet, "::1"}));

std::string LocalAddressText(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    char host[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &six.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(six.sin6_port));
    }
    const auto& four = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &four.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(four.sin_port));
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
    for (const char* host : {"alpha", "beta"}) {
        std::vector<std::string> messages;
        for (int number = 3; number >= 1; --number) messages.push_back(Numbered(number, host));
        SendMessages(Way::TcpLf, "127.0.0.1", port, messages);
    }
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "unique"), 6u) << result.out;
    EXPECT_EQ(JsonField(result.out, "out_of_order"), 4u);
    EXPECT_NE(result.out.find("{\"key\":\"alpha app -\",\"received\":3,\"unique\":3,\"missing\":0"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("{\"key\":\"beta app -\",\"received\":3,\"unique\":3,\"missing\":0"), std::string::npos);
}

TEST(ReceiveProgram, PrintsEachMessageAsOneLineWithControlBytesEscaped) {
    const std::uint16_t port = FreeUdpPort();
    ReceiveProcess receiver({"-p", std::to_string(port), "--idle-timeout", "1"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    SendMessages(Way::Udp, "127.0.0.1", port, {"<13>plain", std::string("tab\there\001\xc3\xa9", 11)});
    const ReceiveResult result = receiver.Wait(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "<13>plain\ntab\\there\\001\\303\\251\n");
    EXPECT_NE(result.err.find("unparsed 2"), std::string::npos) << result.err;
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
    };
    for (const auto& arguments : commandLines) {
        ReceiveProcess receiver(arguments);
        const ReceiveResult result = receiver.Wait(30s);
        EXPECT_EQ(result.status, 2) << arguments[0] << " " << result.err;
        EXPECT_NE(result.err.find("(see pulsegram-receive --help)"), std::string::npos) << result.err;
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
    int terminal = -1, side = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, &size), 0);
    const std::uint16_t port = FreeTcpPort();
    ReceiveProcess receiver({"-t", "tcp", "-p", std::to_string(port), "--json", "--duration", "2"}, side);
    close(side);
    ASSERT_TRUE(WaitForTcpListener(port));
    SendMessages(Way::TcpLf, "127.0.0.1", port, {Numbered(1), Numbered(2), Numbered(3)});
    std::this_thread::sleep_for(700ms);
    const int broken = Open("127.0.0.1", port, SOCK_STREAM);
    WriteAll(broken, "9 <13>");
    close(broken);
    std::string shown;
    char buffer[4096];
    pollfd state{terminal, POLLIN, 0};
    while (poll(&state, 1, 5000) > 0) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(receiver.Wait(30s).status, 1);
    close(terminal);
    const auto seen = [&shown](const char* pattern) { return std::regex_search(shown, std::regex(pattern)); };
    EXPECT_TRUE(seen("\rreceived 3  [0-9]+/s  missing 0  connections 0\033\\[K")) << shown;
    EXPECT_TRUE(seen("\r\033\\[Kpulsegram-receive: tcp://127.0.0.1:[0-9]+ from 127.0.0.1:[0-9]+: The stream ended"))
        << shown;
    EXPECT_TRUE(seen("\r\033\\[Kpulsegram-receive: received 3  unique 3  missing 0")) << shown;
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
    // 1,000 connections opened and dropped, half with a reset.
    for (int i = 0; i < 1000; ++i) {
        const int socket = Open("127.0.0.1", port, SOCK_STREAM);
        if (i % 2) {
            const linger reset{1, 0};
            setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        close(socket);
    }
    // One byte a second holds up no one.
    const int slow = Open("127.0.0.1", port, SOCK_STREAM);
    WriteAll(slow, "<");
    std::vector<std::string> messages;
    for (int number = 1; number <= 100; ++number) messages.push_back(Numbered(number, "good"));
    SendMessages(Way::TcpOctet, "127.0.0.1", port, messages);
    std::this_thread::sleep_for(1s);
    WriteAll(slow, "1");
    const ReceiveResult result = receiver.Wait(30s);
    close(slow);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("{\"key\":\"good app -\",\"received\":100,\"unique\":100,\"missing\":0,"
                              "\"duplicates\":0,\"out_of_order\":0"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(JsonField(result.out, "broken_connections"), 3u) << result.err;
    EXPECT_GE(JsonField(result.out, "connections"), 1005u);
    for (const Hostile& hostile : hostiles)
        EXPECT_NE(result.err.find(hostile.told), std::string::npos) << hostile.name << "\n" << result.err;
    // The random bytes are messages of LF framing that parse as nothing: kept and counted, with
    // the slow connection's two bytes that no LF ended.
    EXPECT_GT(JsonField(result.out, "unparsed"), 1u);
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

}  // namespace
}  // namespace pulsegram::testing
