// The parts of --replay, each without the binary: what a line of a captured log is, its stamp
// written anew, the times of its rounds, the schedule of its gaps, and a run's counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "command_line_plan.h"
#include "send/log_replay.h"
#include "send/message_source.h"
#include "send/pacer.h"
#include "send/packet_maker.h"
#include "send/report.h"
#include "send/send_run.h"
#include "syslog/id_exception.h"
#include "syslog/message/syslog_parser.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::Plan;
using Kind = ReplayedLine::Kind;
using Offset = Rfc3339Offset;

// The local time of the process is that of zone while it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* before = std::getenv("TZ")) before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> before_;
};

// A read line as one line of text, so that a table states all it expects.
std::string Describe(std::string_view line, const ReplayedLine& read) {
    static constexpr const char* kKinds[] = {"text", "syslog", "without-pri"};
    std::string out = kKinds[static_cast<int>(read.kind)];
    if (read.kind == Kind::Text) return out;
    if (read.stampLength > 0) {
        const StampLayout& layout = read.layout;
        static constexpr const char* kOffsets[] = {"numeric", "Z", "local"};
        out += " stamp=<" + std::string(line.substr(read.stampAt, read.stampLength)) + "> " +
               (layout.rfc3339 ? "rfc3339" : "rfc3164") + (layout.year ? "/year" : "") + "/" +
               std::to_string(layout.fractionDigits) + "/" + kOffsets[static_cast<int>(layout.offset)];
    }
    return out + " msg=<" + std::string(line.substr(read.msgAt)) + ">";
}

TEST(ReplayedLine, WhatEachLineIsAndWhereItsStampAndMsgAre) {
    const struct {
        std::string line;
        std::string read;
    } cases[] = {
        {"<34>Dec 15 02:41:00 vm sshd[42]: Accepted key",
         "syslog stamp=<Dec 15 02:41:00> rfc3164/0/local msg=<Accepted key>"},
        {"<187>Dec 14 2026 09:03:07.123 sw1 %LINK-3-UPDOWN: down",
         "syslog stamp=<Dec 14 2026 09:03:07.123> rfc3164/year/3/local msg=<down>"},
        {"<13>Dec 04 09:03:07 app[42]: x", "syslog stamp=<Dec 04 09:03:07> rfc3164/0/local msg=<x>"},
        {"<13>1 2026-12-15T02:41:03.123456Z router app 77 ID1 [x@1 a=\"b\"] \xEF\xBB\xBFwith a BOM",
         "syslog stamp=<2026-12-15T02:41:03.123456Z> rfc3339/year/6/Z msg=<with a BOM>"},
        {"<13>1 2026-12-15T02:41:04+01:00 host app - - -",
         "syslog stamp=<2026-12-15T02:41:04+01:00> rfc3339/year/0/numeric msg=<>"},
        {"<13>1 - host app - - - x", "syslog msg=<x>"},
        {"<38>2026-12-14T09:03:07.250 h x", "syslog stamp=<2026-12-14T09:03:07.250> rfc3339/year/3/local msg=<x>"},
        // A PRI without a header: RFC 3164's content, as it was sent.
        {"<12>backup: disk full", "syslog msg=<disk full>"},
        {"Dec  5 02:41:00 vm sshd[42]: x", "without-pri stamp=<Dec  5 02:41:00> rfc3164/0/local msg=<x>"},
        {"2026-12-15T02:41:02.250+00:00 vm kernel: link up",
         "without-pri stamp=<2026-12-15T02:41:02.250+00:00> rfc3339/year/3/numeric msg=<link up>"},
        {"2026-12-15T02:41:02 vm x", "without-pri stamp=<2026-12-15T02:41:02> rfc3339/year/0/local msg=<x>"},
        // A stamp without a host name is no daemon's line.
        {"Dec 15 02:41:00 sshd[42]: x", "text"},
        {"just some text", "text"},
        {"", "text"},
        {"<192>Dec 15 02:41:00 vm x", "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.line, ReadReplayedLine(c.line)), c.read) << c.line;
}

// Each stamp written in the layout it replaces: local time with the zone's offset, half hours and
// summer time included, or UTC for "Z"; RFC 3164's day padded with a space.
TEST(AppendStamp, InTheLayoutOfTheStampItReplaces) {
    const struct {
        const char* zone;
        std::int64_t microseconds;
        StampLayout layout;
        std::string written;
    } cases[] = {
        // 2026-12-05T12:34:56.789012Z
        {"America/St_Johns", 1796474096789012, {false, false, 0, Offset::None}, "Dec  5 09:04:56"},
        {"America/St_Johns", 1796474096789012, {false, true, 3, Offset::None}, "Dec  5 2026 09:04:56.789"},
        {"America/St_Johns", 1796474096789012, {true, true, 0, Offset::None}, "2026-12-05T09:04:56"},
        {"America/St_Johns", 1796474096789012, {true, true, 6, Offset::Numeric}, "2026-12-05T09:04:56.789012-03:30"},
        {"America/St_Johns", 1796474096789012, {true, true, 2, Offset::Utc}, "2026-12-05T12:34:56.78Z"},
        // 2026-07-01T00:10:00Z, the evening before in summer time.
        {"America/St_Johns", 1782864600000000, {false, false, 0, Offset::None}, "Jun 30 21:40:00"},
        {"America/St_Johns", 1782864600000000, {true, true, 1, Offset::Numeric}, "2026-06-30T21:40:00.0-02:30"},
        // 2026-12-31T20:00:00.5Z, the next year east of UTC.
        {"Asia/Kolkata", 1798747200500000, {false, true, 0, Offset::None}, "Jan  1 2027 01:30:00"},
        {"Asia/Kolkata", 1798747200500000, {true, true, 1, Offset::Numeric}, "2027-01-01T01:30:00.5+05:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const ScopedTimeZone zone(c.zone);
        std::string out = "before ";
        AppendStamp(out, c.layout, c.microseconds);
        EXPECT_EQ(out, "before " + c.written);
    }
}

// The packet of a syslog line: its own bytes, the plan's PRI before one that has none, the mark at
// the start of its MSG (after a space where the line ends before one).
TEST(LogReplay, SyslogLinesKeepTheirBytesAndTakeTheMarkAtTheirMsg) {
    const struct {
        std::string line;
        std::string packet;
    } cases[] = {
        {"<34>Dec 15 02:41:00 vm sshd[42]: Accepted key", "<34>Dec 15 02:41:00 vm sshd[42]: MARK Accepted key"},
        {"Dec  5 02:41:00 vm sshd[42]: x", "<165>Dec  5 02:41:00 vm sshd[42]: MARK x"},
        {"2026-12-15T02:41:02.250+00:00 vm link up", "<165>2026-12-15T02:41:02.250+00:00 vm MARK link up"},
        {"<13>1 2026-12-15T02:41:03Z router app 77 ID1 [x@1 a=\"b\"] \xEF\xBB\xBFwith a BOM",
         "<13>1 2026-12-15T02:41:03Z router app 77 ID1 [x@1 a=\"b\"] \xEF\xBB\xBFMARK with a BOM"},
        {"<13>1 2026-12-15T02:41:04+01:00 host app - - -", "<13>1 2026-12-15T02:41:04+01:00 host app - - - MARK "},
        {"<13>Dec 14 09:03:07 ws01 app:", "<13>Dec 14 09:03:07 ws01 app: MARK "},
        {"<12>disk full", "<12>MARK disk full"},
    };
    LogReplay replay(ReplayTime::Keep, false, 165);
    for (const auto& c : cases) {
        const ReplayedLine read = replay.Read(c.line, 0);
        std::string packet = "old bytes";
        replay.Build(c.line, read, "MARK ", packet);
        EXPECT_EQ(packet, c.packet);
        replay.Build(c.line, read, "", packet);
        EXPECT_EQ(packet, (read.kind == Kind::SyslogWithoutPri ? "<165>" : "") + c.line);
    }
}

// A stamp of a round's lines as --replay-time shift writes it: the first says a time within the
// second before the start, every gap stays, and the next round comes after this one's last.
TEST(LogReplay, ShiftKeepsTheGapsAndEachRoundMovesOn) {
    const ScopedTimeZone zone("UTC");
    const std::string year = std::to_string(PreciseUtcDateTimeAt(CurrentMicrosecondsSince1970()).year);
    // RFC 3164's December, then January, is the turn of a year.
    const std::vector<std::string> lines = {
        "<13>Dec 31 23:59:58 h a: x", "no stamp", "<13>Jan  1 00:00:01 h a: y",
        "<13>1 " + std::to_string(std::stoi(year) + 1) + "-01-01T00:00:02.5Z h - - - - z",
        year + "-12-31T23:59:57Z h a: a second before the first"};
    LogReplay replay(ReplayTime::Shift, false, 13);
    const std::int64_t before = CurrentMicrosecondsSince1970();
    std::vector<ReplayedLine> first;
    for (const std::string& line : lines) first.push_back(replay.Read(line, 0));
    ASSERT_TRUE(first[0].captured && first[0].shiftedTo);
    EXPECT_FALSE(first[1].captured || first[1].shiftedTo);
    EXPECT_GT(*first[0].shiftedTo, before - 1000000);
    EXPECT_LE(*first[0].shiftedTo, CurrentMicrosecondsSince1970());
    const std::int64_t captured[] = {*first[0].captured, *first[2].captured, *first[3].captured, *first[4].captured};
    EXPECT_EQ(captured[1] - captured[0], 3000000);
    EXPECT_EQ(captured[2] - captured[0], 4500000);
    EXPECT_EQ(captured[3] - captured[0], -1000000);
    for (const std::size_t i : {2, 3, 4})
        EXPECT_EQ(*first[i].shiftedTo - *first[0].shiftedTo, *first[i].captured - *first[0].captured) << lines[i];
    // The stamps spanned 5.5 s: the next round comes 6 s later, its times read as in the first.
    for (std::uint64_t round = 1; round <= 2; ++round) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ReplayedLine again = replay.Read(lines[i], round);
            EXPECT_EQ(again.captured, first[i].captured) << lines[i];
            if (!first[i].shiftedTo) continue;
            EXPECT_EQ(*again.shiftedTo, *first[i].shiftedTo + static_cast<std::int64_t>(round) * 6000000) << lines[i];
        }
    }
    // Written in its own layout, which keeps its fraction.
    std::string packet;
    replay.Build(lines[3], first[3], "", packet);
    std::string stamp;
    AppendStamp(stamp, first[3].layout, *first[3].shiftedTo);
    EXPECT_EQ(packet, "<13>1 " + stamp + " h - - - - z");
    EXPECT_EQ(stamp.substr(19), ".5Z");

    // A round that starts in an earlier month than the round before ended in is of the same year.
    LogReplay months(ReplayTime::Keep, true, 13);
    const std::string january = "<13>Jan  5 10:00:00 h a: x";
    const std::optional<std::int64_t> firstJanuary = months.Read(january, 0).captured;
    ASSERT_TRUE(firstJanuary);
    EXPECT_EQ(*months.Read("<13>Feb  3 10:00:00 h a: y", 0).captured - *firstJanuary, 29 * 86400 * 1000000ll);
    EXPECT_EQ(months.Read(january, 1).captured, firstJanuary);
}

// --replay-time now: each stamp says when its packet was made, in its own layout.
TEST(LogReplay, NowStampsEachLineWithItsSendTime) {
    const std::string line = "<13>1 2026-12-15T02:41:03.123456Z router app - - - x";
    LogReplay replay(ReplayTime::Now, false, 13);
    const ReplayedLine read = replay.Read(line, 0);
    EXPECT_FALSE(read.captured) << "keeping no captured time that nothing needs";
    std::string packet;
    const std::int64_t before = CurrentMicrosecondsSince1970();
    replay.Build(line, read, "", packet);
    const std::int64_t after = CurrentMicrosecondsSince1970();
    const SyslogRecord record = ParseSyslog(packet);
    ASSERT_EQ(record.format, SyslogFormat::Rfc5424) << packet;
    EXPECT_EQ(record.timeStampText.size(), 27u) << packet;
    EXPECT_EQ(record.timeStampText.back(), 'Z') << packet;
    const std::int64_t stamped = UtcMicroseconds(*record.timeStamp).value();
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    EXPECT_EQ(packet.substr(6 + 27), " router app - - - x");
}

// The log's gaps divided by the speed, each due time reckoned from the round's first stamped line;
// a line without a stamp, or with an earlier one, is due with the line before, and a line read
// late moves the rest of the schedule on.
TEST(ReplayPacer, TheLogsGapsDividedByTheSpeed) {
    using Clock = ReplayPacer::Clock;
    const auto start = Clock::time_point(10s);
    constexpr std::int64_t base = 1797235387000000;
    constexpr std::int64_t second = 1000000;
    const struct {
        std::optional<std::int64_t> captured;
        std::uint64_t round;
        std::chrono::milliseconds readAt;
        std::chrono::milliseconds due;
    } lines[] = {
        {std::nullopt, 0, 0ms, 0ms},
        {base, 0, 0ms, 0ms},
        {base + 2 * second, 0, 1ms, 200ms},
        {std::nullopt, 0, 200ms, 200ms},
        {base + 1 * second, 0, 200ms, 200ms},
        {base + 5 * second, 0, 201ms, 500ms},
        // The next round starts right after the last line of the one before.
        {base, 1, 500ms, 500ms},
        {base + 2 * second, 1, 500ms, 700ms},
        // 30 ms late: the line goes now, and the schedule from it on.
        {base + 3 * second, 1, 830ms, 830ms},
        {base + 4 * second, 1, 830ms, 930ms},
    };
    ReplayPacer pacer(10, start);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pacer.DueTime(lines[i].captured, lines[i].round, start + lines[i].readAt), start + lines[i].due);
        EXPECT_EQ(pacer.Held(), i < 8);
    }
    // A gap beyond any clock is due never: only --duration or Ctrl-C ends the wait.
    ReplayPacer slow(1e-300, start);
    EXPECT_EQ(slow.DueTime(base, 0, start), start);
    EXPECT_EQ(slow.DueTime(base + second, 0, start), Clock::time_point::max());
}

// A transport that takes the first message and then nothing more.
class TakesOneTransport : public Transport {
public:
    bool Active() const override { return true; }
    void SetActive(bool) override {}
    BatchOutcome SendBatch(std::span<const std::string_view> messages) override {
        const std::size_t completed = taken_ ? 0 : std::min<std::size_t>(1, messages.size());
        taken_ = true;
        return {completed, SendFault::NotWritten, std::make_exception_ptr(EIdException("gone")), 0};
    }

private:
    bool taken_ = false;
};

// A run that gives up counts as failed the line that was waiting for its time as well as those made
// before it: every line read is sent or failed.
TEST(RunSend, AReplayThatGivesUpCountsTheLineWaitingForItsTime) {
    char path[] = "/tmp/pulsegram-replay-XXXXXX";
    const int file = mkstemp(path);
    const std::string log =
        "<13>Dec 15 02:41:00 vm a: one\n<13>Dec 15 02:41:00 vm a: two\n<13>Dec 15 03:41:00 vm a: an hour later\n";
    ASSERT_EQ(write(file, log.data(), log.size()), static_cast<ssize_t>(log.size()));
    ASSERT_EQ(lseek(file, 0, SEEK_SET), 0);
    LineReader reader(file, 1 << 20);
    MessageSource source(reader, 1);
    PacketMaker maker(Plan({"--replay", path, "--replay-speed", "1"}));
    TakesOneTransport transport;
    struct : RunObserver {
        void Failed(const std::string&) override {}
        void Progress(const RunSummary&, std::optional<std::uint64_t>) override {}
    } observer;
    RunSettings settings;
    settings.replaySpeed = 1;
    settings.giveUp = 100ms;
    const auto started = std::chrono::steady_clock::now();
    const RunResult result = RunSend(source, maker, transport, settings, observer);
    close(file);
    unlink(path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the hour was waited";
    EXPECT_EQ(result.summary.sent, 1u);
    EXPECT_EQ(result.summary.failed, 2u);
    EXPECT_EQ(result.summary.rateHeld, false);
}

// A replay at a speed tells the speed and whether its schedule was held, in the summary line, its
// own line when it was not, and the JSON summary, whose other fields stay as they are.
TEST(Report, AReplayTellsItsSpeedAndWhetherItsScheduleWasHeld) {
    RunSummary replay;
    replay.sent = 10;
    replay.seconds = 1;
    replay.replaySpeed = 0.5;
    replay.rateHeld = true;
    EXPECT_EQ(SummaryText(replay), "sent 10  failed 0  1.00 s  10/s at 0.5x the log's pace, held  0 bytes  0.00 MB/s");
    RunSummary combined;
    combined += replay;
    replay.rateHeld = false;
    combined += replay;
    EXPECT_EQ(JsonSummary(combined),
              "{\"sent\":20,\"failed\":0,\"unconfirmed\":0,\"seconds\":1.000000,\"messages_per_second\":20.0,"
              "\"bytes\":0,\"bytes_per_second\":0.0,\"asked_rate\":null,\"rate_held\":false,\"seed\":null,\"replay_"
              "speed\":0.5}");
    EXPECT_EQ(RateNotHeldText(combined),
              "The log's pace at 0.5x was not held: the replay fell behind and went on from where it was.");
}

TEST(CommandLine, ReplayTakesTheFileAsInputLinesWithHowTheirStampsGo) {
    const SendPlan kept = Plan({"--replay", "/dev/null"});
    EXPECT_EQ(kept.input, "/dev/null");
    EXPECT_FALSE(kept.text);
    ASSERT_TRUE(kept.replay);
    EXPECT_EQ(kept.replay->time, ReplayTime::Keep);
    EXPECT_EQ(kept.replay->speed, 0);
    const SendPlan shifted = Plan({"--replay", "-", "--replay-time", "Shift", "--replay-speed", "2.5"});
    EXPECT_EQ(shifted.input, "-");
    EXPECT_EQ(shifted.replay->time, ReplayTime::Shift);
    EXPECT_EQ(shifted.replay->speed, 2.5);
    EXPECT_EQ(Plan({"--replay", "/dev/null", "--replay-time", "now"}).replay->time, ReplayTime::Now);
    EXPECT_FALSE(Plan({"--input", "/dev/null"}).replay);
}

}  // namespace
}  // namespace pulsegram
