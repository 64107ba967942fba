// pulsegram-send's generated traffic as a user runs it: templates, header fields drawn per
// message, mixes of facility and severity, the seed that makes a run again, and the mark inside
// a template's body, read back by the receiver's own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "send/report.h"
#include "send_process.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/traffic/presets.h"
#include "syslog/verify/sequence_number.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::RunSend;
using testing::SendResult;

// Fixed send time for runs whose output is compared. RFC 5424 prints it whole, while the RFC 3164
// layouts keep just "Dec 14 09:03:07".
const std::string kStamp = "2026-12-14T09:03:07.123456+01:00";

// The frames of a dry run, their escapes undone: one message a line.
std::vector<std::string> PrintedMessages(const std::string& out) {
    std::vector<std::string> messages;
    std::string message;
    // A raw line feed ends a message, so a line feed inside one has to arrive escaped. Text after
    // the last line feed is not returned, since a message is stored only when its line ends.
    for (std::size_t at = 0; at < out.size(); ++at) {
        const char c = out[at];
        if (c == '\n') {
            messages.push_back(message);
            message.clear();
        } else if (c != '\\') {
            message += c;
        } else {
            const char next = out[++at];
            static const std::map<char, char> kNamed = {{'t', '\t'}, {'n', '\n'}, {'r', '\r'}, {'\\', '\\'},
                                                        {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'v', '\v'}};
            if (const auto named = kNamed.find(next); named != kNamed.end()) {
                message += named->second;
            } else {
                // What is not a named escape is read as three octal digits: for \033, at stands on
                // the 0, "033" gives 27, and the step of 2 leaves at on the last digit for the
                // loop to pass.
                message += static_cast<char>(std::stoi(out.substr(at, 3), nullptr, 8));
                at += 2;
            }
        }
    }
    return messages;
}

std::string TemporaryFile(const std::string& text) {
    // mkstemp writes the name it chose over the X's, so this has to be a writable array. The file
    // exists from then on and is opened again by name; the caller removes it.
    char path[] = "/tmp/pulsegram-template-XXXXXX";
    const int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    close(descriptor);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SendTemplates, TheDryRunShowsTheExactBytesOfATemplateInEveryLayout) {
    const std::vector<std::string> drawnTag = {"--app-name", "${choice:api,web}",
                                               "--procid",   "${int:100..999}",
                                               "--template", "user=${word:users} src=${ipv4:127.0.0.0/8} n=${seq}"};
    const struct {
        std::vector<std::string> layout;
        std::string printed;
    } cases[] = {
        {{"--hostname", "fw-${int:01..24}"},
         "<13>Dec 14 09:03:07 fw-02 web[522]: user=fgreen src=127.201.221.141 n=1\n"
         "<13>Dec 14 09:03:07 fw-09 api[448]: user=swilson src=127.92.90.80 n=2\n"
         "<13>Dec 14 09:03:07 fw-06 api[396]: user=tmartinez src=127.175.179.88 n=3\n"},
        {{"--hostname", "fw-${int:01..24}", "--format", "rfc5424", "--msgid", "${choice:LOGIN,LOGOUT}"},
         "<13>1 2026-12-14T09:03:07.123456+01:00 fw-02 web 522 LOGIN - user=shill src=127.89.42.115 n=1\n"
         "<13>1 2026-12-14T09:03:07.123456+01:00 fw-06 api 835 LOGIN - user=froberts src=127.35.185.217 n=2\n"
         "<13>1 2026-12-14T09:03:07.123456+01:00 fw-08 web 717 LOGIN - user=rgreen src=127.69.67.143 n=3\n"},
        // syslog(3)'s layout of a local socket has no host name to draw.
        {{"-t", "unix"},
         "<13>Dec 14 09:03:07 api[849]: user=kwang src=127.57.146.200 n=1\n"
         "<13>Dec 14 09:03:07 web[413]: user=fjohnson src=127.99.47.10 n=2\n"
         "<13>Dec 14 09:03:07 web[424]: user=froberts src=127.35.185.217 n=3\n"},
    };
    for (const auto& c : cases) {
        // Seed and timestamp are both pinned, since either one left free would change the printed
        // bytes from run to run.
        std::vector<std::string> arguments = {"--dry-run", "--seed", "7", "--timestamp", kStamp, "-n", "3"};
        arguments.insert(arguments.end(), c.layout.begin(), c.layout.end());
        arguments.insert(arguments.end(), drawnTag.begin(), drawnTag.end());
        const SendResult result = RunSend(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.printed);
        // The seed is told on standard error even when it was given, which leaves standard output
        // to the messages alone.
        EXPECT_NE(result.err.find("  seed 7\n"), std::string::npos) << result.err;
    }
}

// A run that was given no seed tells the one it drew, and that seed makes the same messages again.
TEST(SendTemplates, TheSeedToldMakesTheRunAgainAndAnotherSeedAnotherRun) {
    // The time and host name are fixed so that two runs can differ in nothing but their draws. No
    // seed is given here, because the first run has to choose its own.
    const std::vector<std::string> arguments = {"--dry-run", "--timestamp", kStamp,   "--hostname", "h",
                                                "-n",        "50",          "--json", "--preset",   "json"};
    const SendResult first = RunSend(arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    std::smatch seed;
    // The match holds iterators into first.err, so first must outlive each use of seed. The
    // assertion stops the test before seed[1] is read from a failed search.
    ASSERT_TRUE(std::regex_search(first.err, seed, std::regex("  seed ([0-9]+)\n"))) << first.err;
    EXPECT_NE(first.out.find("\"seed\":" + seed[1].str() + "}"), std::string::npos) << first.out;

    // The messages, without the JSON summary and its times.
    const auto messages = [](const SendResult& result) {
        return result.out.substr(0, result.out.find("{\"printed\""));
    };
    std::vector<std::string> again = arguments;
    // The seed is appended last so that again.back() below can replace just its value.
    again.insert(again.end(), {"--seed", seed[1].str()});
    // Compared inside EXPECT_TRUE, which does not print its operands, so a failure does not pour
    // out fifty messages twice.
    EXPECT_TRUE(messages(RunSend(again)) == messages(first));
    again.back() = std::to_string(std::stoull(seed[1].str()) + 1);
    const SendResult other = RunSend(again);
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_TRUE(messages(other) != messages(first));
    // A run that draws nothing has no seed to tell.
    const SendResult plain = RunSend({"--dry-run", "--json", "hello"});
    EXPECT_NE(plain.out.find("\"seed\":null}"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.err.find("seed"), std::string::npos) << plain.err;
}

TEST(SendTemplates, FacilityAndSeverityMixesComeAsWeighed) {
    // A name without a weight counts as 1: local0 gets 3 of 4 messages and local4 the fourth, info
    // 9 of 10 and Error the tenth.
    const SendResult result = RunSend({"--dry-run", "--seed", "3", "-n", "4000", "-f", "local0*3,local4", "-s",
                                       "info*9,Error", "--hostname", "h", "hello"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, int> pris;
    // The key is the message's start up to and including '>', such as "<134>". Without a '>' the
    // length becomes npos + 1, which is 0, and the empty key would upset the count of four.
    for (const std::string& message : PrintedMessages(result.out)) ++pris[message.substr(0, message.find('>') + 1)];
    // local0 is 16, local4 20; info 6, err 3.
    EXPECT_EQ(pris.size(), 4u);
    // The PRI is facility * 8 + severity, so 16 * 8 + 6 = 134, and the expected counts are 2700,
    // 300, 900 and 100. Each tolerance is at least three standard deviations of its count: about
    // 30 for the 2700, with 120 allowed.
    EXPECT_NEAR(pris["<134>"], 4000 * 3 / 4 * 9 / 10, 120);
    EXPECT_NEAR(pris["<131>"], 4000 * 3 / 4 / 10, 60);
    EXPECT_NEAR(pris["<166>"], 4000 / 4 * 9 / 10, 80);
    EXPECT_NEAR(pris["<163>"], 4000 / 4 / 10, 40);
}

// Where a template puts ${mark}, the mark is there and nowhere else; a template without one gets
// it before its text, as a plain message does. Either way the receiver's reader finds each
// message's number, its run's stream and its send time.
TEST(SendTemplates, TheMarkStandsWhereTheTemplatePutsItAndIsReadThere) {
    // In text, N stands for the message's number and is replaced before matching, so a pattern may
    // hold no other capital N. A mark placed by the template carries the number inside it; one put
    // before the text has the number in front of "pg:".
    const struct {
        std::string body;
        std::string text;
    } cases[] = {
        {R"({"user":"${word:users}","pg_mark":"${mark}"})",
         R"(\{"user":"[a-z-]+","pg_mark":"pg:[0-9a-f]{8}:1:N:[0-9]{16}"\})"},
        {"CEF:0|V|P|1|100|x|3|suser=${word:users}${if-sequence: cs6Label=pgmark cs6=${mark}}",
         "CEF:0\\|V\\|P\\|1\\|100\\|x\\|3\\|suser=[a-z-]+ cs6Label=pgmark cs6=pg:[0-9a-f]{8}:1:N:[0-9]{16}"},
        {"user=${word:users}", "N pg:[0-9a-f]{8}:1:[0-9]{16} user=[a-z-]+"},
    };
    for (const auto& c : cases) {
        const SendResult result = RunSend(
            {"--dry-run", "--sequence", "-n", "20", "--hostname", "h", "--app-name", "app", "--template", c.body});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> messages = PrintedMessages(result.out);
        ASSERT_EQ(messages.size(), 20u) << result.out;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const std::string number = std::to_string(i + 1);
            const std::string text = std::regex_replace(c.text, std::regex("N"), number);
            const SyslogRecord record = ParseSyslog(messages[i]);
            // regex_match has to cover the whole text, so a second mark anywhere in the message
            // would fail here.
            EXPECT_TRUE(std::regex_match(std::string(record.msg), std::regex(text))) << messages[i];
            const std::optional<SequenceNumber> read = ReadSequenceNumber(record);
            ASSERT_TRUE(read) << messages[i];
            EXPECT_EQ(read->number, i + 1);
            // The stream is the eight hex digits and what follows them, as in "0a1b2c3d:1", so
            // cutting off eight characters leaves ":1".
            EXPECT_EQ(read->stream.substr(8), ":1");
            EXPECT_TRUE(read->sentMicroseconds);
        }
    }
    // Outside a numbered run the if-sequence part is left out.
    const SendResult unnumbered = RunSend({"--dry-run", "--hostname", "h", "--template", cases[1].body});
    // The same body runs without --sequence although it holds ${mark}, because the mark stands
    // inside ${if-sequence:...}. A bare ${mark} is refused in the next test.
    EXPECT_EQ(unnumbered.out.find("cs6"), std::string::npos) << unnumbered.out;
}

TEST(SendTemplates, WhatCannotBeMadeIsACommandLineThatCannotBeRun) {
    // The process id keeps test runs going on at the same time apart, as mkfifo fails on a name
    // that exists. A plain open of a FIFO for reading waits for a writer, so a program that did
    // not look at the file's type first would hang instead of reporting.
    const std::string fifo = "/tmp/pulsegram-template-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string variants = TemporaryFile("[variant 2]\nbody = a ${int:1..}\n");
    // Each error is looked for as a part of standard error behind the program's name, so it may be
    // just the start of a longer message, as with the unknown severity.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--template", "${mark}"},
         "--template, body: ${mark} is the mark of a numbered run: give --sequence, or put it in ${if-sequence:...}."},
        {{"--template", "x", "--size", "300"},
         "--size pads a message's text with x, which would break the format of its template; make the template "
         "longer (${hex:N} adds N characters)."},
        {{"--template", "${int:9..1}"}, "--template, body: ${int:9..1}: the first bound is above the second."},
        {{"--hostname", "h-${nope}", "x"},
         "The header, hostname: ${nope}: there is no field \"nope\"; there are seq, hostname, mark, if-sequence, time, "
         "utc, int, ipv4, ipv6, choice, line, word, uuid, hex, keep, let, same and sum."},
        {{"-s", "info*9,loud", "x"}, "Unknown severity \"loud\": give a number from 0 to 7"},
        {{"-s", "info*0", "x"},
         "The header, severity: the weight after * in \"info*0\" must be a whole number from 1 to 1000000 (write \\* "
         "for a star)."},
        {{"--preset", "cisco"},
         "There is no preset \"cisco\"; there are " +
             [] {
                 // Builds the expected list from the presets themselves, in their order, so that
                 // adding a preset does not break this case.
                 std::string names;
                 for (const Preset& preset : Presets()) names += (names.empty() ? "" : ", ") + std::string(preset.name);
                 return names;
             }() +
             " (--list-presets tells what each is)."},
        {{"--print-preset", "cisco"}, "There is no preset \"cisco\" (--list-presets lists them)."},
        {{"--template-file", fifo}, "The template file \"" + fifo + "\" is not a regular file."},
        {{"--template-file", variants},
         "The template file \"" + variants + "\", body: ${int:1..}: \"\" is not a whole number of 64 bits."},
        {{"--template", "x", "hello"}, "MESSAGE excludes --template"},
        {{"--hostname", "${choice:two words}", "x"},
         "The first message cannot be made: A host name drawn from the template is not an RFC 3164 HOSTNAME: "
         "character 4 is not printable US-ASCII."},
    };
    for (const auto& c : cases) {
        const SendResult result = RunSend(c.arguments);
        // Status 2 means that nothing was run; a run in which some messages failed ends with 1, as
        // the next test shows. The checks are EXPECT rather than ASSERT so that the loop goes on
        // and the files below are still removed.
        EXPECT_EQ(result.status, 2) << c.arguments.front() << ": " << result.err;
        EXPECT_NE(result.err.find("pulsegram-send: " + c.error), std::string::npos) << result.err;
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(variants);
}

// A drawn value a layout refuses fails that message, told once, and the others go.
TEST(SendTemplates, ADrawnHostNameThatIsNoneFailsItsMessagesAndTheRestGo) {
    const SendResult result =
        RunSend({"--dry-run", "--seed", "1", "-n", "200", "--hostname", "${choice:ok*3,two words}", "--json", "hello"});
    EXPECT_EQ(result.status, 1) << result.err;
    // The JSON summary is cut off first, since its line would otherwise be counted as a message.
    const std::size_t printed = PrintedMessages(result.out.substr(0, result.out.find("{\"printed\""))).size();
    const std::uint64_t failed = testing::JsonField(result.out, "failed");
    EXPECT_EQ(printed + failed, 200u);
    // "two words" has weight 1 of 4, so about 50 of 200 messages draw it. Its space is the fourth
    // character, which the error text names.
    EXPECT_NEAR(static_cast<double>(failed), 50, 20);
    const std::string line =
        "pulsegram-send: A host name drawn from the template is not an RFC 3164 HOSTNAME: character 4 is not "
        "printable US-ASCII.\n";
    // Equal first and last positions show that the line is not repeated, but they are equal too
    // when it is absent, which the next check rules out.
    EXPECT_EQ(result.err.find(line), result.err.rfind(line)) << result.err;
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
}

TEST(SendTemplates, ATemplateFileGivesVariantsAndTheCommandLineHasTheLastWord) {
    // Settings above the first section apply to both variants, and a variant may replace them, as
    // the second does with app-name. The two sections share the heading "[variant 1]" and are told
    // apart by their bodies.
    const std::string file = TemporaryFile(
        "# two kinds of message\nhostname = file-host\napp-name = app\n\n[variant 1]\nseverity = err\nbody = "
        "bad ${seq}\n\n[variant 1]\nseverity = info\napp-name = other\nbody = good ${seq}\n");
    const SendResult fromFile =
        RunSend({"--dry-run", "--seed", "5", "--timestamp", kStamp, "-n", "40", "--template-file", file});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    std::map<std::string, int> kinds;
    for (const std::string& message : PrintedMessages(fromFile.out)) {
        const SyslogRecord record = ParseSyslog(message);
        EXPECT_EQ(record.hostname, "file-host");
        // Four characters of text are enough to tell the variants apart and leave out the number:
        // "bad 1" gives "bad " and "good 1" gives "good".
        const std::string kind = std::string(record.appName) + " " + std::to_string(static_cast<int>(record.severity)) +
                                 " " + std::string(record.msg.substr(0, 4));
        ++kinds[kind];
    }
    // Checked before the lookups below, because operator[] adds a missing key and would change the
    // size. Together with them it shows that severity, app-name and body stay with their variant.
    EXPECT_EQ(kinds.size(), 2u);
    EXPECT_GT(kinds["app 3 bad "], 8);
    EXPECT_GT(kinds["other 6 good"], 8);

    // The options stand before --template-file here, so their precedence over the file does not
    // come from being given later.
    const SendResult overridden = RunSend({"--dry-run", "--seed", "5", "--timestamp", kStamp, "-n", "40", "--hostname",
                                           "cli", "-s", "debug", "--template-file", file});
    for (const std::string& message : PrintedMessages(overridden.out)) {
        const SyslogRecord record = ParseSyslog(message);
        EXPECT_EQ(record.hostname, "cli");
        EXPECT_EQ(record.severity, TIdSyslogSeverity::slDebug);
    }
    std::filesystem::remove(file);
}

TEST(SendTemplates, ThePresetsAreListedAndPrintedAsTheirFiles) {
    const SendResult list = RunSend({"--list-presets"});
    EXPECT_EQ(list.status, 0);
    for (const Preset& preset : Presets()) {
        // The two spaces after the name keep a preset from being found as the mere beginning of a
        // longer name.
        EXPECT_NE(list.out.find(std::string(preset.name) + "  "), std::string::npos) << list.out;
        EXPECT_NE(list.out.find(std::string(preset.summary) + "\n"), std::string::npos) << list.out;
        const SendResult printed = RunSend({"--print-preset", std::string(preset.name)});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, preset.file);
    }
}

}  // namespace
}  // namespace pulsegram
