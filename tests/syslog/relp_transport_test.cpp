/*
 * Drives RelpTransport over loopback sockets against receivers whose answers each test chooses,
 * then compares the bytes sent, the number of completed messages, the fault and its wording. A
 * batch goes in through SendBatch, which opens a session when none is up, and Finish closes that
 * session. After a failed session ReadyAt tells when the next one may open, and a batch sent
 * before then completes nothing. Three tests script RelpReceiver through a callback, while one
 * plays the peer by hand on a raw socket to control when its bytes arrive.
 */
#include "syslog/transport/relp_transport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "support/stream_receiver.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::RelpReceiver;
using Reply = RelpReceiver::Reply;

// The length 54 counts 14 + 1 + 23 + 1 + 15 bytes: the three lines of data and the two line feeds
// between them. The last line feed ends the frame and is not counted, so a change to this data
// needs a new length as well.
const std::string kOpen = "1 open 54 relp_version=0\nrelp_software=pulsegram\ncommands=syslog\n";
// Sizes of 1, 2 and 3 bytes give each frame its own length field, so a swapped frame or a wrong
// length shows. The open is transaction 1, so on a fresh session these go out as transactions 2, 3
// and 4.
const std::vector<std::string_view> kMessages = {"a", "bc", "def"};

ConnectionSettings Settings(std::uint16_t port, const std::string& host = "127.0.0.1") {
    ConnectionSettings settings(host, port);
    settings.connectTimeout = 2s;
    // The case with a silent receiver waits this time out in full, so it also sets how long that
    // case runs.
    settings.stallTimeout = 300ms;
    return settings;
}

TEST(RelpTransport, OpensSendsNumberedFramesAndClosesAsRelpHasIt) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        RelpReceiver receiver(address);
        RelpTransport transport(Settings(receiver.Port(), address));
        const BatchOutcome outcome = transport.SendBatch(kMessages);
        EXPECT_EQ(outcome.completed, 3u) << outcome.Text();
        EXPECT_EQ(outcome.fault, SendFault::None);
        // The close takes the next number after the messages, 5, and carries no data, hence its
        // length of 0.
        const BatchOutcome finished = transport.Finish(SteadyClock::now() + 2s);
        EXPECT_EQ(finished.Text(), "");
        EXPECT_FALSE(transport.Active());
        const std::string expected = kOpen + "2 syslog 1 a\n3 syslog 2 bc\n4 syslog 3 def\n5 close 0\n";
        EXPECT_EQ(receiver.WaitForBytes(expected.size()), expected);
    }
}

// A receiver that fails the session: the messages it answered count, the rest are to go again
// (or, refused by the receiver, fail with its reason), and the fault is told in words.
TEST(RelpTransport, ReceiversThatFailCountOnlyWhatTheyAnswered) {
    // The scripted reply is given to the one command that matches both name and number. The
    // expected count follows from the number: a refusal of transaction 3 leaves only transaction 2
    // answered, so one message is completed. An empty reply sends no answer, and the cases that
    // set the second member of Reply expect a closed connection.
    const struct {
        const char* what;
        std::string command;
        std::uint32_t txnr;
        Reply reply;
        std::size_t completed;
        SendFault fault;
        std::string text;
    } cases[] = {
        {"open refused",
         "open",
         1,
         {"1 rsp 15 500 not welcome\n"},
         0,
         SendFault::NotWritten,
         "The receiver refused the RELP session: 500 not welcome."},
        {"not RELP",
         "open",
         1,
         {"HTTP/1.1 400 Bad Request\r\n"},
         0,
         SendFault::NotWritten,
         "The receiver broke the RELP protocol: a transaction number is not a number."},
        {"huge length",
         "open",
         1,
         {"1 rsp 999999999 "},
         0,
         SendFault::NotWritten,
         "The receiver broke the RELP protocol: a frame announces 999999999 bytes of data, more than 65536."},
        {"unasked answer",
         "syslog",
         2,
         {"9 rsp 6 200 OK\n"},
         0,
         SendFault::NotWritten,
         "The receiver broke the RELP protocol: it answered transaction 9, which awaits no answer."},
        {"command to the client",
         "syslog",
         2,
         {"2 rsp 6 200 OK\n3 syslog 1 x\n"},
         1,
         SendFault::NotWritten,
         "The receiver broke the RELP protocol: it sent the command \"syslog\" to a client."},
        {"message refused",
         "syslog",
         3,
         {"3 rsp 13 500 too large\n"},
         1,
         SendFault::Refused,
         "The receiver refused the message: 500 too large."},
        {"last not answered",
         "syslog",
         4,
         {""},
         2,
         SendFault::NotWritten,
         "The receiver gave no answer for the whole time allowed; the RELP session is given up."},
        {"serverclose",
         "syslog",
         2,
         {"2 rsp 6 200 OK\n0 serverclose 0\n", true},
         1,
         SendFault::NotWritten,
         "Connection closed by the receiver."},
        {"hang-up", "syslog", 3, {"", true}, 1, SendFault::NotWritten, "Connection closed by the receiver."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RelpReceiver receiver("127.0.0.1", [&](std::uint32_t txnr, const std::string& command) {
            // An empty optional leaves the command to the receiver's ordinary answer, so the
            // session runs normally up to the scripted point.
            return txnr == c.txnr && command == c.command ? std::optional(c.reply) : std::nullopt;
        });
        RelpTransport transport(Settings(receiver.Port()));
        const BatchOutcome outcome = transport.SendBatch(kMessages);
        EXPECT_EQ(outcome.completed, c.completed);
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_EQ(outcome.Text(), c.text);
        // Even where a message was sent and got no answer, it is reported through completed and
        // fault, not as unconfirmed.
        EXPECT_EQ(outcome.unconfirmed, 0u);
    }
}

// After a break the messages without an answer go on a new session once the back-off has passed,
// numbered anew after its open.
TEST(RelpTransport, WhatWasNotAnsweredGoesAgainOnTheNextSession) {
    // Declared before the receiver, because its callback holds a reference to this counter and the
    // receiver must be destroyed first.
    int sessions = 0;
    // The return type has to be written out: the branches return a Reply and nullopt, from which
    // no common type can be deduced.
    RelpReceiver receiver("127.0.0.1", [&](std::uint32_t, const std::string& command) -> std::optional<Reply> {
        if (command == "open") ++sessions;
        if (command == "syslog" && sessions == 1) return Reply{"2 rsp 6 200 OK\n", true};
        return std::nullopt;
    });
    RelpTransport transport(Settings(receiver.Port()));
    const BatchOutcome broken = transport.SendBatch(kMessages);
    ASSERT_EQ(broken.completed, 1u);
    ASSERT_EQ(broken.fault, SendFault::NotWritten);
    const auto rest = std::span(kMessages).subspan(1);
    // Sent at once, without waiting, so this batch falls inside the back-off.
    const BatchOutcome early = transport.SendBatch(rest);
    EXPECT_EQ(early.completed, 0u);
    EXPECT_EQ(early.fault, SendFault::NotWritten) << "no new session before the back-off has passed";
    std::this_thread::sleep_until(transport.ReadyAt());
    const BatchOutcome again = transport.SendBatch(rest);
    EXPECT_EQ(again.completed, 2u) << again.Text();
    EXPECT_EQ(again.fault, SendFault::None);
    // Transaction numbers start over with the new open, so "bc", which would have been 3 on the
    // first session, is now 2.
    const std::string first = kOpen + "2 syslog 1 a\n", second = kOpen + "2 syslog 2 bc\n3 syslog 3 def\n";
    const std::string received = receiver.WaitForBytes(first.size() + second.size());
    // Only the beginning and the end are compared, so frames that the first session wrote after
    // "a" may lie between them.
    EXPECT_EQ(received.substr(0, first.size()), first);
    // Guards the subtraction below: with fewer bytes the unsigned difference would wrap and substr
    // would throw.
    ASSERT_GE(received.size(), second.size());
    EXPECT_EQ(received.substr(received.size() - second.size()), second);
}

// Bytes against the protocol that arrive between two batches, after every message was answered,
// cost no message but are told, and the next session waits for the back-off.
TEST(RelpTransport, ProtocolErrorsBetweenBatchesAreTold) {
    // Port 0 asks the system for a free port; Listen stores the one it got here, and the transport
    // then connects to it.
    std::uint16_t port = 0;
    const int listener = testing::Listen("127.0.0.1", port, 4);
    // The jthread joins when it is destroyed. It is declared before the transport, so the
    // transport goes first.
    std::jthread peer([listener] {
        const int connection = accept(listener, nullptr, nullptr);
        std::string received;
        char piece[256];
        // The size is a total since the connection began, not an increment, because a single recv
        // may bring part of a frame or several at once. It gives up when the connection ends, so
        // the thread cannot hang on a transport that has closed.
        auto readTo = [&](std::size_t size) {
            while (received.size() < size) {
                const ssize_t got = recv(connection, piece, sizeof piece, 0);
                if (got <= 0) return;
                received.append(piece, static_cast<std::size_t>(got));
            }
        };
        readTo(kOpen.size());
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the whole test program.
        send(connection, "1 rsp 6 200 OK\n", 15, MSG_NOSIGNAL);
        readTo(kOpen.size() + std::string("2 syslog 1 a\n").size());
        send(connection, "2 rsp 6 200 OK\n", 15, MSG_NOSIGNAL);
        // The pause lets the first batch finish on its answer. The garbage then arrives about 100
        // ms later, within the 300 ms that the test sleeps before its second batch.
        std::this_thread::sleep_for(100ms);
        send(connection, "garbage\n", 8, MSG_NOSIGNAL);
        // Keeps the connection open past the second batch, so that the garbage is what ends the
        // session and not a hang-up.
        std::this_thread::sleep_for(1s);
        close(connection);
    });
    RelpTransport transport(Settings(port));
    const BatchOutcome first = transport.SendBatch(std::span(kMessages).first(1));
    EXPECT_EQ(first.completed, 1u) << first.Text();
    std::this_thread::sleep_for(300ms);
    const BatchOutcome second = transport.SendBatch(std::span(kMessages).subspan(1));
    EXPECT_EQ(second.completed, 0u);
    EXPECT_EQ(second.fault, SendFault::NotWritten);
    EXPECT_EQ(second.Text(), "The receiver broke the RELP protocol: a transaction number is not a number.");
    EXPECT_GT(transport.ReadyAt(), SteadyClock::now());
    close(listener);
}

// Every message was answered before the close, so a close that is not answered costs none.
TEST(RelpTransport, UnansweredCloseEndsAtItsDeadlineWithNothingUnconfirmed) {
    RelpReceiver receiver("127.0.0.1", [](std::uint32_t, const std::string& command) {
        return command == "close" ? std::optional(Reply{""}) : std::nullopt;
    });
    RelpTransport transport(Settings(receiver.Port()));
    ASSERT_EQ(transport.SendBatch(kMessages).completed, 3u);
    // The 200 ms are shorter than the stall timeout of 300 ms, so it is this deadline that runs
    // out first.
    const BatchOutcome finished = transport.Finish(SteadyClock::now() + 200ms);
    EXPECT_EQ(finished.Text(), "The receiver gave no answer for the whole time allowed; the RELP session is given up.");
    EXPECT_EQ(finished.unconfirmed, 0u);
    EXPECT_FALSE(transport.Active());
}

}  // namespace
}  // namespace pulsegram
