// The parts of pulsegram-send, each without the binary: names, the command line, message
// texts, the schedule, the bytes of a message, and the reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "command_line/names.h"
#include "command_line_plan.h"
#include "send/message_source.h"
#include "send/options.h"
#include "send/pacer.h"
#include "send/packet_maker.h"
#include "send/print_transport.h"
#include "send/report.h"
#include "send/send_run.h"
#include "support/stream_receiver.h"
#include "support/udp_receiver.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/transport/datagram_transport.h"
#include "syslog/transport/stream_transport.h"
#include "syslog/transport/syslog_sender.h"
#include "syslog/verify/sequence_number.h"

namespace pulsegram {
namespace {

using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;
using namespace std::chrono_literals;
using namespace std::string_literals;

using testing::Plan;
using testing::UsageError;

// Each code can be written as its number, as its short name or as the window's name, in any letter
// case. Names that look alike stay apart: "auth" and "authpriv" are sfSecurityOne and
// sfSecurityTwo, "cron" and "clock" are the two clock daemons. "syslog" and "Syslogd", on the
// other hand, are two spellings of one code.
TEST(Names, NumbersShortNamesAndTheWindowsNamesGiveTheirCodes) {
    const struct {
        const char* text;
        F code;
    } facilities[] = {{"0", F::sfKernel},
                      {"23", F::sfLocalUseSeven},
                      {"local7", F::sfLocalUseSeven},
                      {"LOCAL0", F::sfLocalUseZero},
                      {"kern", F::sfKernel},
                      {"user", F::sfUserLevel},
                      {"mail", F::sfMailSystem},
                      {"daemon", F::sfSystemDaemon},
                      {"auth", F::sfSecurityOne},
                      {"syslog", F::sfSysLogInternal},
                      {"lpr", F::sfLPR},
                      {"news", F::sfNNTP},
                      {"uucp", F::sfUUCP},
                      {"cron", F::sfClockDaemonOne},
                      {"authpriv", F::sfSecurityTwo},
                      {"ftp", F::sfFTPDaemon},
                      {"ntp", F::sfNTP},
                      {"clock", F::sfClockDaemonTwo},
                      {"Local Use Seven", F::sfLocalUseSeven},
                      {"Syslogd", F::sfSysLogInternal}};
    // The text is added to each expectation because the loop runs over one line of code, and a
    // failure there would otherwise not tell which row it came from.
    for (const auto& c : facilities) EXPECT_EQ(ParseFacility(c.text), c.code) << c.text;
    const struct {
        const char* text;
        S code;
    } severities[] = {{"0", S::slEmergency},
                      {"7", S::slDebug},
                      {"emerg", S::slEmergency},
                      {"alert", S::slAlert},
                      {"crit", S::slCritical},
                      {"err", S::slError},
                      {"warning", S::slWarning},
                      {"Warn", S::slWarning},
                      {"notice", S::slNotice},
                      {"info", S::slInformational},
                      {"debug", S::slDebug},
                      {"Warning", S::slWarning},
                      {"Informational", S::slInformational},
                      {"WARNING", S::slWarning},
                      {"informational", S::slInformational}};
    for (const auto& c : severities) EXPECT_EQ(ParseSeverity(c.text), c.code) << c.text;
}

TEST(Names, AnythingElseIsAnErrorUnlikeInTheWindow) {
    // Near misses rather than nonsense: 24 is one past the last facility, "local use  seven" has
    // two spaces where the name has one, and " user" shows that blanks are not trimmed. "1.0" and
    // "0x1" show that a number is decimal digits and nothing else.
    for (const char* text : {"24", "-1", "", "local8", "local use  seven", " user", "1.0", "0x1"})
        EXPECT_THROW(ParseFacility(text), EUsageError) << '"' << text << '"';
    // The same limits for severities: 8 is one past slDebug, and the blank after "Notice " is
    // enough to refuse it.
    for (const char* text : {"8", "warnings", "", "Notice "}) EXPECT_THROW(ParseSeverity(text), EUsageError) << text;
    try {
        ParseFacility("local8");
    } catch (const EUsageError& error) {
        // The first 28 characters end with the "g" after the colon. That fixes the part that
        // quotes the bad name and leaves the advice that follows it free to change. A
        // ParseFacility that did not throw would slip past this try block, but the loop above has
        // already caught that case for the same text.
        EXPECT_EQ(std::string(error.what()).substr(0, 28), "Unknown facility \"local8\": g");
    }
}

TEST(CommandLine, DefaultsAndEachTransportsPortAndFraming) {
    // Several MESSAGE words make one text, joined by single blanks, as echo does it.
    const SendPlan plain = Plan({"hello", "big", "world"});
    EXPECT_EQ(plain.text, "hello big world");
    EXPECT_EQ(plain.host, "127.0.0.1");
    EXPECT_EQ(plain.port, 514);
    EXPECT_EQ(plain.transport, TransportKind::Udp);
    EXPECT_EQ(plain.facility, F::sfUserLevel);
    EXPECT_EQ(plain.severity, S::slNotice);
    EXPECT_EQ(plain.format, MessageFormat::Rfc3164);
    EXPECT_EQ(plain.count, 1u);
    EXPECT_EQ(plain.rate, 0);
    EXPECT_FALSE(plain.timestamp.has_value());
    EXPECT_FALSE(Plan({}).text.has_value());  // lines from standard input

    // The transport chooses the port and the framing unless an option sets them. In the row "-t
    // tls -p 1 -t tcp" the last transport wins, yet the port given stays 1 and is not replaced by
    // the default of either transport. The framing there is that of tcp, the transport that won.
    const struct {
        std::vector<std::string> arguments;
        TransportKind transport;
        std::int32_t port;
        Framing framing;
    } cases[] = {
        {{"-t", "tcp", "x"}, TransportKind::Tcp, 514, Framing::NonTransparent},
        {{"-t", "tls", "x"}, TransportKind::Tls, 6514, Framing::OctetCounting},
        {{"-t", "tcp", "--framing", "octet-counting", "x"}, TransportKind::Tcp, 514, Framing::OctetCounting},
        {{"-t", "tls", "--framing", "lf", "-p", "7000", "x"}, TransportKind::Tls, 7000, Framing::NonTransparent},
        {{"-p", "65535", "x"}, TransportKind::Udp, 65535, Framing::NonTransparent},
        // Names in any letter case; numbers always decimal, leading zeros and all; the last of
        // an option given twice.
        {{"-t", "TCP", "--framing", "Octet-Counting", "x"}, TransportKind::Tcp, 514, Framing::OctetCounting},
        {{"-p", "0514", "x"}, TransportKind::Udp, 514, Framing::NonTransparent},
        {{"-t", "tls", "-p", "1", "-t", "tcp", "x"}, TransportKind::Tcp, 1, Framing::NonTransparent},
        {{"-t", "relp", "x"}, TransportKind::Relp, 2514, Framing::NonTransparent},
        {{"-t", "Relp-TLS", "--connect-timeout", "1", "x"}, TransportKind::RelpTls, 2514, Framing::NonTransparent},
    };
    // A leading zero does not make the number octal: "010" is ten, not eight.
    EXPECT_EQ(Plan({"-n", "010", "x"}).count, 10u);
    EXPECT_EQ(Plan({"-n", "2", "-n", "3", "x"}).count, 3u);
    EXPECT_EQ(Plan({"--format", "RFC5424", "x"}).format, MessageFormat::Rfc5424);
    // RFC 3164's limit of 1024 bytes is no limit of RFC 5424's --size.
    EXPECT_EQ(Plan({"--format", "rfc5424", "--size", "2000", "x"}).size, 2000u);
    // The brackets that set off an IPv6 address are taken off, so the plan's host is the bare
    // address.
    EXPECT_EQ(Plan({"-H", "[::1]", "x"}).host, "::1");
    // The rate is compared exactly: exponents are read, and a tiny rate is not rounded down to 0,
    // which would mean no pacing at all.
    EXPECT_EQ(Plan({"-r", "1e-12", "x"}).rate, 1e-12);
    // logger's priority, by names or by number.
    EXPECT_EQ(Plan({"--priority", "local0.info", "x"}).facility, F::sfLocalUseZero);
    // Both halves of a priority are matched without regard to letter case, like the names given to
    // -f and -s.
    EXPECT_EQ(Plan({"--priority", "LOCAL0.Info", "x"}).severity, S::slInformational);
    // A numeric priority is facility * 8 + severity: 13 = 1 * 8 + 5, which is user (1) and notice
    // (5).
    EXPECT_EQ(Plan({"--priority", "13", "x"}).facility, F::sfUserLevel);
    EXPECT_EQ(Plan({"--priority", "13", "x"}).severity, S::slNotice);
    // A duration without a count repeats the message until it is over.
    EXPECT_EQ(Plan({"--duration", "2", "x"}).count, UINT64_MAX);
    // A count given with a duration is kept, so such a run has two limits instead of the endless
    // count of the line above.
    EXPECT_EQ(Plan({"--duration", "2", "-n", "5", "x"}).count, 5u);
    for (const auto& c : cases) {
        const SendPlan plan = Plan(c.arguments);
        // Each row starts with an option and its value, so arguments[1] exists and names the case
        // by that value.
        EXPECT_EQ(plan.transport, c.transport) << c.arguments[1];
        EXPECT_EQ(plan.port, c.port) << c.arguments[1];
        EXPECT_EQ(plan.framing, c.framing) << c.arguments[1];
    }
}

// The messages are compared whole, so their wording is part of what is promised here: a change to
// a text or to a limit in the options must be made in this table too.
TEST(CommandLine, BadCommandLinesSayWhatIsWrong) {
    // Many rows stand one step outside a limit: port 65536, a count of 2^64, a hostname of 256
    // characters, a TAG of 33 and priority 192, where 23 * 8 + 7 = 191 is the largest. Other rows
    // give an option that is good in itself with a transport or format it does not apply to.
    // Positions in the messages count from 1: in "two words" the blank is character 4. Rows that
    // need a file that exists name /dev/null, so that the rule about the options is what gets
    // reported.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-p", "65536", "x"}, "--port: \"65536\" is outside 1 to 65535"},
        {{"-p", "0", "x"}, "--port: \"0\" is outside 1 to 65535"},
        {{"-p", "-1", "x"}, "--port: \"-1\" is not a whole number in decimal digits"},
        {{"-p", "0x1F", "x"}, "--port: \"0x1F\" is not a whole number in decimal digits"},
        {{"-n", "18446744073709551616", "x"}, "--count: \"18446744073709551616\" is outside 1 to 18446744073709551615"},
        {{"-n", "1e3", "x"}, "--count: \"1e3\" is not a whole number in decimal digits"},
        {{"-r", "0x10", "x"}, "--rate: \"0x10\" is not a decimal number"},
        {{"-r", "inf", "x"}, "--rate: \"inf\" is not a decimal number"},
        {{"-r", "e5", "x"}, "--rate: \"e5\" is not a decimal number"},
        {{"-H", "", "x"}, "--host is empty: give a host name or an address."},
        {{"-H", "127.0.0.1:514", "x"},
         "--host \"127.0.0.1:514\" holds a port; give the host alone and the port with -p (--port)."},
        {{"--hostname", "", "x"},
         "--hostname \"\" is not an RFC 3164 HOSTNAME: it is empty (printable US-ASCII without space, 1 to 255 "
         "characters)."},
        {{"--hostname", "two words", "x"},
         "--hostname \"two words\" is not an RFC 3164 HOSTNAME: character 4 is not printable US-ASCII (printable "
         "US-ASCII without space, 1 to 255 characters)."},
        {{"--hostname", "caf\xC3\xA9", "x"},
         "--hostname \"caf\xC3\xA9\" is not an RFC 3164 HOSTNAME: character 4 is not printable US-ASCII (printable "
         "US-ASCII without space, 1 to 255 characters)."},
        {{"--hostname", std::string(256, 'h'), "x"},
         "--hostname \"" + std::string(256, 'h') +
             "\" is not an RFC 3164 HOSTNAME: it has 256 characters, at most 255 (printable US-ASCII without space, "
             "1 to 255 characters)."},
        {{"-t", "sctp", "x"}, "--transport: sctp not in {udp,tcp,tls,relp,relp-tls,unix}"},
        {{"--framing", "lf", "x"}, "--framing applies to tcp and tls; UDP carries one message a datagram."},
        {{"-t", "relp", "--framing", "lf", "x"}, "--framing applies to tcp and tls; RELP frames messages itself."},
        {{"--connect-timeout", "1", "x"}, "--connect-timeout applies to tcp, tls and relp."},
        {{"-t", "relp", "--insecure", "x"}, "--insecure applies to --transport tls and relp-tls."},
        {{"--msgid", "a", "x"},
         "--msgid applies to --format rfc5424; rfc3164 messages are the window's, cut to 1024 bytes."},
        {{"--sequence-id", "x"},
         "--sequence-id applies to --format rfc5424; rfc3164 messages are the window's, cut to 1024 bytes."},
        {{"--procid", "42", "x"}, "--procid in rfc3164 follows the TAG: give --app-name too."},
        {{"--app-name", "my app", "x"},
         "--app-name \"my app\" is not an RFC 3164 TAG: at most 32 printable US-ASCII characters, without space, "
         "':', '[' or ']'."},
        {{"--app-name", std::string(33, 'a'), "x"},
         "--app-name \"" + std::string(33, 'a') +
             "\" is not an RFC 3164 TAG: at most 32 printable US-ASCII characters, without space, ':', '[' or ']'."},
        {{"--app-name", "a", "--procid", "4]2", "x"},
         "--procid \"4]2\" cannot stand in brackets after the TAG: at most 128 printable US-ASCII characters, "
         "without space, ':', '[' or ']'."},
        {{"--priority", "192", "x"},
         "Unknown priority \"192\": give facility.severity, such as local0.info, or a number from 0 to 191."},
        {{"--priority", "local0.loud", "x"},
         "Unknown severity \"loud\": give a number from 0 to 7, a name such as warning, err or info, or the window's "
         "name such as \"Warning\"."},
        {{"--priority", "local0.info", "-f", "user", "x"}, "--facility excludes --priority"},
        {{"--size", "1025", "x"}, "--size: rfc3164 messages are the window's, cut to 1024 bytes."},
        {{"--size", "0", "x"}, "--size: \"0\" is outside 1 to 65507"},
        {{"--duration", "0", "x"}, "--duration: must be more than 0"},
        {{"--socket", "/dev/log", "x"}, "--socket applies to --transport unix."},
        {{"-t", "unix", "-p", "514", "x"}, "--host and --port do not apply to unix; give --socket."},
        {{"-t", "unix", "--hostname", "h", "x"},
         "--hostname does not apply to rfc3164 on a local socket, whose layout has no HOSTNAME."},
        {{"--max-size", "100", "x"},
         "--max-size applies to --format rfc5424; rfc3164 messages are the window's, cut to 1024 bytes."},
        {{"--ca-file", "/dev/null", "x"}, "--ca-file applies to --transport tls and relp-tls."},
        {{"-t", "tls", "--cert", "/dev/null", "x"},
         "--cert and --key go together: a client certificate needs its private key."},
        {{"-t", "tls", "--insecure", "--ca-file", "/dev/null", "x"}, "--ca-file excludes --insecure"},
        {{"-n", "0", "x"}, "--count: \"0\" is outside 1 to 18446744073709551615"},
        {{"--give-up", "0", "x"}, "--give-up: must be more than 0"},
        {{"-t", "tcp", "two\nlines"},
         "A message with a line feed cannot be sent with LF framing, where the line feed ends the message; use octet "
         "counting."},
        {{"--input", "/no/such/file"}, "--input: File does not exist: /no/such/file"},
        {{"--input", "/dev/null", "x"}, "MESSAGE excludes --input"},
        {{"--no-such-option", "x"}, "The following argument was not expected: --no-such-option"},
    };
    // The first argument labels a failure. Several rows share one, so the error text in the
    // failure tells them apart.
    for (const auto& c : cases) EXPECT_EQ(UsageError(c.arguments), c.error) << c.arguments[0];
}

// --timestamp takes RFC 3339 as RFC 5424 writes it, and the RFC 5424 message carries it as given,
// "-00:00" (UTC, local offset unknown) included.
// The pulsegram-send lines of a manual page's examples, as a shell would split them: the roff
// escapes undone, continued lines joined, quotes taken off.
std::vector<std::vector<std::string>> SenderExamples(const std::string& page) {
    std::ifstream in(page);
    std::vector<std::vector<std::string>> examples;
    std::string line, command;
    while (std::getline(in, line)) {
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
        if (command.empty() && !line.starts_with("pulsegram-send ")) continue;
        const bool continued = line.ends_with(" \\e");
        command += continued ? line.substr(0, line.size() - 2) : line;
        if (continued) continue;
        // Words as a shell splits them, in single or double quotes, up to a redirection.
        std::vector<std::string> words;
        std::string word;
        bool inWord = false;
        for (std::size_t at = 0; at < command.size(); ++at) {
            const char c = command[at];
            if (c == '\'' || c == '"') {
                const std::size_t close = command.find(c, at + 1);
                word += command.substr(at + 1, close - at - 1);
                at = close;
                inWord = true;
            } else if (c == ' ') {
                if (inWord) words.push_back(std::exchange(word, {}));
                inWord = false;
            } else if (c == '>' && !inWord) {
                break;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (inWord) words.push_back(word);
        examples.push_back(std::vector<std::string>(words.begin() + 1, words.end()));
        command.clear();
    }
    return examples;
}

// Every pulsegram-send line of the manual pages is one that pulsegram-send takes, in a folder
// that has the files it names.
TEST(CommandLine, TheManualPagesExamplesAreTaken) {
    const std::filesystem::path before = std::filesystem::current_path();
    char folder[] = "/tmp/pulsegram-send-examples-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::filesystem::current_path(folder);
    for (const char* page : {"/send/pulsegram-send.1.in", "/receive/pulsegram-receive.1.in"}) {
        const std::vector<std::vector<std::string>> examples = SenderExamples(PULSEGRAM_SOURCE_DIR + std::string(page));
        EXPECT_FALSE(examples.empty()) << page;
        for (const std::vector<std::string>& example : examples) {
            SCOPED_TRACE(page + (": " + ::testing::PrintToString(example)));
            for (std::size_t i = 0; i + 1 < example.size(); ++i)
                if (example[i] == "--ca-file" || example[i] == "--cert" || example[i] == "--key" ||
                    example[i] == "--input" || example[i] == "--replay")
                    std::ofstream(example[i + 1]).put('\n');
                else if (example[i] == "--template-file")
                    std::ofstream(example[i + 1]) << "body = x ${seq}\n";
            // A line that prints (--list-presets, --print-preset) is taken too.
            std::vector<const char*> argv = {"pulsegram-send"};
            for (const std::string& argument : example) argv.push_back(argument.c_str());
            EXPECT_NO_THROW(ReadCommandLine(static_cast<int>(argv.size()), argv.data()));
        }
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

TEST(CommandLine, TimestampsInTheLayoutOfRfc3339) {
    for (const char* stamp : {"2026-12-14T09:03:07.123456+01:00", "2026-02-05T23:59:59.000000+00:00",
                              "2026-02-05T00:00:00.500000-05:30", "2026-02-05T00:00:00.000000-00:00"}) {
        // The stamp reaches the packet unchanged, offset and all. The other fields are left out on
        // the command line, so APP-NAME, PROCID, MSGID and the structured data each become RFC
        // 5424's "-".
        PacketMaker maker(Plan({"--format", "rfc5424", "--hostname", "h", "--timestamp", stamp, "x"}));
        std::string packet;
        maker.Make("x", 1, packet);
        EXPECT_EQ(packet, "<13>1 " + std::string(stamp) + " h - - - - x");
    }
    // Each text breaks one thing: no offset, seven digits of fraction where six are the most, a
    // month or an offset hour of one digit, a trailing blank, a point without digits, and a day
    // that February does not have. The last shows that the date is checked against the calendar
    // and not just against the layout.
    for (const char* text :
         {"2026-02-05T00:00:00", "2026-02-05T00:00:00.1234567Z", "2026-2-05T00:00:00Z", "2026-02-05T00:00:00+1:00",
          "2026-02-05T00:00:00Z ", "2026-02-05T00:00:00.Z", "2026-02-30T00:00:00Z"})
        EXPECT_EQ(UsageError({"--timestamp", text, "x"}),
                  "Invalid --timestamp \"" + std::string(text) +
                      "\": write it as 2026-12-14T09:03:07.123456+01:00 (the fraction may be left out, Z stands for "
                      "UTC, -00:00 for UTC with the local offset unknown).");
}

TEST(MessageSource, OneTextCountTimesNumberedFromOne) {
    // Next fills the text and returns false when the count is used up; Number then gives the
    // number of the text last handed out. Remaining goes from 3 to 0, which is known from the
    // start because a fixed text has a fixed count.
    MessageSource source("hello", 3);
    std::string text;
    std::vector<std::string> texts;
    EXPECT_EQ(source.Remaining(), 3u);
    while (source.Next(text)) texts.push_back(std::to_string(source.Number()) + " " + text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 hello", "2 hello", "3 hello"}));
    EXPECT_EQ(source.Remaining(), 0u);
}

// The input's lines from a file, read as standard input would be.
class InputLines : public ::testing::Test {
protected:
    // Puts the bytes into a temporary file that a LineReader then reads through its descriptor.
    // The reader does not see stdio's buffer, so the bytes are flushed first, and the rewind moves
    // the shared file position back to the start; without it the reader would begin at the end.
    // Each test calls this once, before anything else.
    void Write(const std::string& bytes) {
        file = std::tmpfile();
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fflush(file);
        std::rewind(file);
    }
    // Relies on Write having opened the file, also in a test of an empty input, as fclose must not
    // be given a null pointer.
    void TearDown() override { std::fclose(file); }

    // The texts, and "refused" for each line that is too long.
    std::vector<std::string> Texts(std::uint64_t count, bool numbered, std::size_t longestLine = 1 << 20) {
        // The reader is a member so that it stays alive beside the source that reads from it, and
        // a test can also set up one of its own, as the test of skipped empty lines does.
        reader = std::make_unique<LineReader>(fileno(file), longestLine);
        MessageSource source(*reader, count);
        std::vector<std::string> texts;
        std::string text;
        while (true) {
            try {
                // The try block is inside the loop because a line that is too long does not end
                // the input: the next call to Next goes on with the line after it. Only a return
                // of false ends the loop.
                if (!source.Next(text)) break;
                texts.push_back(numbered ? std::to_string(source.Number()) + " " + text : text);
            } catch (const ELineTooLong&) {
                texts.push_back("refused");
            }
            // Each round adds one entry, so this holds after the first round alone. It catches
            // what the source knows while most of the input is still unread.
            if (texts.size() == 1) firstRemaining = source.Remaining();
        }
        return texts;
    }

    std::FILE* file = nullptr;
    std::unique_ptr<LineReader> reader;
    std::optional<std::uint64_t> firstRemaining;
};

TEST_F(InputLines, EachLineOnceWithItsBytesAndTheLastLineWithoutLineFeed) {
    // Only the line feed ends a line: the carriage return stays in "first\r", and the empty line
    // is a message like any other.
    Write("first\r\n\nthird \tline\nlast");
    EXPECT_EQ(Texts(1, false), (std::vector<std::string>{"first\r", "", "third \tline", "last"}));
    EXPECT_FALSE(firstRemaining.has_value());  // the input's end was not read yet
}

TEST_F(InputLines, CountGoesThroughAllLinesInTurnAndNumbersRunOn) {
    // A count of 3 over two lines gives 2 * 3 = 6 messages, line after line and not each line
    // three times. The source cannot rely on going back in the input to repeat it: a RunSend test
    // below does the same with a pipe.
    Write("a\nb\n");
    EXPECT_EQ(Texts(3, true), (std::vector<std::string>{"1 a", "2 b", "3 a", "4 b", "5 a", "6 b"}));
}

TEST_F(InputLines, LinesLongerThanTheReadBlockStayWhole) {
    const std::string longLine(200000, 'x');
    Write(longLine + "\nshort\n");
    EXPECT_EQ(Texts(1, false), (std::vector<std::string>{longLine, "short"}));
}

// A line longer than any message is refused and skipped to its end, in whatever blocks it
// comes; the lines around it are whole, and the numbers run on past it.
TEST_F(InputLines, LinesLongerThanTheLongestAreRefusedAndSkipped) {
    const std::string longest(1000, 'x');
    // One line has exactly the 1000 bytes allowed and passes, the same line with a "y" has 1001
    // and is refused. The last line is too long and also has no line feed, so the refusal must
    // work at the end of the input as well.
    Write("short\n" + longest + "\n" + longest + "y\n" + std::string(300000, 'z') + "\nafter\n" + longest + "!");
    // The refused lines take no number here: "after" is 3 although it is the fifth line.
    EXPECT_EQ(Texts(1, true, 1000),
              (std::vector<std::string>{"1 short", "2 " + longest, "refused", "refused", "3 after", "refused"}));
}

TEST_F(InputLines, EmptyLinesAreSkippedWhenAsked) {
    Write("a\n\n\nb\n\n");
    // The reader and the source are made by hand because Texts has no way to pass on the third
    // argument, which asks for empty lines to be skipped.
    reader = std::make_unique<LineReader>(fileno(file), 1000);
    MessageSource source(*reader, 2, true);
    std::vector<std::string> texts;
    for (std::string text; source.Next(text);) texts.push_back(std::to_string(source.Number()) + " " + text);
    // Skipped lines use up no numbers, in the second pass as in the first, so the four texts are
    // numbered 1 to 4 without a gap.
    EXPECT_EQ(texts, (std::vector<std::string>{"1 a", "2 b", "3 a", "4 b"}));
}

TEST_F(InputLines, AnEmptyInputHasNoMessages) {
    // A count of 5 over no lines must end at the first call instead of going round in search of a
    // line.
    Write("");
    EXPECT_TRUE(Texts(5, false).empty());
}

TEST(Pacer, MessagesAreDueOnAFixedScheduleFromTheStart) {
    // A made-up time instead of the clock's makes each expectation exact. At 1000 a second,
    // message i, counted from 0, is due i milliseconds after the start.
    const auto start = Pacer::Clock::time_point(10s);
    Pacer pacer(1000, start);
    // DueCount takes how many messages have gone and the time now, and tells how many more may go.
    // Nothing is due before the start, and at the start itself the first message is.
    EXPECT_EQ(pacer.DueCount(0, start - 1ms), 0u);
    EXPECT_EQ(pacer.DueCount(0, start), 1u);
    EXPECT_EQ(pacer.DueCount(1, start + 999us), 0u);
    EXPECT_EQ(pacer.DueCount(1, start + 1ms), 1u);
    // Late by a few milliseconds, as a wake-up may be: the messages due by then go at once, and
    // the schedule stays.
    EXPECT_EQ(pacer.DueCount(2, start + 9500us), 8u);
    // DueTime counts from 0, so 1000 is the message after the first thousand, due one second after
    // the start.
    EXPECT_EQ(pacer.DueTime(1000), start + 1s);
    EXPECT_EQ(pacer.DueTime(1'000'000), start + 1000s);  // no drift over a long run
    Pacer unpaced(0, start);
    // A rate of 0 means no pacing. The count is then so large that the size of a batch has to be
    // limited elsewhere.
    EXPECT_GT(unpaced.DueCount(12345, start), 1u << 30);
    // 1e21 ns for the second message: beyond any clock, so it is due never rather than at once.
    Pacer tiny(1e-12, start);
    EXPECT_EQ(tiny.DueCount(0, start), 1u);
    EXPECT_EQ(tiny.DueTime(1), Pacer::Clock::time_point::max());
    // Even a year later the second message is not due, so the time that cannot be represented has
    // not wrapped round to one in the past.
    EXPECT_EQ(tiny.DueCount(1, start + std::chrono::hours(24 * 365)), 0u);
}

// Half a second behind, a sender goes on at the rate from where it is: no burst of the 500
// messages it missed, and the run did not hold the rate.
TEST(Pacer, ASenderFarBehindGoesOnAtTheRateWithoutABurst) {
    const auto start = Pacer::Clock::time_point(10s);
    Pacer pacer(1000, start);
    // Message 10 was due at 10 ms, half a second ago. DueCount lets one message go and moves the
    // schedule, so that this message counts as due at 510 ms and message 11 at 511 ms. The call
    // therefore changes the pacer, and the expectations below hold only in this order.
    EXPECT_EQ(pacer.DueCount(10, start + 510ms), 1u);
    EXPECT_EQ(pacer.DueCount(11, start + 510500us), 0u);
    // On the moved schedule the messages 11 to 20 are due at 511 to 520 ms, which makes ten by
    // 520.5 ms.
    EXPECT_EQ(pacer.DueCount(11, start + 520500us), 10u);
    // Held reckons from the original start and not from the moved schedule: the last of 21
    // messages was due at 20 ms and went half a second later.
    EXPECT_FALSE(pacer.Held(21, start + 520500us));
}

// Held: the messages went within 1 % of the asked rate, or no more than a millisecond behind.
TEST(Pacer, HeldIsTheRateWithinOnePercent) {
    const auto start = Pacer::Clock::time_point(10s);
    // The last of 1000 messages is due at 999 ms. At 1009 ms the 999 steps went at 990.1 a second,
    // within 1 % of 1000; at 1012 ms it is 987.2, which is too slow. For ten messages, due by 9
    // ms, the millisecond decides: 9.9 ms is 0.9 late and passes, 11 ms is 2 late and does not.
    // Without a rate or without a message there is nothing to miss, so both count as held.
    const struct {
        double rate;
        std::uint64_t count;
        std::chrono::microseconds lastSentAt;
        bool held;
    } cases[] = {
        {1000, 1000, 999ms, true}, {1000, 1000, 1009ms, true}, {1000, 1000, 1012ms, false},
        {1000, 10, 9900us, true},  {1000, 10, 11ms, false},    {0, 1000, 60s, true},
        {1000, 0, 60s, true},      {1e6, 1'000'000, 1s, true}, {1e6, 1'000'000, 2s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.rate));
        EXPECT_EQ(Pacer(c.rate, start).Held(c.count, start + c.lastSentAt), c.held);
    }
}

TEST(PacketMaker, Rfc3164IsTheWindowsRecordByteForByte) {
    const int year = CurrentLocalDateTime().year;
    // The stamp and the window's clock below are set to the same moment, or the two records could
    // not be equal. RFC 3164's stamp has no year, no fraction and no offset, so the local time of
    // the stamp is what must show.
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-02-05T09:03:07.250+01:00", year);
    const SendPlan plan = Plan({"-f", "Local Use Three", "-s", "warning", "--timestamp", stamp, "x"});
    PacketMaker maker(plan);
    const std::string euro = "\xE2\x82\xAC";
    // "<155>Feb  5 09:03:07 HOST " leaves room for this many bytes of text in 1024.
    const std::size_t room = 1024 - 22 - testing::SystemHostName().size();
    // The last text has room - 1 letters, so the three bytes of the euro sign start on the last
    // free byte and lie across the limit. The others cover an empty text and characters that a
    // format string or a line-based writer might change.
    const std::string texts[] = {"hello", "", "with % and\r\nbreaks", std::string(room - 1, 'a') + euro + "tail"};
    TIdSysLog window([year] { return DateTime{year, 2, 5, 9, 3, 7, 250}; });
    // The window sends over a real UDP socket on this machine, and what arrives is the measure for
    // the packet maker's bytes.
    testing::UdpReceiver receiver;
    window.SetHost("127.0.0.1");
    window.SetPort(receiver.Port());
    for (const std::string& text : texts) {
        std::string packet;
        maker.Make(text, 1, packet);
        window.SendText(text, F::sfLocalUseThree, S::slWarning);
        const auto datagram = receiver.Receive();
        // ASSERT and not EXPECT, because the next lines use the datagram, and there is none if
        // nothing arrived.
        ASSERT_TRUE(datagram.has_value());
        EXPECT_EQ(packet, datagram->bytes);
        EXPECT_LE(packet.size(), 1024u);
    }
    std::string packet;
    // 1023 and not 1024: the cut falls inside the euro sign, and the record ends before it rather
    // than with a piece of a character.
    maker.Make(texts[3], 4, packet);
    EXPECT_EQ(packet.size(), 1023u) << "the euro sign across the cut goes whole";
}

// logger's TAG[PID] in RFC 3164, and loggen's padding to a size, after the number.
TEST(PacketMaker, TagAndPidAndPaddingToASize) {
    // A fixed time makes the packets the same on each run. It is added to each row's arguments, as
    // is a final "x" that gives the plan a message; the text that goes into the packet is the
    // row's own.
    const std::vector<std::string> fixed = {"--timestamp", "2026-12-14T09:03:07+01:00"};
    // The padding is the letter x, put straight after the text. For --size 40 the header up to
    // "app[42]: " has 31 bytes and "7 x" three, so six more make 40. With an empty text the 22
    // bytes of header are followed by eight. A size smaller than the message, such as 10, changes
    // nothing: padding lengthens and does not cut.
    const struct {
        std::vector<std::string> arguments;
        std::string text;
        std::string packet;
    } cases[] = {
        {{"--hostname", "h", "--app-name", "app"}, "x", "<13>Dec 14 09:03:07 h app: x"},
        {{"--hostname", "h", "--app-name", "app", "--procid", "42"}, "x", "<13>Dec 14 09:03:07 h app[42]: x"},
        {{"--hostname", "h", "--app-name", "app", "--procid", "42", "--size", "40"},
         "7 x",
         "<13>Dec 14 09:03:07 h app[42]: 7 xxxxxxx"},
        {{"--hostname", "h", "--size", "30"}, "", "<13>Dec 14 09:03:07 h xxxxxxxx"},
        {{"--hostname", "h", "--size", "10"}, "longer than ten", "<13>Dec 14 09:03:07 h longer than ten"},
        // syslog(3)'s layout on a local socket: no HOSTNAME.
        {{"-t", "unix", "--app-name", "app", "--size", "30"}, "7 x", "<13>Dec 14 09:03:07 app: 7 xxx"},
        {{"--format", "rfc5424", "--hostname", "h", "--app-name", "app", "--procid", "42", "--size", "60"},
         "7 x",
         "<13>1 2026-12-14T09:03:07.000000+01:00 h app 42 - - 7 xxxxxx"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), fixed.begin(), fixed.end());
        arguments.push_back("x");
        SCOPED_TRACE(::testing::PrintToString(arguments));
        PacketMaker maker(Plan(arguments));
        std::string packet;
        for (int again = 0; again < 2; ++again) {  // the second learns the header's size from the first
            maker.Make(c.text, 1, packet);
            EXPECT_EQ(packet, c.packet);
        }
    }
}

// What pulsegram-send writes, read back by the receiving side's parser: the fields it was given and
// the mark it put first in the text.
TEST(PacketMaker, TheReceivingParserReadsBackTheFieldsAndTheNumber) {
    const std::vector<std::string> common = {"--timestamp", "2026-12-14T09:03:07.250+01:00",
                                             "-f",          "local3",
                                             "-s",          "warning",
                                             "--app-name",  "app",
                                             "--procid",    "42"};
    const struct {
        std::vector<std::string> arguments;
        SyslogFormat format;
        std::string hostname;
    } cases[] = {
        {{"--hostname", "ws01"}, SyslogFormat::Rfc3164, "ws01"},
        // syslog(3)'s layout on a local socket: no HOSTNAME.
        {{"-t", "unix"}, SyslogFormat::Rfc3164, ""},
        {{"--format", "rfc5424", "--hostname", "ws01", "--msgid", "ID7"}, SyslogFormat::Rfc5424, "ws01"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), common.begin(), common.end());
        arguments.insert(arguments.end(), {"--sequence", "x"});
        SCOPED_TRACE(::testing::PrintToString(arguments));
        // The braces give the stream its name: the run's mark "5f3a09c2" and the number 3, which
        // come back below as "5f3a09c2:3".
        PacketMaker maker(Plan(arguments), {"5f3a09c2", 3});
        std::string packet;
        // Taken before the message is made, as the lower bound for the send time written into it.
        const auto before = std::chrono::system_clock::now();
        maker.Make("hello", 7, packet);
        const SyslogRecord record = ParseSyslog(packet);
        EXPECT_EQ(record.format, c.format);
        EXPECT_EQ(record.facility, TIdSyslogFacility::sfLocalUseThree);
        EXPECT_EQ(record.severity, TIdSyslogSeverity::slWarning);
        ASSERT_TRUE(record.timeStamp);
        // Nine o'clock as written in the stamp, and not converted to UTC, where it would be eight.
        EXPECT_EQ(record.timeStamp->moment.hour, 9);
        EXPECT_EQ(record.timeStamp->moment.second, 7);
        EXPECT_EQ(record.hostname, c.hostname);
        EXPECT_EQ(record.appName, "app");
        EXPECT_EQ(record.procId, "42");
        // RFC 3164 has no MSGID, so the field has to be empty there instead of filled from
        // something else.
        EXPECT_EQ(record.msgId, c.format == SyslogFormat::Rfc5424 ? "ID7" : "");
        const std::optional<SequenceNumber> number = ReadSequenceNumber(record);
        ASSERT_TRUE(number);
        EXPECT_EQ(number->number, 7u);
        EXPECT_EQ(number->mark, NumberMark::Pulsegram);
        EXPECT_EQ(number->stream, "5f3a09c2:3");
        // The send time is the clock's, not the fixed stamp's.
        ASSERT_TRUE(number->sentMicroseconds);
        EXPECT_GE(*number->sentMicroseconds,
                  std::chrono::duration_cast<std::chrono::microseconds>(before.time_since_epoch()).count());
        // The send time cannot be known beforehand, so the expected text is put together with the
        // time just read from it. This fixes the order of the parts: number, "pg" with run, stream
        // and microseconds, then the text itself.
        EXPECT_EQ(record.msg, "7 pg:5f3a09c2:3:" + std::to_string(*number->sentMicroseconds) + " hello");
    }
}

TEST(PacketMaker, Rfc5424FieldsAndARefusedFieldNamesItself) {
    PacketMaker maker(Plan({"--format",
                            "rfc5424",
                            "-f",
                            "local7",
                            "-s",
                            "err",
                            "--hostname",
                            "ws01",
                            "--app-name",
                            "app",
                            "--procid",
                            "42",
                            "--msgid",
                            "ID7",
                            "--sd",
                            "[a@1 b=\"c\"]",
                            "--bom",
                            "--timestamp",
                            "2026-12-14T09:03:07.123456+01:00",
                            "x"}));
    std::string packet;
    maker.Make("caf\xC3\xA9", 1, packet);
    // The priority is 23 * 8 + 3 = 187, for local7 and err. With --bom the three bytes of the byte
    // order mark stand right before the text.
    EXPECT_EQ(packet,
              "<187>1 2026-12-14T09:03:07.123456+01:00 ws01 app 42 ID7 [a@1 b=\"c\"] \xEF\xBB\xBF"
              "caf\xC3\xA9");
    // The byte order mark announces UTF-8, so a text that is not UTF-8 is refused when its message
    // is made. The structured data belongs to each message of a run, so a fault in it shows in the
    // line below, before a message is asked for.
    EXPECT_THROW(maker.Make("\xFF", 2, packet), EInvalidSyslogMessage);
    EXPECT_THROW(PacketMaker(Plan({"--format", "rfc5424", "--sd", "[broken", "x"})), EInvalidSyslogMessage);
}

// RFC 5424's own numbering, after the structured data given; it starts again at 1 after the
// largest number the RFC allows, and padding to a size holds as the number grows a digit.
TEST(PacketMaker, SequenceIdsFollowTheStructuredDataAndStartAgainAfterTheLargest) {
    const std::vector<std::string> common = {
        "--format", "rfc5424", "--hostname", "h", "--timestamp", "2026-12-14T09:03:07+01:00", "--sequence-id"};
    const std::string header = "<13>1 2026-12-14T09:03:07.000000+01:00 h - - - ";
    // The identifier is (number - 1) % 2147483647 + 1: 2147483647 keeps its value, 2147483648
    // becomes 1, and 2 * 2147483647 + 5 becomes 5. It is not 0 for any number from 1 on. In the
    // rows with --size 80 the packet has 70 bytes before padding when the identifier has one
    // digit, 71 with two and 75 with six, so the padding must shrink as the number grows.
    const struct {
        std::vector<std::string> arguments;
        std::uint64_t number;
        std::string packet;
    } cases[] = {
        {{}, 1, header + "[meta sequenceId=\"1\"] x"},
        {{"--sd", "[a@1 b=\"c\"]"}, 7, header + "[a@1 b=\"c\"][meta sequenceId=\"7\"] x"},
        {{}, 2147483647, header + "[meta sequenceId=\"2147483647\"] x"},
        {{}, 2147483648, header + "[meta sequenceId=\"1\"] x"},
        {{}, 2 * 2147483647ull + 5, header + "[meta sequenceId=\"5\"] x"},
        {{"--size", "80"}, 9, header + "[meta sequenceId=\"9\"] x" + std::string(80 - 70, 'x')},
        {{"--size", "80"}, 10, header + "[meta sequenceId=\"10\"] x" + std::string(80 - 71, 'x')},
        {{"--size", "80"}, 100000, header + "[meta sequenceId=\"100000\"] x" + std::string(80 - 75, 'x')},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back("x");
        SCOPED_TRACE(::testing::PrintToString(arguments) + " #" + std::to_string(c.number));
        // A new maker for each row, so that what one row taught it about the header's size does
        // not help the next.
        PacketMaker maker(Plan(arguments));
        std::string packet;
        // A run numbers from 1: the padding learns the header's size from the messages before.
        if (c.number > 1) maker.Make("x", c.number - 1, packet);
        maker.Make("x", c.number, packet);
        EXPECT_EQ(packet, c.packet);
    }
    // Structured data with a meta element of its own would carry two.
    EXPECT_THROW(PacketMaker(Plan({"--format", "rfc5424", "--sd", "[meta sysUpTime=\"5\"]", "--sequence-id", "x"})),
                 EInvalidSyslogMessage);
}

TEST(Report, EscapesAreCsAndUnambiguous) {
    // The length is given because the text holds a zero byte, at which the constructor would stop
    // otherwise. The literal is split after "\0" so that the compiler does not read "\01" as one
    // character. In the result a byte without a letter escape has three octal digits, so the zero
    // byte followed by "1" is "\0001" and cannot be mistaken. Double quotes stay as they are.
    EXPECT_EQ(EscapeBytes(std::string("a\\b\"c\t\n\r\a\b\v\f\0"
                                      "1\x1B[\xC3\xA9\x7F ~",
                                      21)),
              "a\\\\b\"c\\t\\n\\r\\a\\b\\v\\f\\0001\\033[\\303\\251\\177 ~");
    // A carriage return with its line feed is one line break and becomes one blank; either of them
    // alone becomes one as well.
    EXPECT_EQ(OneLine("Socket Error # 11001\r\nHost not found."), "Socket Error # 11001 Host not found.");
    EXPECT_EQ(OneLine("a\nb\rc"), "a b c");
}

// Leaves the asked rate, whether it was held and the printed mark at their defaults. Asked, below,
// adds the first two to a summary.
RunSummary Summary(std::uint64_t sent, std::uint64_t failed, double seconds, std::uint64_t unconfirmed = 0,
                   std::uint64_t bytes = 0) {
    RunSummary summary;
    summary.sent = sent;
    summary.failed = failed;
    summary.seconds = seconds;
    summary.unconfirmed = unconfirmed;
    summary.bytes = bytes;
    return summary;
}

// Takes the summary by value and hands it back, so that it can be wrapped around a call to
// Summary. An empty held stands for a rate that was asked but not judged.
RunSummary Asked(RunSummary summary, double rate, std::optional<bool> held) {
    summary.askedRate = rate;
    summary.rateHeld = held;
    return summary;
}

TEST(Report, JsonSummaryAndProgressText) {
    EXPECT_EQ(JsonSummary(Summary(1000, 2, 0.5, 7, 256000)),
              "{\"sent\":1000,\"failed\":2,\"unconfirmed\":7,\"seconds\":0.500000,\"messages_per_second\":2000.0,"
              "\"bytes\":256000,\"bytes_per_second\":512000.0,\"asked_rate\":null,\"rate_held\":null,\"seed\":null}");
    EXPECT_EQ(JsonSummary(Summary(0, 0, 0)),
              "{\"sent\":0,\"failed\":0,\"unconfirmed\":0,\"seconds\":0.000000,"
              "\"messages_per_second\":0.0,\"bytes\":0,\"bytes_per_second\":0.0,\"asked_rate\":null,"
              "\"rate_held\":null,\"seed\":null}");
    EXPECT_EQ(JsonSummary(Asked(Summary(1000, 0, 1), 1500, false)),
              "{\"sent\":1000,\"failed\":0,\"unconfirmed\":0,\"seconds\":1.000000,\"messages_per_second\":1000.0,"
              "\"bytes\":0,\"bytes_per_second\":0.0,\"asked_rate\":1500.0,\"rate_held\":false,\"seed\":null}");
    RunSummary drawn = Summary(10, 0, 1);
    drawn.seed = 18446744073709551615u;
    EXPECT_TRUE(JsonSummary(drawn).ends_with(",\"seed\":18446744073709551615}")) << JsonSummary(drawn);
    EXPECT_TRUE(SummaryText(drawn).ends_with("MB/s  seed 18446744073709551615")) << SummaryText(drawn);
    EXPECT_EQ(SummaryText(Summary(1000, 2, 0.5, 0, 256000)),
              "sent 1000  failed 2  0.50 s  2000/s  256000 bytes  0.51 MB/s");
    EXPECT_EQ(SummaryText(Summary(1000, 0, 2, 7, 2500000)),
              "sent 1000  failed 0  unconfirmed 7  2.00 s  500/s  2500000 bytes  1.25 MB/s");
    EXPECT_EQ(SummaryText(Asked(Summary(1000, 0, 1), 1500, false)),
              "sent 1000  failed 0  1.00 s  1000/s of 1500/s asked, not held  0 bytes  0.00 MB/s");
    EXPECT_EQ(SummaryText(Asked(Summary(1000, 0, 1), 1000, true)),
              "sent 1000  failed 0  1.00 s  1000/s of 1000/s asked, held  0 bytes  0.00 MB/s");
    EXPECT_EQ(SummaryText(Asked(Summary(500, 0, 0.5), 1000, std::nullopt)),
              "sent 500  failed 0  0.50 s  1000/s of 1000/s asked  0 bytes  0.00 MB/s");
    EXPECT_EQ(RateNotHeldText(Asked(Summary(1000, 0, 1), 1500, false)),
              "The rate asked, 1500/s, was not held: 1000/s.");
    RunSummary printed = Summary(2, 0, 0.001, 0, 14);
    printed.printed = true;
    EXPECT_EQ(SummaryText(printed), "printed 2  failed 0  0.00 s  2000/s  14 bytes  0.01 MB/s");
    EXPECT_TRUE(JsonSummary(printed).starts_with("{\"printed\":2,\"failed\":0,")) << JsonSummary(printed);
    EXPECT_EQ(ProgressText(Summary(19000, 1000, 2), 95000), "sent 19000  failed 1000  10000/s  left 0:10");
    EXPECT_EQ(ProgressText(Summary(600000, 0, 1), 36000000), "sent 600000  failed 0  600000/s  left 1:00");
    EXPECT_EQ(ProgressText(Summary(5, 0, 1), std::nullopt), "sent 5  failed 0  5/s");
}

// Runs that went at once held the rate only if each did; their asked rates add up.
TEST(Report, SummariesAddUp) {
    RunSummary sum;
    sum += Asked(Summary(10, 1, 2), 100, true);
    // The empty summary has no opinion on the rate, so the first run's answer is taken over as it
    // is.
    EXPECT_EQ(sum.rateHeld, true);
    sum += Asked(Summary(5, 0, 3), 100, false);
    sum += Asked(Summary(5, 0, 1), 100, true);
    EXPECT_EQ(sum.sent, 20u);
    EXPECT_EQ(sum.failed, 1u);
    // The runs went at the same time, so the sum takes the longest time, 3 s, and does not add up
    // 2 + 3 + 1.
    EXPECT_EQ(sum.seconds, 3);
    EXPECT_EQ(sum.askedRate, 300);
    // One false is enough, and the true that was added after it does not undo it. The comparison
    // also fails for an empty optional, so it proves that an answer is there.
    EXPECT_EQ(sum.rateHeld, false);
}

// Changes two settings and leaves the rest at their defaults. The destination is the name put
// before each failure text, as in "tcp here: Connection refused".
RunSettings GivingUpAfter(std::chrono::duration<double> giveUp, const std::string& destination = "") {
    RunSettings settings;
    settings.giveUp = giveUp;
    settings.destination = destination;
    return settings;
}

// Collects what a run tells.
struct Recorder : RunObserver {
    void Failed(const std::string& text) override { failures.push_back(text); }
    void Progress(const RunSummary&, std::optional<std::uint64_t>) override { ++progress; }
    std::vector<std::string> failures;
    int progress = 0;
};

// A message that the layout refuses in the middle of a run fails alone; those around it go, in
// order, and the numbers run on past it.
TEST(RunSend, ARefusedMessageFailsAloneAndTheRestGoInOrder) {
    std::FILE* out = std::tmpfile();
    PrintTransport print(fileno(out), PrintedFrames::Stream, Framing::NonTransparent);
    const std::string lines = "ok\nnot UTF-8 \xFF\nstill ok\n";
    // The text is far smaller than a pipe's buffer, so it can be written whole before anyone
    // reads. The writing end must then be closed, or the reader would wait for more and not see
    // the end of the input.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(ends[1]);
    LineReader reader(ends[0], 1 << 20);
    // Two passes over three lines make six messages. The second line fails in each pass, so
    // numbers 2 and 5 are missing from the output and four messages go.
    MessageSource source(reader, 2);
    PacketMaker maker(Plan({"--format", "rfc5424", "--bom", "--timestamp", "2026-12-14T09:03:07Z", "--hostname", "h",
                            "--sequence", "x"}),
                      {"5f3a09c2", 1});
    Recorder recorder;
    const RunResult result = RunSend(source, maker, print, {}, recorder);
    close(ends[0]);
    EXPECT_EQ(result.summary.sent, 4u);
    EXPECT_EQ(result.summary.failed, 2u);
    // Byte 44 counts from 1 and includes what the maker puts before the line: "2 pg:5f3a09c2:1:"
    // has 16 bytes, the time 16, the blank one and "not UTF-8 " ten, which makes 43 before the bad
    // byte. Number 5 has one digit as well, so both texts are equal.
    EXPECT_EQ(recorder.failures,
              std::vector<std::string>(2, "Invalid MSG: byte 44 is not valid UTF-8, which the BOM announces."));
    // The transport wrote through the descriptor, which shares its position with the stream, so
    // reading has to start from the beginning again.
    std::rewind(out);
    char buffer[1024] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, out);
    std::fclose(out);
    const std::string head = "<13>1 2026-12-14T09:03:07.000000+00:00 h - - - - \\357\\273\\277";
    // The send times of the marks differ from run to run.
    const std::string printed = std::regex_replace(std::string(buffer, got), std::regex(":[0-9]{16} "), ":T ");
    // The "\\n" is the line feed of the framing, shown as an escape; the real line feed after it
    // is the one that ends the printed line.
    EXPECT_EQ(printed, head + "1 pg:5f3a09c2:1:T ok\\n\n" + head + "3 pg:5f3a09c2:1:T still ok\\n\n" + head +
                           "4 pg:5f3a09c2:1:T ok\\n\n" + head + "6 pg:5f3a09c2:1:T still ok\\n\n");
}

// The dry run refuses what the send would refuse, and an output that fails ends the run with
// every message not written counted as failed.
TEST(RunSend, PrintingRefusesWhatTheWireWouldAndStopsAtAFailedWrite) {
    std::FILE* out = std::tmpfile();
    PrintTransport datagrams(fileno(out), PrintedFrames::Datagram, Framing::NonTransparent);
    // One byte more than the largest datagram. Printing has to refuse it as the network would, or
    // a dry run would promise a message that cannot go.
    const std::string oversized(kLargestDatagramSent + 1, 'y');
    const std::vector<std::string_view> batch = {"a", oversized, "b"};
    const BatchOutcome refused = datagrams.SendBatch(batch);
    // The count covers the messages before the one refused, so it also gives that message's place
    // in the batch: index 1.
    EXPECT_EQ(refused.completed, 1u);
    EXPECT_EQ(refused.fault, SendFault::Refused);
    std::fclose(out);

    // On Linux, each write to /dev/full fails for lack of space, which gives a failing output
    // without filling a disk.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    PrintTransport print(full, PrintedFrames::Stream, Framing::NonTransparent);
    MessageSource source("x", 5000);
    PacketMaker maker(Plan({"x"}));
    Recorder recorder;
    const RunResult result = RunSend(source, maker, print, {}, recorder);
    close(full);
    EXPECT_EQ(result.summary.sent, 0u);
    // All 5000 count as failed, including those that were not tried, yet the failure is told once.
    // The run ends although no give-up time was set.
    EXPECT_EQ(result.summary.failed, 5000u);
    EXPECT_EQ(recorder.failures, std::vector<std::string>{"Cannot write to standard output: No space left on device."});
}

// A transport that answers each batch as it is told and records what it was given.
class ScriptedTransport : public Transport {
public:
    // One scripted reply: how many messages of the batch went before the fault, and what the fault
    // was. The replies are used one batch at a time and the last one is repeated; an empty list
    // means that each batch is taken whole.
    struct Answer {
        std::size_t completed;
        SendFault fault;
    };
    // The count of unconfirmed messages is given out by Finish alone, like that of a receiver
    // whose silence shows only at the close.
    explicit ScriptedTransport(std::vector<Answer> answers, std::uint64_t unconfirmedAtFinish = 0)
        : answers_(std::move(answers)), unconfirmedAtFinish_(unconfirmedAtFinish) {}

    bool Active() const override { return true; }
    void SetActive(bool) override {}
    BatchOutcome SendBatch(std::span<const std::string_view> messages) override {
        tried.emplace_back();
        // The messages are known by their numbers, read back out of the packets. A plan used with
        // this transport must therefore have --sequence: without it there is no number, and the
        // empty optional would be dereferenced.
        for (std::string_view message : messages)
            tried.back().push_back(std::to_string(ReadSequenceNumber(ParseSyslog(message))->number));
        if (answers_.empty()) return {messages.size(), SendFault::None, nullptr, 0};
        const Answer answer = answers_.front();
        // The last answer is not erased, so a script can end in a fault that goes on for as long
        // as the run tries.
        if (answers_.size() > 1) answers_.erase(answers_.begin());
        // The number is cut to the size of the batch, so a row can write 9 for "all of it" without
        // knowing how many are left.
        BatchOutcome outcome{std::min(answer.completed, messages.size()), answer.fault, nullptr, 0};
        // The text carries the number of the batch, since tried already holds this one. The tests
        // can tell from it which failures were reported and in what order.
        if (answer.fault != SendFault::None)
            outcome.cause = std::make_exception_ptr(EIdException("scripted " + std::to_string(tried.size())));
        return outcome;
    }
    BatchOutcome Finish(Deadline) override { return {0, SendFault::None, nullptr, unconfirmedAtFinish_}; }

    // The number of each message of each batch, in order.
    std::vector<std::vector<std::string>> tried;

private:
    std::vector<Answer> answers_;
    std::uint64_t unconfirmedAtFinish_;
};

TEST(RunSend, CountsWhatTheTransportSaysAndSendsAgainWhatWasNotWritten) {
    using Tried = std::vector<std::vector<std::string>>;
    // The kind of fault decides about the message at index completed. Refused with 2 out of five:
    // messages 1 and 2 are sent, 3 has failed, and the next batch begins at 4. Lost with 1 works
    // alike: 2 has failed and 3 is next. NotWritten leaves the message as it was, so 3 is offered
    // again until it goes and nothing counts as failed. With Lost after all five no message is
    // left to fail, but the fault is still told.
    const struct {
        const char* name;
        std::vector<ScriptedTransport::Answer> answers;
        std::uint64_t sent;
        std::uint64_t failed;
        Tried tried;
        std::vector<std::string> told;
    } cases[] = {
        {"all at once", {}, 5, 0, {{"1", "2", "3", "4", "5"}}, {}},
        {"refused in the middle",
         {{2, SendFault::Refused}, {9, SendFault::None}},
         4,
         1,
         {{"1", "2", "3", "4", "5"}, {"4", "5"}},
         {"scripted 1"}},
        {"lost in the middle of a batch",
         {{1, SendFault::Lost}, {9, SendFault::None}},
         4,
         1,
         {{"1", "2", "3", "4", "5"}, {"3", "4", "5"}},
         {"scripted 1"}},
        {"not written, then written whole",
         {{2, SendFault::NotWritten}, {0, SendFault::NotWritten}, {9, SendFault::None}},
         5,
         0,
         {{"1", "2", "3", "4", "5"}, {"3", "4", "5"}, {"3", "4", "5"}},
         {"scripted 1", "scripted 2"}},
        {"a fault after the last message", {{5, SendFault::Lost}}, 5, 0, {{"1", "2", "3", "4", "5"}}, {"scripted 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTransport transport(c.answers);
        MessageSource source("x", 5);
        PacketMaker maker(Plan({"--sequence", "x"}));
        Recorder recorder;
        const RunResult result = RunSend(source, maker, transport, {}, recorder);
        EXPECT_EQ(result.summary.sent, c.sent);
        EXPECT_EQ(result.summary.failed, c.failed);
        EXPECT_EQ(result.summary.unconfirmed, 0u);
        EXPECT_EQ(transport.tried, c.tried);
        EXPECT_EQ(recorder.failures, c.told);
    }
}

TEST(RunSend, GivesUpWhenTheTransportHasFailedForTheGiveUpTime) {
    // The first message goes and after that nothing does, so the run has a success behind it when
    // the failing starts.
    ScriptedTransport transport({{1, SendFault::NotWritten}, {0, SendFault::NotWritten}});
    MessageSource source("x", 3000);
    PacketMaker maker(Plan({"--sequence", "x"}));
    Recorder recorder;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunSend(source, maker, transport, GivingUpAfter(100ms), recorder);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(result.summary.sent, 1u);
    // The message that could not be written and those behind it all count as failed, so that sent
    // and failed add up to the 3000 asked for.
    EXPECT_EQ(result.summary.failed, 2999u);
    ASSERT_GE(transport.tried.size(), 2u);
    // The second batch starts with the message that was not written, and so does the last one. The
    // run stays on it the whole time instead of passing over it.
    EXPECT_EQ(transport.tried[1].front(), "2");
    EXPECT_EQ(transport.tried.back().front(), "2") << "nothing after the unwritten one was tried";
}

// A paced run whose receiver took nothing until it gave up did not hold its rate, though the few
// messages it took were on time: the rest never went.
TEST(RunSend, APacedRunThatGaveUpDidNotHoldItsRate) {
    ScriptedTransport transport({{0, SendFault::NotWritten}});
    MessageSource source("x", 3000);
    PacketMaker maker(Plan({"--sequence", "x"}));
    Recorder recorder;
    RunSettings settings = GivingUpAfter(100ms);
    settings.rate = 1000;
    const RunResult result = RunSend(source, maker, transport, settings, recorder);
    EXPECT_EQ(result.summary.sent, 0u);
    EXPECT_EQ(result.summary.failed, 3000u);
    // This needs an answer of false, not an empty one: an empty optional is not equal to false.
    EXPECT_EQ(result.summary.rateHeld, false);
}

// A duration ends a paced run of endless messages, in time.
TEST(RunSend, DurationEndsTheRun) {
    ScriptedTransport transport({});
    MessageSource source("x", UINT64_MAX);
    PacketMaker maker(Plan({"--sequence", "x"}));
    Recorder recorder;
    RunSettings settings;
    settings.rate = 100;
    settings.duration = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunSend(source, maker, transport, settings, recorder);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The lower bound is loose so that a slow machine can lose some of the messages.
    EXPECT_GE(result.summary.sent, 20u);
    EXPECT_LE(result.summary.sent, 31u);  // due at 0, 10, ..., 300 ms
    // Messages that were not reached when the time was up are not failures; otherwise an endless
    // run would report a huge number of them.
    EXPECT_EQ(result.summary.failed, 0u);
}

TEST(RunSend, MessagesTheReceiverDidNotConfirmAtTheCloseAreCounted) {
    ScriptedTransport transport({}, 3);
    MessageSource source("x", 5);
    PacketMaker maker(Plan({"--sequence", "x"}));
    Recorder recorder;
    const RunResult result = RunSend(source, maker, transport, {}, recorder);
    // Unconfirmed messages stay in the sent count: they were written, and it is just not known
    // whether they arrived.
    EXPECT_EQ(result.summary.sent, 5u);
    EXPECT_EQ(result.summary.unconfirmed, 3u);
}

TEST(RunSend, GivesUpOnARealReceiverThatRefusesEveryConnection) {
    // The port is that of a UDP socket which is closed again at the end of this statement. The
    // system has just given it out, so it is unlikely that a TCP listener has it.
    StreamTransport refused(StreamSettings("127.0.0.1", testing::UdpReceiver().Port()));  // no TCP listener there
    MessageSource source("x", 1000);
    PacketMaker maker(Plan({"x"}));
    Recorder recorder;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunSend(source, maker, refused, GivingUpAfter(250ms, "tcp here"), recorder);
    EXPECT_EQ(result.summary.sent, 0u);
    EXPECT_EQ(result.summary.failed, 1000u);
    // A thousand messages must not each wait for the give-up time; the run ends once, soon after
    // the 250 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_FALSE(recorder.failures.empty());
    for (const std::string& failure : recorder.failures) EXPECT_EQ(failure, "tcp here: Connection refused");
}

// A transport that takes every batch whole but stalls once, at its batch stallAt (from 1), as
// a receiver that stopped reading for a while; it records the size of each batch.
class StallingTransport : public Transport {
public:
    StallingTransport(std::size_t stallAt, std::chrono::milliseconds stall) : stallAt_(stallAt), stall_(stall) {}

    bool Active() const override { return true; }
    void SetActive(bool) override {}
    BatchOutcome SendBatch(std::span<const std::string_view> messages) override {
        // Recorded before the comparison, so the size of the list is the number of the current
        // batch, counted from 1.
        sizes.push_back(messages.size());
        if (sizes.size() == stallAt_) std::this_thread::sleep_for(stall_);
        return {messages.size(), SendFault::None, nullptr, 0};
    }

    std::vector<std::size_t> sizes;

private:
    std::size_t stallAt_;
    std::chrono::milliseconds stall_;
};

// A paced run that fell behind goes on at the rate rather than send what it missed in a burst,
// and says that it did not hold the rate. (That a run on time holds it is Pacer's to reckon, by
// the table above: whether a run here keeps to a 10 ms schedule is the busy machine's to decide.)
TEST(RunSend, ASenderThatFellBehindGoesOnAtTheRateAndSaysItDidNotHoldIt) {
    // At 100 a second the third batch comes at about 20 ms, and the stall holds it until about 320
    // ms. That is far enough behind for the pacer to move its schedule.
    StallingTransport transport(3, 300ms);
    MessageSource source("x", 100);
    PacketMaker maker(Plan({"x"}));
    Recorder recorder;
    RunSettings settings;
    settings.rate = 100;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunSend(source, maker, transport, settings, recorder);
    EXPECT_EQ(result.summary.sent, 100u);
    EXPECT_EQ(result.summary.askedRate, 100);
    EXPECT_EQ(result.summary.rateHeld, false);
    // 30 messages were due in the stall; each went when its moved time came.
    EXPECT_LE(*std::max_element(transport.sizes.begin(), transport.sizes.end()), 3u)
        << ::testing::PrintToString(transport.sizes);
    // The lower bound for the moved schedule. On time, the last of 100 messages would go at 990
    // ms; moved by close to 300 ms it goes at nearly 1300. A run that caught up in a burst would
    // be done well before 1200.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1200ms);
}

// A TCP listener on 127.0.0.1 whose connections the system completes but no one accepts: a
// sender's close is never answered.
class UnansweredListener {
public:
    // Port 0 lets the system choose a free port, and Port then gives the one that Listen settled
    // on. The queue of 16 has room for the three connections of the test, which nobody accepts.
    UnansweredListener() : listener_(testing::Listen("127.0.0.1", port_, 16)) {}
    ~UnansweredListener() { close(listener_); }
    // A copy would close the same descriptor a second time in its destructor.
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    // Has to be declared before listener_. Members are set up in the order of their declaration,
    // so the 0 is in place before Listen uses the variable; the other way round, it would
    // overwrite the chosen port.
    std::uint16_t port_ = 0;
    int listener_;
};

// Connections on one thread whose receiver never closes share one close time: the run ends
// after it, not after one close time for each connection in turn.
TEST(RunSendAll, ConnectionsCloseTogetherWithinOneCloseTime) {
    UnansweredListener receiver;
    // Keeps together what one run needs for as long as it lasts. Each one is held through a
    // unique_ptr, so its parts keep their addresses while the vector grows.
    struct Connection {
        explicit Connection(std::uint16_t port) : transport(StreamSettings("127.0.0.1", port)) {}
        MessageSource source{"x", 1};
        PacketMaker maker{Plan({"x"})};
        StreamTransport transport;
        Recorder recorder;
    };
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<RunParts> parts;
    for (int i = 0; i < 3; ++i) {
        connections.push_back(std::make_unique<Connection>(receiver.Port()));
        parts.push_back({connections.back()->source, connections.back()->maker, connections.back()->transport,
                         connections.back()->recorder});
    }
    RunSettings settings;
    settings.closeTimeout = 1s;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<RunResult> results = RunSendAll(parts, settings, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    // The receiver does not answer a close, so the full second must pass. Three closes in turn
    // would take three seconds, so the limit of two tells the cases apart with room for a slow
    // machine.
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 2s) << "the closes were waited for one after another";
    for (const RunResult& result : results) {
        EXPECT_EQ(result.summary.sent, 1u);
        // The message was written, but without the receiver's answer to the close nothing shows
        // that it was taken, so it is counted both as sent and as unconfirmed.
        EXPECT_EQ(result.summary.unconfirmed, 1u);
    }
}

// Runs that share a thread take turns a batch at a time: paced runs keep their own schedules, a
// run that gives up leaves the others going, and each result is that of its own run.
TEST(RunSendAll, RunsOnOneThreadTakeTurnsAndKeepTheirOwnCounts) {
    struct Connection {
        explicit Connection(std::vector<ScriptedTransport::Answer> answers) : transport(std::move(answers)) {}
        MessageSource source{"x", 3};
        PacketMaker maker{Plan({"--sequence", "x"})};
        ScriptedTransport transport;
        Recorder recorder;
    };
    std::vector<std::unique_ptr<Connection>> connections;
    // The failing run stands between two whole ones, so it would show if its giving up ended the
    // run after it or shifted the results by one.
    connections.push_back(std::make_unique<Connection>(std::vector<ScriptedTransport::Answer>{}));
    connections.push_back(std::make_unique<Connection>(
        std::vector<ScriptedTransport::Answer>{{0, SendFault::NotWritten}}));  // never written: gives up
    connections.push_back(std::make_unique<Connection>(std::vector<ScriptedTransport::Answer>{}));
    std::vector<RunParts> parts;
    for (auto& c : connections) parts.push_back({c->source, c->maker, c->transport, c->recorder});
    // The whole runs have their last message due at 100 ms and the failing one gives up after 200
    // ms. So they share the thread with a run that is still trying throughout their own schedule.
    RunSettings settings = GivingUpAfter(200ms);
    settings.rate = 20;  // one message every 50 ms: each run's three are due at 0, 50 and 100 ms

    const std::vector<RunResult> results = RunSendAll(parts, settings, 1);

    ASSERT_EQ(results.size(), 3u);
    // The results come in the order of the parts, so 0 and 2 are the runs whose transport takes
    // everything.
    for (const std::size_t whole : {0, 2}) {
        SCOPED_TRACE(whole);
        EXPECT_EQ(results[whole].summary.sent, 3u);
        EXPECT_EQ(results[whole].summary.failed, 0u);
        // One batch a due time: had the runs gone one after the other on the thread, the second
        // whole run would have found all three due at once.
        EXPECT_EQ(connections[whole]->transport.tried, (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
    }
    EXPECT_EQ(results[1].summary.sent, 0u);
    // All three messages fail, although the run was stuck at the first one: those behind it were
    // not sent either.
    EXPECT_EQ(results[1].summary.failed, 3u);
}

}  // namespace
}  // namespace pulsegram
