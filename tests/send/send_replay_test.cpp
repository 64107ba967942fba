// pulsegram-send --replay as a user runs it: a captured log of RFC 3164 lines with and without
// their PRI, RFC 5424 lines and plain text, replayed by the built binary to receivers on
// 127.0.0.1, to rsyslog, and through rsyslog to the built pulsegram-receive.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "receive/receive_process.h"
#include "send/report.h"
#include "send_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"
#include "support/udp_receiver.h"
#include "syslog/message/date_time.h"
#include "syslog/message/syslog_parser.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::JsonField;
using testing::RunSend;
using testing::SendResult;
using testing::WithoutRunAndTime;

const char* const kStamp = "2026-12-14T09:03:07.123456+01:00";

int ThisYear() { return PreciseUtcDateTimeAt(CurrentMicrosecondsSince1970()).year; }

// A captured log of each kind of line, its RFC 3339 stamps of year: RFC 3164 with its PRI and
// without (as /var/log/syslog has it), a daemon's line with an RFC 3339 stamp, RFC 5424 with
// structured data and a BOM, plain text, RFC 5424 with a numeric offset, an hour east, and a PRI
// without a header before a tag, as Python's SysLogHandler sends it.
std::vector<std::string> MixedLog(int year) {
    const std::string y = std::to_string(year);
    return {"<34>Dec 15 02:41:00 vm sshd[42]: Accepted publickey for root",
            "Dec 15 02:41:01 vm sshd[42]: Connection closed",
            y + "-12-15T02:41:02.250+00:00 vm kernel: eth0 link up",
            "<165>1 " + y + "-12-15T02:41:03.123456Z router app 77 ID1 [x@1 a=\"b\"] \xEF\xBB\xBFwith a BOM",
            "a plain line, no syslog at all",
            "<13>1 " + y + "-12-15T03:41:04+01:00 host app - - - last line",
            "<14>backup: disk full"};
}

// A file of the lines that lives as long as it does.
class LogFile {
public:
    explicit LogFile(const std::vector<std::string>& lines) {
        char path[] = "/tmp/pulsegram-replay-test-XXXXXX";
        close(mkstemp(path));
        path_ = path;
        std::ofstream out(path_, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
    }
    ~LogFile() { unlink(path_.c_str()); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The bytes of the messages as --dry-run prints them.
std::string DryRunLines(const std::vector<std::string>& messages) {
    std::string lines;
    for (const std::string& message : messages) lines += EscapeBytes(message) + "\n";
    return lines;
}

// The frames of octet counting.
std::vector<std::string> Counted(std::vector<std::string> messages) {
    for (std::string& message : messages) message = std::to_string(message.size()) + " " + message;
    return messages;
}

// Each syslog line goes as it is, the daemon's lines with the PRI of -f and -s before them, and the
// plain line with the header of the plan's layout; with --sequence each MSG starts with the mark.
TEST(SendReplay, EachLineArrivesOnceWithOneHeaderAndTheDryRunPrintsTheSameBytes) {
    const std::vector<std::string> log = MixedLog(2026);
    const LogFile file(log);
    const std::string mark = "pg:RRRRRRRR:1:TTTTTTTTTTTTTTTT ";
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::string> common = {"--replay", file.Path(),  "-f",     "local4",      "--hostname",
                                             "ws01",     "--app-name", "replay", "--timestamp", kStamp};
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> messages;
        bool stream;
    } cases[] = {
        {"udp, rfc3164, numbered",
         With(common, {"--sequence"}),
         {"<34>Dec 15 02:41:00 vm sshd[42]: 1 " + mark + "Accepted publickey for root",
          "<165>Dec 15 02:41:01 vm sshd[42]: 2 " + mark + "Connection closed",
          "<165>2026-12-15T02:41:02.250+00:00 vm kernel: 3 " + mark + "eth0 link up",
          "<165>1 2026-12-15T02:41:03.123456Z router app 77 ID1 [x@1 a=\"b\"] " + bom + "4 " + mark + "with a BOM",
          "<165>Dec 14 09:03:07 ws01 replay: 5 " + mark + "a plain line, no syslog at all",
          "<13>1 2026-12-15T03:41:04+01:00 host app - - - 6 " + mark + "last line",
          "<14>backup: 7 " + mark + "disk full"},
         false},
        {"tcp octet-counting, rfc5424",
         With(common, {"-t", "tcp", "--framing", "octet-counting", "--format", "rfc5424", "-s", "err"}),
         Counted({"<34>Dec 15 02:41:00 vm sshd[42]: Accepted publickey for root",
                  "<163>Dec 15 02:41:01 vm sshd[42]: Connection closed",
                  "<163>2026-12-15T02:41:02.250+00:00 vm kernel: eth0 link up",
                  "<165>1 2026-12-15T02:41:03.123456Z router app 77 ID1 [x@1 a=\"b\"] " + bom + "with a BOM",
                  "<163>1 2026-12-14T09:03:07.123456+01:00 ws01 replay - - - a plain line, no syslog at all",
                  "<13>1 2026-12-15T03:41:04+01:00 host app - - - last line", "<14>backup: disk full"}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string received;
        std::optional<testing::UdpReceiver> datagrams;
        std::optional<testing::StreamReceiver> stream;
        const std::string port = c.stream ? std::to_string(stream.emplace().Port()) : datagrams.emplace().PortText();
        const SendResult sent = RunSend(With(c.arguments, {"-p", port, "--json"}));
        EXPECT_EQ(sent.status, 0) << sent.err;
        EXPECT_EQ(JsonField(sent.out, "sent"), log.size()) << sent.out;
        if (c.stream) {
            std::size_t size = 0;
            for (const std::string& message : c.messages) size += message.size();
            received = stream->WaitForBytes(size);
        } else {
            for (std::size_t i = 0; i < c.messages.size(); ++i)
                if (const auto datagram = datagrams->Receive()) received += datagram->bytes + "\n";
        }
        std::string expected;
        for (const std::string& message : c.messages) expected += message + (c.stream ? "" : "\n");
        EXPECT_EQ(WithoutRunAndTime(received), expected);
        const SendResult dry = RunSend(With(c.arguments, {"--dry-run", "-q"}));
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(WithoutRunAndTime(dry.out), DryRunLines(c.messages));
    }
}

// When a stamp of RFC 3164, which names no year, says it was: in the year given, local time being
// UTC here.
std::int64_t MomentOf(const SyslogTimeStamp& stamp, int year) {
    SyslogTimeStamp named = stamp;
    if (!named.hasYear) named.moment.year = year;
    named.hasYear = named.hasOffset = true;
    return UtcMicroseconds(named).value();
}

// The stamp of a message and the message with the stamp left out, which must be the line's own
// bytes (after the PRI given to a line without one).
struct Restamped {
    std::string stamp;
    std::string rest;
    std::optional<SyslogTimeStamp> moment;
};

Restamped Split(const std::string& message) {
    const SyslogRecord record = ParseSyslog(message);
    if (!record.timeStamp) return {"", message, std::nullopt};
    const std::size_t at = static_cast<std::size_t>(record.timeStampText.data() - message.data());
    return {std::string(record.timeStampText),
            message.substr(0, at) + "STAMP" + message.substr(at + record.timeStampText.size()), record.timeStamp};
}

// The messages a replay of the log brought to a receiver of datagrams, in local time UTC.
std::vector<std::string> Replayed(const std::vector<std::string>& log, const std::vector<std::string>& arguments,
                                  std::size_t count) {
    const LogFile file(log);
    testing::UdpReceiver receiver;
    std::vector<std::string> all = {"--replay", file.Path(), "-p", receiver.PortText(), "--hostname", "ws01", "-q"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const SendResult sent = RunSend(all, "", {.environment = {"TZ=UTC"}});
    EXPECT_EQ(sent.status, 0) << sent.err;
    std::vector<std::string> messages;
    while (messages.size() < count)
        if (const auto datagram = receiver.Receive())
            messages.push_back(datagram->bytes);
        else
            break;
    return messages;
}

// now: every stamp says its send time, in the line's own layout: RFC 3164's "Mmm dd hh:mm:ss",
// RFC 3339's digits of fraction and its "Z", or the local offset where the line had another; the
// rest of each line is its own.
TEST(SendReplay, NowStampsEachLineWithItsSendTimeInItsOwnLayout) {
    const int year = ThisYear();
    const std::vector<std::string> log = MixedLog(year);
    const std::int64_t before = CurrentMicrosecondsSince1970();
    const std::vector<std::string> messages = Replayed(log, {"--replay-time", "now"}, log.size());
    const std::int64_t after = CurrentMicrosecondsSince1970();
    ASSERT_EQ(messages.size(), log.size());
    // Digits as #, a month's name as MMM.
    const std::string layouts[] = {
        "MMM dd ##:##:##", "MMM dd ##:##:##",          "####-##-##T##:##:##.###+00:00", "####-##-##T##:##:##.######Z",
        "MMM dd ##:##:##", "####-##-##T##:##:##+00:00"};
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(messages[i]);
        // The PRI without a header has no stamp, and is not given one.
        if (i == 6) {
            EXPECT_EQ(messages[i], log[i]);
            continue;
        }
        const Restamped sent = Split(messages[i]);
        ASSERT_TRUE(sent.moment);
        std::string layout = sent.stamp;
        for (std::size_t at = 0; at < layout.size(); ++at)
            if (layout[at] >= '0' && layout[at] <= '9' && !(layout.ends_with("+00:00") && at + 6 >= layout.size()))
                layout[at] = '#';
            else if (at < 3 && layout[at] >= 'A')
                layout[at] = 'M';
        // RFC 3164's day is padded with a space.
        std::string asked = layouts[i];
        if (const std::size_t day = asked.find("dd"); day != std::string::npos)
            asked.replace(day, 2, sent.moment->moment.day < 10 ? " #" : "##");
        EXPECT_EQ(layout, asked);
        const std::int64_t stamped = MomentOf(*sent.moment, year);
        EXPECT_GE(stamped, before - 1000000);
        EXPECT_LE(stamped, after);
        if (i == 4) continue;  // the plain line, with the plan's header
        const Restamped captured = Split(log[i][0] == '<' ? log[i] : "<13>" + log[i]);
        EXPECT_EQ(sent.rest, captured.rest);
    }
}

// shift: the first stamp says the run's start (within the second before it), every gap of the log
// stays, and the second round follows the first by the whole seconds the log spans and one more.
TEST(SendReplay, ShiftKeepsTheGapsAndEachRoundMovesOn) {
    const int year = ThisYear();
    const std::vector<std::string> log = MixedLog(year);
    const std::int64_t before = CurrentMicrosecondsSince1970();
    const std::vector<std::string> messages = Replayed(log, {"--replay-time", "shift", "-n", "2"}, 2 * log.size());
    const std::int64_t after = CurrentMicrosecondsSince1970();
    ASSERT_EQ(messages.size(), 2 * log.size());
    std::vector<std::int64_t> captured, shifted;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::size_t line = i % log.size();
        if (line == 4) continue;  // the plain line, stamped with its send time
        if (line == 6) {
            EXPECT_EQ(messages[i], log[line]) << "a line without a stamp goes as it is";
            continue;
        }
        const Restamped original = Split(log[line][0] == '<' ? log[line] : "<13>" + log[line]);
        const Restamped sent = Split(messages[i]);
        ASSERT_TRUE(original.moment && sent.moment) << messages[i];
        EXPECT_EQ(sent.rest, original.rest);
        EXPECT_EQ(sent.stamp.size(), original.stamp.size()) << messages[i];
        captured.push_back(MomentOf(*original.moment, year));
        shifted.push_back(MomentOf(*sent.moment, year));
    }
    const std::size_t perRound = captured.size() / 2;
    EXPECT_GT(shifted[0], before - 1000000);
    EXPECT_LE(shifted[0], after);
    const auto [earliest, latest] = std::minmax_element(captured.begin(), captured.begin() + perRound);
    const std::int64_t roundLength = (*latest - *earliest) / 1000000 * 1000000 + 1000000;
    for (std::size_t i = 0; i < captured.size(); ++i) {
        SCOPED_TRACE(messages[i]);
        EXPECT_EQ(shifted[i] - shifted[0], captured[i] - captured[0] + (i < perRound ? 0 : roundLength));
    }
    EXPECT_GT(*std::min_element(shifted.begin() + perRound, shifted.end()),
              *std::max_element(shifted.begin(), shifted.begin() + perRound));
}

// --replay-speed 10: each stamped line comes a tenth of its gap after the line the round started
// from; a line without a stamp, or with an earlier one, right after the line before; the second
// round right after the first. The gaps are measured loosely: a machine may be busy.
TEST(SendReplay, ReplaySpeedKeepsTheLogsGaps) {
    const LogFile file({"Dec 15 02:41:00 vm a: first", "Dec 15 02:41:10 vm a: ten seconds later",
                        "no stamp: right after the line before", "Dec 15 02:41:05 vm a: an earlier stamp: at once",
                        "Dec 15 02:41:20 vm a: ten seconds after the second"});
    testing::UdpReceiver receiver;
    testing::SendProcess run(
        {"--replay", file.Path(), "-p", receiver.PortText(), "--replay-speed", "10", "-n", "2", "--json"});
    const std::string endings[] = {" vm a: first", " vm a: ten seconds later", " no stamp: right after the line before",
                                   " vm a: an earlier stamp: at once", " vm a: ten seconds after the second"};
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    while (arrivals.size() < 10) {
        const auto datagram = receiver.Receive(5s);
        if (!datagram) break;
        EXPECT_TRUE(datagram->bytes.ends_with(endings[arrivals.size() % 5])) << datagram->bytes;
        arrivals.push_back(std::chrono::steady_clock::now());
    }
    const SendResult result = run.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(arrivals.size(), 10u);
    const auto gap = [&](std::size_t from, std::size_t to) { return arrivals[to] - arrivals[from]; };
    for (const std::size_t round : {0, 5}) {
        // A second each, which is never shortened.
        EXPECT_GE(gap(round, round + 1), 900ms);
        EXPECT_GE(gap(round + 1, round + 4), 900ms);
        EXPECT_LT(gap(round + 1, round + 3), 700ms) << "the line without a stamp and the earlier one";
    }
    EXPECT_LT(gap(4, 5), 700ms) << "the second round starts right after the first";
    EXPECT_GE(gap(0, 9), 3600ms);
    EXPECT_TRUE(result.summary.find("/s at 10x the log's pace, ") != std::string::npos) << result.summary;
    EXPECT_NE(result.out.find("\"replay_speed\":10}"), std::string::npos) << result.out;
}

// A gap of the log is waited however long, and only --duration, or Ctrl-C, ends the wait: the lines
// not yet due are not sent, and none of them is failed.
TEST(SendReplay, AnHourLongGapIsWaitedUntilTheDurationOrCtrlC) {
    const LogFile file({"Dec 15 02:41:00 vm a: first", "Dec 15 03:41:00 vm a: an hour later"});
    testing::UdpReceiver receiver;
    const std::vector<std::string> arguments = {"--replay",       file.Path(), "-p",    receiver.PortText(),
                                                "--replay-speed", "1",         "--json"};
    const auto started = std::chrono::steady_clock::now();
    const SendResult ended = RunSend(With(arguments, {"--duration", "1"}));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 10s);
    EXPECT_EQ(JsonField(ended.out, "sent"), 1u) << ended.out;
    EXPECT_EQ(JsonField(ended.out, "failed"), 0u) << ended.out;
    ASSERT_TRUE(receiver.Receive().has_value());

    testing::SendProcess waiting(arguments);
    ASSERT_TRUE(receiver.Receive().has_value());
    waiting.Signal(SIGINT);
    const auto interrupted = std::chrono::steady_clock::now();
    const SendResult stopped = waiting.Wait(30s);
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 2500ms);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_EQ(JsonField(stopped.out, "sent"), 1u) << stopped.out;
    EXPECT_FALSE(receiver.Receive(100ms).has_value());
}

// rsyslog reads each replayed line's own header, and the plain line's from the plan: every line's
// host and text are as captured, and no header stands inside a text.
TEST(SendReplay, RsyslogReadsEachLinesOwnHeader) {
    const std::string rsyslogd = testing::FindRsyslogd();
    ASSERT_FALSE(rsyslogd.empty()) << "rsyslogd not found (Debian package rsyslog)";
    const std::uint16_t port = testing::FreeTcpPort();
    testing::RsyslogPeer peer(rsyslogd, port, testing::StreamPeerInput{});
    ASSERT_TRUE(peer.WaitUntilListening()) << peer.Diagnostics();
    const LogFile file(MixedLog(2026));
    const SendResult sent = RunSend({"-t", "tcp", "-p", std::to_string(port), "--replay", file.Path(), "-f", "local4",
                                     "--hostname", "ws01", "--app-name", "replay"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // facility|severity|host|app-name|procid|msgid|structured data|msg, the stamp aside.
    const std::vector<std::string> expected = {
        "4|2|vm|sshd|42|-|-|Accepted publickey for root",
        "20|5|vm|sshd|42|-|-|Connection closed",
        "20|5|vm|kernel|-|-|-|eth0 link up",
        "20|5|router|app|77|ID1|[x@1 a=\"b\"]|\xEF\xBB\xBFwith a BOM",
        "20|5|ws01|replay|-|-|-|a plain line, no syslog at all",
        "1|5|host|app|-|-|-|last line",
        // No header: rsyslog names the host it came from.
        "1|6|localhost|backup|-|-|-|disk full",
    };
    const std::vector<std::string> lines = peer.WaitForLines(expected.size());
    ASSERT_EQ(lines.size(), expected.size()) << peer.Diagnostics();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields = testing::Split(lines[i], '|');
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        fields.erase(fields.begin() + 3);
        std::string read;
        for (std::string& field : fields) read += (read.empty() ? "" : "|") + field;
        // rsyslog keeps the space after an RFC 3164 tag in the text.
        EXPECT_EQ(read.substr(0, read.rfind('|') + 1) + read.substr(read.rfind('|') + 1 + (i < 3 || i == 4 || i == 6)),
                  expected[i]);
    }
}

// What cannot go with --replay, or without it, is a command line that cannot be run, and says why.
TEST(SendReplay, OptionsThatCannotApplyAreUsageErrors) {
    const LogFile file(MixedLog(2026));
    const std::string& log = file.Path();
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"--replay-time", "now", "x"}, "--replay-time applies to --replay, whose lines' time stamps it rewrites."},
        {{"--replay-speed", "2", "-i", log}, "--replay-speed applies to --replay, whose lines' time stamps pace it."},
        {{"--replay", log, "x"}, "--replay sends the lines of its file: give no MESSAGE with it."},
        {{"--replay", log, "--input", log}, "--replay and --input both name the lines to send: give one of them."},
        {{"--replay", log, "--format", "rfc5424", "--sequence-id"},
         "--sequence-id numbers the header that pulsegram-send writes, and replayed syslog lines keep their own: "
         "number them with --sequence."},
        {{"--replay", log, "--replay-speed", "2", "-r", "100"},
         "--replay-speed paces the lines by the gaps between their time stamps, and --rate at a fixed rate: give one "
         "of them."},
        {{"--replay", log, "--replay-speed", "1e999"},
         "--replay-speed: must be a number, such as 1 for the log's own pace or 10 for ten times faster."},
        {{"--replay", log, "--replay-speed", "0"}, "--replay-speed: must be more than 0"},
        {{"--replay", log, "--replay-time", "later"}, "--replay-time: later not in {keep,now,shift}"},
        {{"--replay", "-", "--connections", "2"},
         "--connections with --replay needs a FILE, which each connection reads for itself."},
        {{"--replay", "/no/such/log"}, "--replay: File does not exist: /no/such/log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const SendResult result = RunSend(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "pulsegram-send: " + c.err + " (see pulsegram-send --help)\n");
        EXPECT_EQ(result.out, "");
    }
    const SendResult help = RunSend({"--help"});
    for (const char* row : {"--replay FILE", "--replay-time HOW", "--replay-speed F"})
        EXPECT_NE(help.out.find(row), std::string::npos) << row;
}

// How many streams of pulsegram-receive's --json summary have a key that starts with prefix.
std::size_t StreamsNamed(const std::string& json, const std::string& prefix) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = json.find("{\"key\":\"" + prefix, at)) != std::string::npos; ++at) ++found;
    return found;
}

struct RelayCase {
    const char* name;
    // rsyslog's forwarding layout between the sender and the receiver; none for no relay.
    const char* forwardTemplate;
};

class ReplayCounted : public ::testing::TestWithParam<RelayCase> {};

// Every replayed line numbered by --sequence, three rounds on each of two connections (each reads
// the file itself), is counted exactly by the built pulsegram-receive, straight or through rsyslog
// in each of its forwarding layouts: the mark stands where a relay keeps the text.
TEST_P(ReplayCounted, SequenceMarksOfEveryKindOfLineAreCountedExactly) {
    const std::vector<std::string> log = MixedLog(2026);
    const LogFile file(log);
    const std::uint16_t receiverPort = testing::FreeTcpPort();
    testing::ReceiveProcess receiver(
        {"-t", "tcp", "-p", std::to_string(receiverPort), "--json", "--idle-timeout", "3"});
    ASSERT_TRUE(receiver.WaitUntilListening());
    std::uint16_t port = receiverPort;
    std::optional<testing::RsyslogPeer> relay;
    if (GetParam().forwardTemplate) {
        const std::string rsyslogd = testing::FindRsyslogd();
        ASSERT_FALSE(rsyslogd.empty()) << "rsyslogd not found (Debian package rsyslog)";
        testing::StreamPeerInput input;
        input.forwardTcpPort = receiverPort;
        input.forwardTemplate = GetParam().forwardTemplate;
        port = testing::FreeTcpPort();
        relay.emplace(rsyslogd, port, input);
        ASSERT_TRUE(relay->WaitUntilListening()) << relay->Diagnostics();
    }
    const SendResult sent = RunSend({"-t", "tcp", "-p", std::to_string(port), "--replay", file.Path(), "--sequence",
                                     "--app-name", "replay", "-n", "3", "--connections", "2", "--json"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(JsonField(sent.out, "sent"), 2 * 3 * log.size()) << sent.out;
    const testing::ReceiveResult result = receiver.Wait(60s);
    const std::string diagnostics = relay ? relay->Diagnostics() : "";
    EXPECT_EQ(result.status, 0) << result.err << result.out << diagnostics;
    EXPECT_EQ(JsonField(result.out, "received"), 2 * 3 * log.size()) << result.out;
    EXPECT_EQ(JsonField(result.out, "unique"), 2 * 3 * log.size());
    EXPECT_EQ(JsonField(result.out, "missing"), 0u);
    EXPECT_EQ(JsonField(result.out, "duplicates"), 0u);
    EXPECT_EQ(JsonField(result.out, "out_of_order"), 0u);
    EXPECT_EQ(JsonField(result.out, "unnumbered"), 0u);
    EXPECT_EQ(StreamsNamed(result.out, "pg:"), 2u) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Relays, ReplayCounted,
                         ::testing::Values(RelayCase{"Straight", nullptr},
                                           RelayCase{"ForwardFormat", "RSYSLOG_ForwardFormat"},
                                           RelayCase{"TraditionalForwardFormat", "RSYSLOG_TraditionalForwardFormat"},
                                           RelayCase{"SyslogProtocol23Format", "RSYSLOG_SyslogProtocol23Format"}),
                         [](const ::testing::TestParamInfo<RelayCase>& relay) { return relay.param.name; });

}  // namespace
}  // namespace pulsegram
