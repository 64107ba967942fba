#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "receive/receive_process.h"
#include "send/send_process.h"
#include "support/child_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"
#include "support/test_folder.h"

namespace pulsegram::testing {
namespace {

using namespace std::chrono_literals;

const char* const kPresets[] = {"cef",  "leef",      "json",        "kv",        "apache",
                                "sshd", "cisco-asa", "pan-traffic", "fortigate", "windows-security"};

struct Verdict {
    int status = -1;
    std::string faults;
};

// check_preset.py's verdict on the messages: source is "wire" (a dry run's lines) or "rsyslog"
// (the peer's), numbering "numbered" or "unnumbered".
Verdict Check(const std::string& preset, const std::string& source, const std::string& numbering,
              const std::string& messages) {
    const Folder folder;
    const std::string input = folder.Write("messages", messages);
    const int out = open(folder.Path("faults").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildProcess checker({"python3", PULSEGRAM_PRESET_CHECKER, preset, source, numbering, input}, {},
                         StandardStreams{-1, out, out});
    close(out);
    const int status = checker.Finish(std::chrono::milliseconds(120s));
    return {status, folder.Read("faults")};
}

// 1,000 messages of every preset are valid for their format, whether the run is numbered or not;
// their values vary as a device's do, and a numbered run's marks stand where each preset keeps
// them, numbering the messages 1 to 1,000.
TEST(Presets, ThousandMessagesOfEachAreValidForTheirFormat) {
    for (const char* preset : kPresets) {
        for (const bool numbered : {false, true}) {
            std::vector<std::string> arguments = {"--dry-run", "--preset", preset, "-n", "1000", "--seed", "7", "-q"};
            if (numbered) arguments.push_back("--sequence");
            const SendResult sent = RunSend(arguments);
            ASSERT_EQ(sent.status, 0) << preset << ": " << sent.err;
            const Verdict verdict = Check(preset, "wire", numbered ? "numbered" : "unnumbered", sent.out);
            EXPECT_EQ(verdict.status, 0) << preset << (numbered ? " with --sequence" : "") << ":\n" << verdict.faults;
        }
    }
}

// A real rsyslogd reads every preset's header as the preset means it: the host of its fleet, its
// tag (or, where the format has none, what rsyslog takes for one from the body's start), and the
// facility and severity that the body's own level says.
TEST(Presets, RsyslogReadsTheirHeadersAsThePresetsMeanThem) {
    const std::string rsyslogd = FindRsyslogd();
    if (rsyslogd.empty()) GTEST_SKIP() << "rsyslogd is not installed";
    for (const char* preset : kPresets) {
        const std::uint16_t port = FreeUdpPort();
        RsyslogPeer peer(rsyslogd, port);
        ASSERT_TRUE(peer.WaitUntilListening()) << peer.Diagnostics();
        // A steady rate, so that no datagram is lost on the way to the peer's socket.
        const SendResult sent =
            RunSend({"--preset", preset, "-n", "1000", "--seed", "8", "-r", "5000", "-p", std::to_string(port), "-q"});
        ASSERT_EQ(sent.status, 0) << preset << ": " << sent.err;
        const std::vector<std::string> lines = peer.WaitForLines(1000);
        ASSERT_EQ(lines.size(), 1000u) << preset << ": " << peer.Diagnostics();
        std::string read;
        for (const std::string& line : lines) read += line + "\n";
        const Verdict verdict = Check(preset, "rsyslog", "unnumbered", read);
        EXPECT_EQ(verdict.status, 0) << preset << ":\n" << verdict.faults;
    }
}

// With --sequence the mark rides inside each preset's body, and pulsegram-receive finds it there:
// 1,000 of 1,000, none missing.
TEST(Presets, TheReceiverCountsEveryNumberedMessageOfEach) {
    for (const char* preset : kPresets) {
        const std::uint16_t port = FreeTcpPort();
        ReceiveProcess receiver(
            {"-t", "tcp", "-p", std::to_string(port), "--expect", "1000", "--json", "--idle-timeout", "60"});
        ASSERT_TRUE(receiver.WaitUntilListening()) << preset;
        const SendResult sent =
            RunSend({"--preset", preset, "-n", "1000", "--sequence", "-t", "tcp", "-p", std::to_string(port), "-q"});
        ASSERT_EQ(sent.status, 0) << preset << ": " << sent.err;
        const ReceiveResult result = receiver.Wait(60s);
        EXPECT_EQ(result.status, 0) << preset << ": " << result.err;
        EXPECT_EQ(JsonField(result.out, "received"), 1000u) << preset << ": " << result.out;
        EXPECT_EQ(JsonField(result.out, "unique"), 1000u) << preset << ": " << result.out;
        EXPECT_EQ(JsonField(result.out, "missing"), 0u) << preset << ": " << result.out;
    }
}

// --print-preset prints a template file that --template-file takes back: the same bytes as the
// preset for the same seed and time stamp, numbered or not (the mark's run and send time aside).
TEST(Presets, APrintedPresetMakesTheSameBytesAsThePreset) {
    for (const char* preset : kPresets) {
        const SendResult printed = RunSend({"--print-preset", preset});
        ASSERT_EQ(printed.status, 0) << preset << ": " << printed.err;
        const Folder folder;
        const std::string file = folder.Write("preset.txt", printed.out);
        for (const bool numbered : {false, true}) {
            std::vector<std::string> common = {
                "--dry-run", "-n", "200", "--seed", "9", "--timestamp", "2026-12-14T09:03:07.123456+01:00", "-q"};
            if (numbered) common.push_back("--sequence");
            std::vector<std::string> fromPreset = common, fromFile = common;
            fromPreset.insert(fromPreset.end(), {"--preset", preset});
            fromFile.insert(fromFile.end(), {"--template-file", file});
            const SendResult a = RunSend(fromPreset), b = RunSend(fromFile);
            ASSERT_EQ(a.status, 0) << preset << ": " << a.err;
            ASSERT_EQ(b.status, 0) << preset << ": " << b.err;
            const std::vector<std::string> linesA = Split(WithoutRunAndTime(a.out), '\n'),
                                           linesB = Split(WithoutRunAndTime(b.out), '\n');
            ASSERT_EQ(linesA.size(), 201u) << preset;
            for (std::size_t i = 0; i < linesA.size(); ++i)
                ASSERT_EQ(linesA[i], i < linesB.size() ? linesB[i] : "") << preset << ", message " << i + 1;
        }
    }
}

// The presets the README shows in full are the presets, as --print-preset prints them.
TEST(Presets, TheReadmeShowsThemAsTheyAre) {
    std::ifstream in(PULSEGRAM_README, std::ios::binary);
    const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::regex shown("pulsegram-send --print-preset ([a-z-]+)\n```\n```text\n([^`]*)```");
    int found = 0;
    for (std::sregex_iterator at(readme.begin(), readme.end(), shown), end; at != end; ++at, ++found) {
        const SendResult printed = RunSend({"--print-preset", (*at)[1].str()});
        EXPECT_EQ((*at)[2].str(), printed.out) << (*at)[1].str();
    }
    EXPECT_GE(found, 3);
}

// Each preset is listed with its one-line summary.
TEST(Presets, TheListNamesEachWithItsSummary) {
    const SendResult listed = RunSend({"--list-presets"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* preset : kPresets)
        EXPECT_TRUE(
            std::regex_search(listed.out, std::regex("(^|\\n)" + std::string(preset) + "  +[a-zA-Z][^\\n]+\\n")))
            << preset << " in " << listed.out;
}

}  // namespace
}  // namespace pulsegram::testing
