#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/options.h"
#include "syslog/message/date_time.h"
#include "syslog/message/rfc3339.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

// How a replayed line writes its time stamp, so that another time goes in its place alike:
// RFC 3164's "Mmm dd hh:mm:ss", with a year after the day and a fraction when it had them, or
// RFC 3339's, with its digits of fraction and its offset.
struct StampLayout {
    bool rfc3339 = false;
    bool year = false;
    int fractionDigits = 0;
    // RFC 3339's; RFC 3164's has none.
    Rfc3339Offset offset = Rfc3339Offset::None;
};

// Appends a moment (microseconds since 1970 UTC) in the layout: as local time, with the local
// offset where the layout has a numeric one, or as UTC where it has "Z". RFC 3164's day is padded
// with a space, as its 4.1.2 writes it.
void AppendStamp(std::string& out, const StampLayout& layout, std::int64_t microsecondsSince1970);

// What one line of a replayed log is, read once by the library's parser; the positions are of
// the line's bytes.
struct ReplayedLine {
    enum class Kind {
        // Not syslog: it gets the plan's header, as an input line does.
        Text,
        // A message with its PRI, RFC 5424 or RFC 3164 (its header, or none after the PRI): it
        // goes as it is.
        Syslog,
        // A daemon's file line, a time stamp and a host name without a PRI: it gets the plan's PRI.
        SyslogWithoutPri,
    };

    Kind kind = Kind::Text;
    // The time stamp as written, stampLength bytes at stampAt (0 for none), its layout and its
    // date and time.
    std::size_t stampAt = 0;
    std::size_t stampLength = 0;
    StampLayout layout;
    PreciseDateTime written;
    // Where MSG starts, after RFC 3164's TAG and its space or RFC 5424's structured data and BOM.
    std::size_t msgAt = 0;
    // When the line was captured, in microseconds since 1970 UTC, when it has a stamp and the run
    // needs to know (the log's gaps pace it, or its stamps are shifted).
    std::optional<std::int64_t> captured;
    // The time its stamp says instead, with --replay-time shift.
    std::optional<std::int64_t> shiftedTo;
};

ReplayedLine ReadReplayedLine(std::string_view line);

// One connection's replay of a captured log: reads its lines, round after round of --count, with
// the time each was captured, and writes the packet of each syslog line. RFC 3164's stamps name no
// year: the first is of the year the run started in, and a month earlier than the one before
// (December, then January) is of the next year.
class LogReplay {
public:
    // capturedTimes: the run needs to know when each line was captured, to pace it.
    LogReplay(ReplayTime time, bool capturedTimes, TIdSyslogPRI pri);

    // The line that comes next, of the log's round (from 0). The first line read is the run's start.
    ReplayedLine Read(std::string_view line, std::uint64_t round);
    // The packet of a syslog line that Read read: the PRI first when it has none, its stamp as
    // --replay-time says, and mark (the text before MSG, or nothing) at the start of its MSG.
    void Build(std::string_view line, const ReplayedLine& read, std::string_view mark, std::string& packet) const;

private:
    std::int64_t Captured(const ReplayedLine& read);
    void BeginRound(std::uint64_t round);

    ReplayTime time_;
    bool capturedTimes_;
    std::string pri_;
    // Microseconds since 1970 UTC when the run started, and the local year then.
    std::optional<std::int64_t> start_;
    int startYear_ = 0;
    std::uint64_t round_ = 0;
    // The year of RFC 3164's stamps that name none, moved on when their month goes back.
    int yearlessYear_ = 0;
    std::optional<int> yearlessMonth_;
    // Of the first round: the earliest and the latest time captured, which tell how long a round is.
    std::optional<std::int64_t> earliest_;
    std::int64_t latest_ = 0;
    // With shift: how far every stamp moves, and how much further each round moves; whole seconds.
    std::optional<std::int64_t> shift_;
    std::int64_t roundLength_ = 0;
};

}  // namespace pulsegram
