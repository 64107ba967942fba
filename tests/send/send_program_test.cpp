// pulsegram-send as a user runs it: the built binary against receivers on the loopback
// interface, read byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "send/report.h"
#include "send_process.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"
#include "support/stream_receiver.h"
#include "support/udp_receiver.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::JsonField;
using testing::RunSend;
using testing::SendProcess;
using testing::SendResult;
using testing::StreamReceiver;
using testing::UdpReceiver;
using testing::WithoutRunAndTime;

// Carries microseconds and an offset on purpose: the RFC 5424 cases below expect all 32 characters
// unchanged, while the older layout shows the same moment as "Dec 14 09:03:07", with year,
// fraction and offset gone.
const std::string kStamp = "2026-12-14T09:03:07.123456+01:00";

// Puts a fixed host name and time before the last argument, so that frames can be compared byte
// for byte and the message stays last. {"-s", "info", "x"} becomes -s info --hostname ws01
// --timestamp <kStamp> x. The list must not be empty, because end() - 1 needs an element; tests
// without a message pass "-" as a placeholder and remove it afterwards.
std::vector<std::string> Fixed(std::vector<std::string> arguments) {
    // Inserting at end() - 1 each time keeps the four words in their order, since each one lands
    // between the word before it and the message. The position is computed anew in each round
    // because an insertion can invalidate iterators.
    for (const char* argument : {"--hostname", "ws01", "--timestamp", kStamp.c_str()})
        arguments.insert(arguments.end() - 1, argument);
    return arguments;
}

// The words of the second parameter go in front of the first, so a message at the end of the first
// stays the last argument. Calls nest: With(c.arguments, With(aim, {"--dry-run"})) gives
// --dry-run, then the destination, then the case's own words.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.begin(), more.begin(), more.end());
    return arguments;
}

// What a command line that cannot be run says, with standard input given.
std::string UsageErrorOf(const std::vector<std::string>& arguments, const std::string& input = "") {
    // The checks in this helper are not fatal, so the text is returned for comparison even when
    // the status is not 2.
    const SendResult result = RunSend(arguments, input);
    EXPECT_EQ(result.status, 2);
    return result.err;
}

// The bytes of the frames as --dry-run prints them.
std::string DryRunLines(const std::vector<std::string>& frames) {
    // The line feed added here ends the printed line and is no part of the frame. EscapeBytes
    // comes from the program's own report header, so this comparison tests which frames are
    // printed and not how the escaping itself works.
    std::string lines;
    for (const std::string& frame : frames) lines += EscapeBytes(frame) + "\n";
    return lines;
}

// Each case runs twice per address: once for real against a receiver, once as a dry run whose
// printed lines must match the same expected datagrams.
TEST(SendProgram, DatagramsOfBothLayoutsAreExactAndTheDryRunPrintsTheSameBytes) {
    // The number in angle brackets is facility * 8 + severity: local4 and notice give 20 * 8 + 5 =
    // 165, local7 and debug 23 * 8 + 7 = 191, and without options user and notice give 1 * 8 + 5 =
    // 13. In the --max-size case the header takes 52 bytes, which leaves 60 - 52 = 8 for the text:
    // "a long m".
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> datagrams;
    } cases[] = {
        {Fixed({"-f", "local4", "-s", "notice", "hello world"}), {"<165>Dec 14 09:03:07 ws01 hello world"}},
        {Fixed({"-f", "Local Use Seven", "-s", "Debug", "-n", "2", "--sequence", "caf\xC3\xA9\t100%"}),
         {"<191>Dec 14 09:03:07 ws01 1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT caf\xC3\xA9\t100%",
          "<191>Dec 14 09:03:07 ws01 2 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT caf\xC3\xA9\t100%"}},
        {Fixed({"--format", "rfc5424", "-f", "0", "-s", "0", "--app-name", "app", "--procid", "42", "--msgid", "M1",
                "--sd", "[x@1 k=\"v\"]", "--bom", "two\nlines"}),
         {"<0>1 2026-12-14T09:03:07.123456+01:00 ws01 app 42 M1 [x@1 k=\"v\"] \xEF\xBB\xBFtwo\nlines"}},
        {Fixed({"--format", "rfc5424", "--max-size", "60", "a long message that is cut at sixty bytes"}),
         {"<13>1 2026-12-14T09:03:07.123456+01:00 ws01 - - - - a long m"}},
    };
    for (const char* address : {"127.0.0.1", "::1"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(address) + " " + c.arguments.back());
            // A receiver for each case has a queue of its own, so a datagram left over from a
            // failed case cannot be taken for one of the next.
            UdpReceiver receiver(address);
            const SendResult sent = RunSend(With(c.arguments, {"-H", address, "-p", receiver.PortText()}));
            EXPECT_EQ(sent.status, 0) << sent.err;
            EXPECT_EQ(sent.err, "");
            EXPECT_EQ(sent.out, "");
            // Datagrams are taken in the order in which they were sent, one for each expected
            // entry. The fatal check comes before the optional is used, as reading an empty one
            // would be undefined.
            for (const std::string& expected : c.datagrams) {
                const auto datagram = receiver.Receive();
                ASSERT_TRUE(datagram.has_value());
                EXPECT_EQ(WithoutRunAndTime(datagram->bytes), expected);
            }
            const SendResult dry = RunSend(With(c.arguments, {"--dry-run", "-H", address, "-p", "1"}));
            EXPECT_EQ(dry.status, 0);
            EXPECT_EQ(WithoutRunAndTime(dry.out), DryRunLines(c.datagrams));
            // The loop above took just the expected datagrams, so a surplus one from the real run
            // would also turn up here.
            EXPECT_FALSE(receiver.Receive(100ms).has_value()) << "the dry run sent something";
        }
    }
}

TEST(SendProgram, StreamFramesOfBothFramingsAreExactAndTheDryRunPrintsTheSameBytes) {
    const testing::TestCertificates certificates;
    const testing::TlsServerFiles server = certificates.Server();
    // This header is 25 bytes long, with info for user giving 1 * 8 + 6 = 14. The octet counts
    // below build on it: "1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x" adds 34 and makes 59, a lone "x"
    // makes 26. The RFC 5424 header is 52 bytes, so "a\nb" makes 55.
    const std::string message = "<14>Dec 14 09:03:07 ws01 ";
    // The cases without --framing pin the defaults: a line feed after each message over TCP, an
    // octet count before it over TLS. A message with a line feed inside is sent with octet
    // counting, where the count and not the line feed tells its end.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> frames;
        bool tls;
    } cases[] = {
        {Fixed({"-t", "tcp", "-s", "info", "-n", "2", "--sequence", "x"}),
         {message + "1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x\n", message + "2 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x\n"},
         false},
        {Fixed({"-t", "tcp", "--framing", "octet-counting", "-s", "info", "-n", "2", "--sequence", "x"}),
         {"59 " + message + "1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x",
          "59 " + message + "2 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x"},
         false},
        {Fixed({"-t", "tcp", "--framing", "octet-counting", "--format", "rfc5424", "a\nb"}),
         {"55 <13>1 2026-12-14T09:03:07.123456+01:00 ws01 - - - - a\nb"},
         false},
        {Fixed({"-t", "tls", "--ca-file", certificates.CaFile(), "-s", "info", "x"}), {"26 " + message + "x"}, true},
        {Fixed({"-t", "tls", "--ca-file", certificates.CaFile(), "--framing", "lf", "-s", "info", "x"}),
         {message + "x\n"},
         true},
    };
    for (const char* address : {"127.0.0.1", "::1"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(address) + " " + c.arguments[1] + " " + c.frames[0]);
            // Without server files the receiver speaks plain TCP; with them it expects a TLS
            // handshake.
            StreamReceiver receiver(address, c.tls ? &server : nullptr);
            const std::vector<std::string> aim = {"-H", address, "-p", std::to_string(receiver.Port())};
            const SendResult sent = RunSend(With(c.arguments, aim));
            EXPECT_EQ(sent.status, 0) << sent.err;
            EXPECT_EQ(sent.err, "");
            // A stream has no message borders, so the frames are joined and compared as one run of
            // bytes.
            std::string expected;
            for (const std::string& frame : c.frames) expected += frame;
            // The masks are as long as what they replace, so the size of the expected text is also
            // the number of raw bytes to wait for.
            EXPECT_EQ(WithoutRunAndTime(receiver.WaitForBytes(expected.size())), expected);
            const SendResult dry = RunSend(With(c.arguments, With(aim, {"--dry-run"})));
            EXPECT_EQ(WithoutRunAndTime(dry.out), DryRunLines(c.frames));
            // This dry run is given the receiver's real address and port, so a connection made by
            // it would raise the count to 2.
            EXPECT_EQ(receiver.Connections(), 1u) << "the dry run connected";
        }
    }
}

// RELP numbers its frames after the session's open; the dry run prints the syslog frames that the
// session carries, in either layout.
TEST(SendProgram, RelpFramesAreExactAndTheDryRunPrintsTheSameBytes) {
    // The 54 counts the three lines of data: 14 + 1 + 23 + 1 + 15. The line feed after them is the
    // frame's trailer and is not counted. This open takes transaction number 1, which is why the
    // messages below start at 2.
    const std::string open = "1 open 54 relp_version=0\nrelp_software=pulsegram\ncommands=syslog\n";
    const struct {
        // The destination and -t relp are missing here because they are the same in both cases and
        // are put in front when the program is run.
        std::vector<std::string> arguments;
        std::vector<std::string> frames;
    } cases[] = {
        {Fixed({"-s", "info", "-n", "2", "--sequence", "x"}),
         {"2 syslog 59 <14>Dec 14 09:03:07 ws01 1 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x\n",
          "3 syslog 59 <14>Dec 14 09:03:07 ws01 2 pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT x\n"}},
        {Fixed({"--format", "rfc5424", "a\nb"}),
         {"2 syslog 55 <13>1 2026-12-14T09:03:07.123456+01:00 ws01 - - - - a\nb\n"}},
    };
    for (const char* address : {"127.0.0.1", "::1"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(address) + " " + c.frames[0]);
            testing::RelpReceiver receiver(address);
            const std::vector<std::string> aim = {"-t", "relp", "-H", address, "-p", std::to_string(receiver.Port())};
            const SendResult sent = RunSend(With(c.arguments, aim));
            EXPECT_EQ(sent.status, 0) << sent.err;
            EXPECT_EQ(sent.err, "");
            std::string expected = open;
            for (const std::string& frame : c.frames) expected += frame;
            // The close takes the number after the last message: with two messages, numbered 2 and
            // 3, it is "4 close 0", with one it is "3 close 0".
            expected += std::to_string(c.frames.size() + 2) + " close 0\n";
            EXPECT_EQ(WithoutRunAndTime(receiver.WaitForBytes(expected.size())), expected);
            const SendResult dry = RunSend(With(c.arguments, With(aim, {"--dry-run"})));
            EXPECT_EQ(WithoutRunAndTime(dry.out), DryRunLines(c.frames));
            // Asking for no bytes and no waiting gives what has arrived so far. A dry run that
            // connected would have added a second open frame to it.
            EXPECT_EQ(WithoutRunAndTime(receiver.WaitForBytes(0, 0ms)), expected) << "the dry run connected";
        }
    }
}

TEST(SendProgram, LinesOfStandardInputOrOfAFileGoInTurnCountTimes) {
    // No -H is given here: the program then sends to the loopback address at which this receiver
    // listens.
    UdpReceiver receiver;
    // Three lines, of which the second is empty and the last has no line feed; each of them must
    // become a message. Twice through makes six, numbered 1 to 6 without starting again at the
    // second pass.
    const std::string input = "first line\n\nthird";
    // mkstemp writes the chosen name over the X characters, so this has to be an array that can be
    // changed and not a pointer to a literal.
    char file[] = "/tmp/pulsegram-send-input-XXXXXX";
    const int descriptor = mkstemp(file);
    ASSERT_EQ(write(descriptor, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(descriptor);
    for (const bool fromFile : {false, true}) {
        std::vector<std::string> arguments = Fixed({"-p", receiver.PortText(), "-n", "2", "--json", "--sequence", "-"});
        // Fixed needed a last word to insert before. With the "-" gone the command line has no
        // message, and the program takes lines instead.
        arguments.pop_back();
        if (fromFile) arguments.insert(arguments.end(), {"--input", file});
        // When the file is named, standard input is left empty, so a run that read the wrong
        // source would send nothing and fail the checks.
        const SendResult sent = RunSend(arguments, fromFile ? "" : input);
        EXPECT_EQ(sent.status, 0) << sent.err;
        // The 378 bytes are six messages with 25 bytes of header and 33 of number and mark each, 6
        // * 58 = 348, plus twice the 10 + 0 + 5 bytes of text. The rate fields and the seed are
        // null because none was asked for.
        EXPECT_TRUE(std::regex_match(
            sent.out,
            std::regex(
                R"(\{"sent":6,"failed":0,"unconfirmed":0,"seconds":[0-9]+\.[0-9]{6},"messages_per_second":[0-9]+\.[0-9],"bytes":378,"bytes_per_second":[0-9]+\.[0-9],"asked_rate":null,"rate_held":null,"seed":null\}\n)")))
            << sent.out;
        // The first two characters of each entry are the number and its space, and the mark
        // belongs between them and the text. The split at 2 holds as long as the numbers have one
        // digit.
        for (const std::string text : {"1 first line", "2 ", "3 third", "4 first line", "5 ", "6 third"}) {
            const auto datagram = receiver.Receive();
            ASSERT_TRUE(datagram.has_value()) << text;
            EXPECT_EQ(WithoutRunAndTime(datagram->bytes), std::string("<13>Dec 14 09:03:07 ws01 ") + text.substr(0, 2) +
                                                              "pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT " + text.substr(2));
        }
    }
    unlink(file);
}

TEST(SendProgram, LinesFromAPipeGoOutAsTheyArrive) {
    UdpReceiver receiver;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);  // the program must not hold the writing end itself
    std::vector<std::string> arguments = Fixed({"-p", receiver.PortText(), "-"});
    arguments.pop_back();  // no message: lines of standard input
    // An input pipe takes the place of the input text, so the empty string here plays no part in
    // what the program reads.
    SendProcess run(arguments, "", {.inputPipe = ends[0]});
    // SendProcess leaves a descriptor that it was given open, so this copy is the test's to close.
    // After that, the program's standard input is what keeps the reading end open.
    close(ends[0]);
    for (const std::string line : {"first", "second", "third"}) {
        ASSERT_EQ(write(ends[1], (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1));
        // The next line is written after this one's datagram has come, and the pipe stays open
        // meanwhile. A program that collected lines until a block was full or the input ended
        // would time out here at the first line.
        const auto datagram = receiver.Receive(5s);
        ASSERT_TRUE(datagram.has_value()) << line << " waits for more input";
        EXPECT_EQ(datagram->bytes, "<13>Dec 14 09:03:07 ws01 " + line);
    }
    // Closing the last writing end is what the program sees as the end of its input. Without it
    // Wait would run into its limit and kill the process.
    close(ends[1]);
    EXPECT_EQ(run.Wait().status, 0);
}

TEST(SendProgram, TlsVerifiesTheReceiverAndInsecureSendsWithAWarning) {
    const testing::TestCertificates certificates;
    // The receiver's certificate comes from a different authority than the one in CaFile(), so the
    // name and port are right and the chain of trust alone fails.
    const testing::TlsServerFiles other = certificates.ServerOfOtherCa();
    StreamReceiver receiver("127.0.0.1", &other);
    const std::vector<std::string> aim = {"-t", "tls", "-p", std::to_string(receiver.Port()), "--hostname", "h"};
    // A failed handshake is tried again until the give-up time, so half a second keeps the test
    // short.
    const SendResult refused =
        RunSend(With({"--ca-file", certificates.CaFile(), "--give-up", "0.5", "--json", "x"}, aim));
    // Status 1 marks a run that could not deliver; 2 is kept for command lines and files that
    // cannot be used.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "pulsegram-send: tls 127.0.0.1:" + std::to_string(receiver.Port()) +
                  ": TLS handshake failed: certificate verify failed: unable to get local issuer certificate\n"
                  "pulsegram-send: 1 of 1 messages were not sent.\n");
    EXPECT_EQ(refused.out.substr(0, 21), "{\"sent\":0,\"failed\":1,");
    // A connection whose handshake failed does not count for the receiver, so zero here means that
    // no session was set up.
    EXPECT_EQ(receiver.Connections(), 0u);

    // With -q the warning must still appear, as the expected text below shows: quiet drops the
    // summary and the progress, not this.
    const SendResult insecure = RunSend(With({"--insecure", "-q", "x"}, aim));
    EXPECT_EQ(insecure.status, 0);
    EXPECT_EQ(insecure.err,
              "pulsegram-send: warning: --insecure: the receiver's certificate and name are not checked, so anyone "
              "between here and there can read and change the messages.\n");
    // The frame ends right after the text, with no line feed, because TLS defaults to octet
    // counting.
    EXPECT_TRUE(receiver.WaitForBytes(1).ends_with(" h x")) << receiver.WaitForBytes(1);
}

TEST(SendProgram, ClientCertificateWithAnEncryptedKeyWhosePasswordIsNeverShown) {
    const testing::TestCertificates certificates;
    const testing::TlsServerFiles server = certificates.ServerAskingForClients();
    StreamReceiver receiver("127.0.0.1", &server);
    char file[] = "/tmp/pulsegram-send-password-XXXXXX";
    const int descriptor = mkstemp(file);
    // The line feed stands for the one an editor leaves at the end of a file. The first run below
    // succeeds with it, so it is not taken as part of the password.
    const std::string password = testing::TestCertificates::Password() + "\n";
    ASSERT_EQ(write(descriptor, password.data(), password.size()), static_cast<ssize_t>(password.size()));
    close(descriptor);
    // Common to both runs and without a message; each run appends its own options and text behind
    // these words.
    const std::vector<std::string> arguments = {"-t",         "tls",
                                                "-p",         std::to_string(receiver.Port()),
                                                "--ca-file",  certificates.CaFile(),
                                                "--cert",     certificates.ClientCertificate(),
                                                "--key",      certificates.EncryptedClientKey(),
                                                "--hostname", "h"};
    const SendResult sent = RunSend(With({"--key-password-file", file, "mutual"}, arguments));
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_TRUE(receiver.WaitForBytes(1).ends_with(" h mutual"));

    const SendResult withoutPassword = RunSend(With({"x"}, arguments));
    // A key that cannot be opened is found out before anything is sent and is reported like a bad
    // command line, with status 2 and no count of messages.
    EXPECT_EQ(withoutPassword.status, 2);
    EXPECT_EQ(withoutPassword.err, "pulsegram-send: Cannot load the private key file \"" +
                                       certificates.EncryptedClientKey() + "\": its password is missing or wrong.\n");
    // Both the run that had the password and the one that failed for want of it are searched, on
    // standard output and standard error.
    for (const SendResult* result : {&sent, &withoutPassword})
        EXPECT_EQ((result->out + result->err).find(testing::TestCertificates::Password()), std::string::npos);
    unlink(file);
}

// Each failure is one line that names the destination in the system's words; a message that the
// transport refuses is told by its rule.
TEST(SendProgram, FailuresAreOneLineThatNamesTheDestinationAndStatusOne) {
    // Starting a receiver and stopping it yields a port number on which nothing listens any more,
    // so a connection to it is refused at once instead of timing out.
    StreamReceiver closed;
    const std::string closedPort = std::to_string(closed.Port());
    closed.Stop();
    // "<13>1 2026-12-14T09:03:07.123456+01:00 ws01 - - - - " is 52 bytes.
    const std::string bigMessage(65508 - 52, 'x');
    // The last case shows that the give-up time holds for the run and not for each message: 0.3 s
    // for each of 100000 would take more than eight hours, far beyond the 60 seconds that Wait
    // allows. The messages still waiting are counted as not sent together.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-t", "tcp", "-p", closedPort, "--give-up", "0.5", "x"},
         "pulsegram-send: tcp 127.0.0.1:" + closedPort +
             ": Connection refused\npulsegram-send: 1 of 1 messages were not sent.\n"},
        {{"-t", "tls", "-H", "::1", "-p", closedPort, "--give-up", "0.5", "x"},
         "pulsegram-send: tls [::1]:" + closedPort +
             ": Connection refused\npulsegram-send: 1 of 1 messages were not sent.\n"},
        // A name that cannot be looked up ends the run at once.
        {{"-H", "no-such-host.invalid", "-n", "1000", "x"},
         "pulsegram-send: udp no-such-host.invalid:514: Name or service not known\n"},
        {Fixed({"--format", "rfc5424", "-n", "2", bigMessage}),
         "pulsegram-send: A message of 65508 bytes does not fit in one UDP datagram (at most 65507 bytes).\n"
         "pulsegram-send: 2 of 2 messages were not sent.\n"},
        {Fixed({"-t", "tcp", "-p", closedPort, "--give-up", "0.3", "-n", "100000", "x"}),
         "pulsegram-send: tcp 127.0.0.1:" + closedPort +
             ": Connection refused\n"
             "pulsegram-send: 100000 of 100000 messages were not sent.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const SendResult result = RunSend(c.arguments);
        EXPECT_EQ(result.status, 1);
        // An exact comparison works although these runs are not quiet, because Wait has already
        // moved a closing summary line out of err.
        EXPECT_EQ(result.err, c.err);
    }
    UdpReceiver receiver;
    // One character less gives exactly 65507 bytes, the largest that fits, so the two runs pin the
    // limit from both sides.
    const SendResult largest = RunSend(Fixed({"-p", receiver.PortText(), "--format", "rfc5424", bigMessage.substr(1)}));
    EXPECT_EQ(largest.status, 0) << largest.err;
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->bytes.size(), 65507u);
}

TEST(SendProgram, BadCommandLinesEndWithStatusTwoAndOneLine) {
    // The 51 bytes in the last case are "<13>1 " with 6, the time stamp with 32, a space, "ws01"
    // with 4 and " - - - -" with 8. The current time is as long as a fixed one, so the number does
    // not depend on when the test runs. "Character 4" of "two words" is counted from 1 and is the
    // space.
    const struct {
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {{"-f", "local8", "x"},
         "pulsegram-send: Unknown facility \"local8\": give a number from 0 to 23, a name such as local7, user or "
         "kern, or the window's name such as \"Local Use Seven\". (see pulsegram-send --help)\n"},
        {{"-p", "65536", "x"}, "pulsegram-send: --port: \"65536\" is outside 1 to 65535 (see pulsegram-send --help)\n"},
        {{"--hostname", "two words", "x"},
         "pulsegram-send: --hostname \"two words\" is not an RFC 3164 HOSTNAME: character 4 is not printable US-ASCII "
         "(printable US-ASCII without space, 1 to 255 characters). (see pulsegram-send --help)\n"},
        {{"--count"}, "pulsegram-send: --count: 1 required N missing (see pulsegram-send --help)\n"},
        {{"--format", "rfc5424", "--hostname", "ws01", "--max-size", "20", "x"},
         "pulsegram-send: The RFC 5424 header (51 bytes up to the structured data) does not fit in the maximum size "
         "of 20 bytes. (see pulsegram-send --help)\n"},
    };
    for (const auto& c : cases) {
        const SendResult result = RunSend(c.arguments);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
        // Errors go to standard error alone, so a tool that reads standard output gets nothing it
        // could mistake for a result.
        EXPECT_EQ(result.out, "");
    }
    const SendResult help = RunSend({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("-r,--rate R"), std::string::npos);
    const SendResult version = RunSend({"--version"});
    // The version macro is a string literal that the compiler joins with its neighbours, so the
    // expected line follows the build's own version.
    EXPECT_EQ(version.out, "pulsegram-send " PULSEGRAM_VERSION "\n");
}

// Each try ends at the connect timeout, and the message is tried again until the give-up time.
TEST(SendProgram, AHostThatNeverAnswersFailsAtTheGiveUpTime) {
    // Unlike a closed port, which refuses at once, this one leaves the connection attempt hanging,
    // so the connect timeout is what ends each try.
    const testing::SilentListener silent;
    const auto start = std::chrono::steady_clock::now();
    const SendResult result =
        RunSend({"-t", "tcp", "-p", std::to_string(silent.Port()), "--connect-timeout", "0.3", "--give-up", "1", "x"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pulsegram-send: tcp 127.0.0.1:" + std::to_string(silent.Port()) +
                              ": Connection timed out\npulsegram-send: 1 of 1 messages were not sent.\n");
    // The lower bound shows that the first timeout, at 0.3 s, did not end the run. The upper one
    // leaves room for a slow machine while still catching a run that waits for the system's own,
    // much longer timeout.
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 5s);
}

// What was not written while the receiver was away goes after the reconnect: nothing fails.
// Only a stop that cut its connection with bytes unread can lose messages, and the run then
// says how many may not have arrived.
TEST(SendProgram, AReceiverThatStopsAndComesBackGetsTheRestAfterTheReconnect) {
    StreamReceiver receiver;
    // 3000 messages at 2000 a second take 1.5 s, long enough for the stop and the restart to fall
    // inside the run.
    SendProcess run(Fixed(
        {"-t", "tcp", "-p", std::to_string(receiver.Port()), "-n", "3000", "-r", "2000", "--sequence", "--json", "x"}));
    // A line here has 60 to 63 bytes, so these 6000 bytes are about a hundred messages: the run is
    // well under way, with most of it still to come.
    receiver.WaitForBytes(200 * 30, 5s);
    receiver.Stop();
    // At 2000 a second some 800 messages fall due during this pause and have to be held back until
    // the receiver returns.
    std::this_thread::sleep_for(400ms);
    receiver.Start();
    const SendResult result = run.Wait();
    const std::uint64_t sent = JsonField(result.out, "sent"), failed = JsonField(result.out, "failed");
    const std::uint64_t unconfirmed = JsonField(result.out, "unconfirmed");
    EXPECT_EQ(sent, 3000u) << result.out;
    EXPECT_EQ(failed, 0u) << result.out;
    // Messages that may have been lost turn the status into 1 although none counts as failed, so
    // the expected status depends on what the run itself reported.
    EXPECT_EQ(result.status, unconfirmed == 0 ? 0 : 1) << result.err;
    EXPECT_EQ(receiver.Connections(), 2u);
    // What arrived is in order, without duplicates, and goes on to the last message.
    const std::string bytes = receiver.WaitForBytes(0, 0ms);
    std::istringstream lines(bytes);
    std::uint64_t previous = 0, received = 0;
    for (std::string line; std::getline(lines, line); ++received) {
        // The number stands right behind the fixed header, and stoull stops at the space after it.
        const std::uint64_t number = std::stoull(line.substr(std::string("<13>Dec 14 09:03:07 ws01 ").size()));
        // Strictly rising numbers rule out both a swap and a repeat but allow gaps, which messages
        // lost at the cut would leave.
        EXPECT_GT(number, previous);
        previous = number;
    }
    EXPECT_EQ(previous, 3000u);
    // Each gap must be covered by the count of unconfirmed messages. That count may be too high,
    // since a message can have arrived without the sender knowing, hence "at least" and not
    // "equal".
    EXPECT_GE(received + unconfirmed, 3000u);
}

// A read error in the middle of the input ends the run with what was sent counted and told.
TEST(SendProgram, InputThatCannotBeReadEndsTheRunWithItsSummary) {
    UdpReceiver receiver;
    // On Linux this file can be opened, but reading it from the start fails, as nothing is mapped
    // at address 0. That brings the error out of the read and not out of the open.
    const SendResult result = RunSend({"-p", receiver.PortText(), "--input", "/proc/self/mem", "--json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pulsegram-send: Cannot read the input: Input/output error.\n");
    // The JSON is printed even though the run ended early, with zero failed: no message had been
    // read, so none could fail.
    EXPECT_TRUE(result.out.starts_with("{\"sent\":0,\"failed\":0,\"unconfirmed\":0,\"seconds\":")) << result.out;
}

// Output that cannot be written is an error with the system's words, whatever was printed: the
// dry run's lines (which stop at the first failed write), the summary, the help, the version.
TEST(SendProgram, OutputThatCannotBeWrittenIsAnError) {
    UdpReceiver receiver;
    // In the dry run printing is the sending, so its messages count as not sent. With --json over
    // UDP the message itself went out and just the report failed, so there is no such line, yet
    // the status is 1 all the same.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-q", "--dry-run", "-n", "1000000", "x"},
         "pulsegram-send: Cannot write to standard output: No space left on device.\n"
         "pulsegram-send: 1000000 of 1000000 messages were not sent.\n"},
        {{"-q", "-p", receiver.PortText(), "--json", "x"},
         "pulsegram-send: Cannot write to standard output: No space left on device.\n"},
        {{"--help"}, "pulsegram-send: Cannot write to standard output: No space left on device.\n"},
        {{"-V"}, "pulsegram-send: Cannot write to standard output: No space left on device.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        // SendProcess puts the program and its arguments behind these words, so the shell sees the
        // program as $0 and the arguments as $@. Writes to /dev/full fail for lack of space, and
        // exec makes the status the program's own and not the shell's.
        const SendResult result = RunSend(c.arguments, "", {.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
    }
}

// The last message of a paced run is the end: no wait for a next one that will not come.
TEST(SendProgram, PacedRunEndsWithItsLastMessage) {
    UdpReceiver receiver;
    const auto start = std::chrono::steady_clock::now();
    // A rate of 0.2 is one message in 5 seconds. A run that waited out the interval after its only
    // message would break the limit of 2 seconds below.
    const SendResult result = RunSend({"-p", receiver.PortText(), "-r", "0.2", "-n", "1", "--json", "x"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(result.status, 0);
    // The 10 is the length of "seconds": with its quotes and colon; stod then reads up to the
    // comma. The reported time must be as short as the measured one.
    EXPECT_LT(std::stod(result.out.substr(result.out.find("\"seconds\":") + 10)), 1.0) << result.out;
}

// Ctrl-C ends a run at once, paced or stalled on a receiver that does not read, with the summary
// of what was sent, and status 130.
TEST(SendProgram, CtrlCEndsTheRunAtOnceWithItsSummary) {
    UdpReceiver datagrams;
    StreamReceiver deaf;
    // With nobody reading, the buffers between the two ends fill up and the sender can write no
    // more, which is the stall that the second case needs.
    deaf.StopReading();
    // Both counts are far too large to finish within the test, so the signal is what ends each
    // run.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"paced", {"-p", datagrams.PortText(), "-r", "20", "-n", "100000", "--json", "x"}},
        {"stalled", {"-t", "tcp", "-p", std::to_string(deaf.Port()), "-n", "100000000", "--json", "x"}},
    };
    std::uint64_t pacedSent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendProcess run(c.arguments);
        // Time for the process to start and send: the paced case gets through about 14 messages at
        // 20 a second, and the stalled one can fill the buffers.
        std::this_thread::sleep_for(700ms);
        const auto interrupted = std::chrono::steady_clock::now();
        run.Signal(SIGINT);
        // The 30 seconds are a backstop that kills a process which ignores the signal; the check
        // on the time taken is much stricter.
        const SendResult result = run.Wait(30s);
        EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 2500ms);
        // 130 is the shell's convention for an end by a signal, 128 plus the 2 of SIGINT.
        EXPECT_EQ(result.status, 130) << result.err;
        const std::uint64_t sent = JsonField(result.out, "sent");
        EXPECT_GT(sent, 0u) << result.out;
        // Summary line and JSON must tell the same count. The two spaces after the number keep
        // "sent 1" from matching "sent 14".
        EXPECT_TRUE(result.summary.starts_with("sent " + std::to_string(sent) + "  ")) << result.summary;
        // The cases run in order, so this keeps the count of the paced one, the case that sent to
        // the UDP receiver.
        if (pacedSent == 0) pacedSent = sent;
    }
    // The datagrams have been waiting in the receiver's queue since the run. Counting them until
    // none comes for 100 ms checks the reported number against what really went out.
    std::uint64_t received = 0;
    while (datagrams.Receive(std::chrono::milliseconds(100))) ++received;
    EXPECT_EQ(received, pacedSent);
}

// On a machine whose name is no valid HOSTNAME (here a UTS namespace named "bad name"), a given
// --hostname is used; without one RFC 5424 sends the nil value and RFC 3164 asks for one.
TEST(SendProgram, MachineNameThatIsNoHostname) {
    if (geteuid() != 0) GTEST_SKIP() << "a UTS namespace of its own needs root";
    // Without a fraction, unlike kStamp: the RFC 5424 lines below show it filled up to six zeros.
    const std::string stamp = "2026-12-14T09:03:07+01:00";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--format", "rfc5424"}, 0, "<13>1 2026-12-14T09:03:07.000000+01:00 - - - - - x\n", ""},
        {{"--format", "rfc5424", "--hostname", "ws01"},
         0,
         "<13>1 2026-12-14T09:03:07.000000+01:00 ws01 - - - - x\n",
         ""},
        {{"--hostname", "ws01"}, 0, "<13>Dec 14 09:03:07 ws01 x\n", ""},
        {{},
         2,
         "",
         "pulsegram-send: This machine's name \"bad name\" is not an RFC 3164 HOSTNAME: character 4 is not printable "
         "US-ASCII (printable US-ASCII without space, 1 to 255 characters); give one with --hostname. (see "
         "pulsegram-send --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // A dry run is enough here, as the header is what matters and it is printed without any
        // receiver.
        std::vector<std::string> arguments = {"-q", "--dry-run", "--timestamp", stamp};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back("x");
        // unshare gives the shell a UTS namespace of its own, so the name written there leaves the
        // machine's real name alone. The && lets the program start just when the name was set, and
        // exec hands over its status.
        const SendResult result =
            RunSend(arguments, "",
                    {.wrapper = {"unshare", "--uts", "sh", "-c",
                                 "printf 'bad name' >/proc/sys/kernel/hostname && exec \"$0\" \"$@\""}});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// Statistics lines come every interval on a standard error that is no terminal, as text or JSON;
// "-" reads standard input.
TEST(SendProgram, StatisticsLinesForLogsAndStandardInputByName) {
    UdpReceiver receiver;
    // 24 messages at 40 a second last about 0.6 s, so lines fall due at 0.2 s and 0.4 s and
    // perhaps a third at the very end, hence two or three. They look like the summary, but Wait
    // takes off the last line alone, so these stay in err.
    const SendResult text =
        RunSend({"-p", receiver.PortText(), "-r", "40", "-n", "24", "--stats-interval", "0.2", "x"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(std::regex_match(text.err, std::regex("(pulsegram-send: sent [0-9]+  failed 0  [0-9.]+ s  [0-9]+/s "
                                                      "of 40/s asked  [0-9]+ bytes  [0-9.]+ MB/s\n){2,3}")))
        << text.err;
    // With --json, one object a line on standard output, which a tool reads: the summary's last.
    const SendResult json =
        RunSend({"-p", receiver.PortText(), "-r", "40", "-n", "24", "--stats-interval", "0.2", "--json", "x"});
    EXPECT_EQ(json.err, "");
    // The objects in between carry null for rate_held, since whether the rate was held is settled
    // at the end; the last one has true or false.
    EXPECT_TRUE(
        std::regex_match(json.out, std::regex("(\\{\"sent\":[0-9]+,[^\n]*\"rate_held\":null,\"seed\":null\\}\n){2,3}"
                                              "\\{\"sent\":24,[^\n]*\"rate_held\":(true|false),\"seed\":null\\}\n")))
        << json.out;
    // The line feed at the end of the input closes the second line and does not start an empty
    // third, so two messages are sent.
    const SendResult input = RunSend({"-q", "-p", receiver.PortText(), "-i", "-", "--json"}, "one\ntwo\n");
    EXPECT_EQ(JsonField(input.out, "sent"), 2u) << input.err;
}

// A rate beyond the sender's reach is told as not held, in the summary, its own line and the JSON;
// it lost no message, so the status stays 0.
TEST(SendProgram, ARateThatWasNotReachedIsToldButLosesNothing) {
    UdpReceiver receiver;
    // At this rate all 200000 messages would have to leave within 0.2 ms, which is out of reach
    // for one datagram at a time.
    const SendResult result = RunSend({"-p", receiver.PortText(), "-r", "1e9", "-n", "200000", "--json", "x"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The note has its own line before the summary, so it is still in err after Wait has split the
    // summary off.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("pulsegram-send: The rate asked, 1000000000/s, was not held: "
                                                        "[0-9]+/s\\.\n")))
        << result.err;
    EXPECT_NE(result.summary.find("/s of 1000000000/s asked, not held  "), std::string::npos) << result.summary;
    EXPECT_NE(result.out.find("\"asked_rate\":1000000000.0,\"rate_held\":false,"), std::string::npos) << result.out;
}

// RFC 5424 stamps carry the local offset from UTC, half hours included, east and west.
TEST(SendProgram, Rfc5424StampsCarryTheLocalOffset) {
    // No --timestamp is given, so the date of the test decides between winter and summer time.
    // Either offset is accepted: for St. John's -03:30 or -02:30.
    const struct {
        const char* zone;
        std::string_view offsets;  // in winter, in summer
    } cases[] = {{"TZ=Asia/Kolkata", "+05:30 +05:30"}, {"TZ=America/St_Johns", "-03:30 -02:30"}, {"TZ=UTC", "+00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const SendResult result =
            RunSend({"-q", "--dry-run", "--format", "rfc5424", "x"}, "", {.environment = {c.zone}});
        EXPECT_EQ(result.status, 0);
        // Fatal, because substr throws when its start lies beyond the end of a short output.
        ASSERT_GT(result.out.size(), 38u) << result.out;
        // The offset starts at 32: 6 characters of "<13>1 " and 26 of date and time with
        // microseconds. It is 6 long, sign and colon included.
        EXPECT_NE(c.offsets.find(result.out.substr(32, 6)), std::string_view::npos) << result.out;
    }
}

// Each connection (here a UDP socket with a source port of its own) sends the whole run and
// numbers its messages from 1, as loggen's do; the summary adds them up.
TEST(SendProgram, SeveralConnectionsEachSendTheWholeRun) {
    UdpReceiver receiver;
    // Three connections with five messages each make 15; -n counts for each connection and not for
    // all of them together.
    const SendResult result =
        RunSend(Fixed({"-q", "-p", receiver.PortText(), "--connections", "3", "-n", "5", "--sequence", "--json", "x"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(JsonField(result.out, "sent"), 15u) << result.out;
    // Datagrams of the three sockets may arrive mixed. Sorted by source port, each list holds one
    // connection's messages in their own order.
    std::map<std::uint16_t, std::vector<std::string>> numbersBySource;
    while (const auto datagram = receiver.Receive(std::chrono::milliseconds(500)))
        numbersBySource[datagram->sourcePort].push_back(
            WithoutRunAndTime(datagram->bytes.substr(std::string("<13>Dec 14 09:03:07 ws01 ").size())));
    // Fatal like the check on the five messages below, which has to hold before numbers[0] is
    // read.
    ASSERT_EQ(numbersBySource.size(), 3u);
    std::set<std::string> marked;
    for (const auto& [port, numbers] : numbersBySource) {
        ASSERT_EQ(numbers.size(), 5u) << port;
        // Each connection is a stream of the run's own, numbered from 1.
        const std::string stream = numbers[0].substr(2, numbers[0].find(':', 14) - 2);
        marked.insert(stream);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], std::to_string(i + 1) + " " + stream + ":TTTTTTTTTTTTTTTT x") << port;
    }
    // A set, because which source port gets which stream number is not fixed. Two connections with
    // the same stream would leave it with fewer than three entries.
    EXPECT_EQ(marked, (std::set<std::string>{"pg:RRRRRRRR:1", "pg:RRRRRRRR:2", "pg:RRRRRRRR:3"}));
    StreamReceiver streams;
    const SendResult overTcp = RunSend(
        {"-q", "-t", "tcp", "-p", std::to_string(streams.Port()), "--connections", "3", "-n", "1000", "--json", "x"});
    EXPECT_EQ(overTcp.status, 0) << overTcp.err;
    EXPECT_EQ(JsonField(overTcp.out, "sent"), 3000u) << overTcp.out;
    EXPECT_EQ(streams.Connections(), 3u);
    // Standard input can be read once, so several connections cannot each send all of it; the
    // program refuses this before sending.
    EXPECT_EQ(UsageErrorOf({"--connections", "2"}, "a\n"),
              "pulsegram-send: --connections with input lines needs --input FILE, which each connection reads for "
              "itself. (see pulsegram-send --help)\n");
}

// A timeout too large for any clock means "a very long time", not an overflow into the past.
TEST(SendProgram, HugeTimeoutsAreTakenAsVeryLong) {
    StreamReceiver receiver;
    // 1e10 seconds are 1e19 nanoseconds, more than the 9.2e18 that a signed 64-bit count can hold,
    // and 1e300 fits no integer type at all. A deadline that wrapped around would lie in the past
    // and fail the run at once.
    const SendResult result = RunSend(
        {"-t", "tcp", "-p", std::to_string(receiver.Port()), "--connect-timeout", "1e10", "--give-up", "1e300", "x"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(receiver.WaitForBytes(1).ends_with(" x\n"));
}

// What a terminal of the given width shows of a run's standard error.
std::string ShownOnATerminal(const std::vector<std::string>& arguments, unsigned short columns,
                             int expectedStatus = 0) {
    testing::PseudoTerminal terminal(columns);
    // This text matches none of the patterns that the callers look for, so their checks fail and
    // print it as the reason.
    if (!terminal.Opened()) return "(no pseudo-terminal)";
    SendProcess run(arguments, "", {.errorTerminal = terminal.Side()});
    // The process has its own copy of this side by now. With the test's copy closed, the terminal
    // hangs up when the process ends.
    terminal.CloseSide();
    // Reading comes before Wait because a terminal buffers little: with nobody reading, the
    // program could block while writing its progress and not come to its end.
    const std::string shown = terminal.ReadUntilQuiet(3s);
    // Standard error went to the terminal and not to a file, so the status is the part of the
    // result that matters here.
    EXPECT_EQ(run.Wait().status, expectedStatus);
    return shown;
}

TEST(SendProgram, ProgressLineOnATerminalOnly) {
    UdpReceiver receiver;
    // 1200 messages at 1000 a second run for 1.2 s, which leaves time for the progress line to be
    // drawn before the end.
    const std::vector<std::string> arguments = {"-p", receiver.PortText(), "-n", "1200", "-r", "1000", "x"};
    const std::string shown = ShownOnATerminal(arguments, 80);
    // A redraw starts with a carriage return and ends with the sequence that erases the rest of
    // the line, so a shorter text leaves nothing of a longer one behind.
    EXPECT_TRUE(std::regex_search(shown, std::regex("\rsent [0-9]+  failed 0  [0-9]+/s  left 0:0[0-9]\033\\[K")))
        << EscapeBytes(shown);
    // A machine busy with other work may keep the sender from the rate: it says so on a line of
    // its own before the summary.
    EXPECT_TRUE(std::regex_search(shown, std::regex("\r\033\\[K(pulsegram-send: The rate asked, 1000/s, was not held: "
                                                    "[0-9]+/s\\.\r?\n)?pulsegram-send: sent 1200  failed 0  [0-9.]+ s  "
                                                    "[0-9]+/s of 1000/s asked, (not )?held  [0-9]+ bytes  "
                                                    "[0-9.]+ MB/s\r?\n$")))
        << "the line is cleared before the summary: " << EscapeBytes(shown);

    // In a narrow terminal each redraw fits the line, so none wraps and leaves a line behind.
    const std::string narrow = ShownOnATerminal(arguments, 16);
    EXPECT_TRUE(std::regex_search(narrow, std::regex("\rsent [0-9]+  f[a-z]*\033\\[K"))) << EscapeBytes(narrow);
    // Measures each redraw from behind its carriage return to the escape that ends it. The bound
    // is one less than the width, as a character in the last column could make the line wrap. The
    // step by one moves past the match just found.
    for (std::size_t at = 0; (at = narrow.find("\rsent ", at)) != std::string::npos; ++at)
        EXPECT_LE(narrow.find('\033', at) - at - 1, 15u) << EscapeBytes(narrow);

    // A receiver that takes nothing: the line goes on, its rate falls, and it says so.
    StreamReceiver deaf;
    deaf.StopReading();
    // Giving up after 3.5 s leaves room for the notice to reach 2 or 3 seconds first. The 120
    // columns keep it from being cut, and the expected status is 1 because messages stay unsent.
    const std::string stalled = ShownOnATerminal(
        {"-t", "tcp", "-p", std::to_string(deaf.Port()), "-n", "100000000", "--give-up", "3.5", "x"}, 120, 1);
    EXPECT_TRUE(std::regex_search(stalled, std::regex("  nothing moved for [23] s\033\\[K"))) << EscapeBytes(stalled);

    // The same command with standard error going to a file, so that any progress text would show
    // up in err.
    const SendResult plain = RunSend(arguments);
    // A machine too busy to keep the rate says so, and that is all.
    EXPECT_TRUE(plain.err.empty() || plain.err.starts_with("pulsegram-send: The rate asked, 1000/s, was not held"))
        << "no terminal, no progress: " << plain.err;
    EXPECT_TRUE(plain.summary.starts_with("sent 1200  failed 0  ")) << plain.summary;
    std::vector<std::string> quietArguments = arguments;
    quietArguments.insert(quietArguments.begin(), "-q");
    const SendResult quiet = RunSend(quietArguments);
    // Both parts are joined because Wait would have moved a summary line out of err, and checking
    // err alone would miss it.
    EXPECT_EQ(quiet.err + quiet.summary, "") << "nothing but errors with --quiet";
}

// A run with a duration and no count has as long left as its duration; a dry run prints its
// messages and says so rather than that it sent them.
TEST(SendProgram, TimeLeftOfADurationAndTheDryRunsSummary) {
    UdpReceiver receiver;
    const std::string shown = ShownOnATerminal({"-p", receiver.PortText(), "-r", "1000", "--duration", "1.5", "x"}, 80);
    // With 1.5 s in all, the time left can read 0:02 or 0:01 on the way. The check after this one
    // rules out anything from 0:03 up, as would appear if the time were worked out from something
    // other than the duration.
    EXPECT_TRUE(std::regex_search(shown, std::regex("\rsent [0-9]+  failed 0  [0-9]+/s  left 0:0[12]\033\\[K")))
        << EscapeBytes(shown);
    EXPECT_FALSE(std::regex_search(shown, std::regex("left ([1-9][0-9]*:|0:0[3-9])"))) << EscapeBytes(shown);
    const SendResult dry = RunSend({"--dry-run", "-n", "2", "--json", "x"});
    EXPECT_EQ(dry.status, 0);
    // Wait looks for "sent" at the start of the last line, so a summary that says "printed" is not
    // split off and is found in err.
    EXPECT_TRUE(dry.err.starts_with("pulsegram-send: printed 2  failed 0  ")) << dry.err;
    // Searched for and not compared from the start, because the printed messages come on the same
    // standard output as the JSON.
    EXPECT_NE(dry.out.find("{\"printed\":2,"), std::string::npos) << dry.out;
}

}  // namespace
}  // namespace pulsegram
