#include "send/log_replay.h"

#include <algorithm>
#include <chrono>

#include "syslog/digits.h"
#include "syslog/message/syslog_parser.h"

namespace pulsegram {
namespace {

constexpr std::int64_t kSecond = 1000000;

// Microseconds rounded down to whole seconds.
std::int64_t WholeSeconds(std::int64_t micro) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(std::chrono::microseconds(micro));
    return std::chrono::duration_cast<std::chrono::microseconds>(seconds).count();
}

StampLayout LayoutOf(std::string_view written, const SyslogTimeStamp& stamp) {
    StampLayout layout;
    layout.rfc3339 = written.front() >= '0' && written.front() <= '9';
    layout.year = stamp.hasYear;
    layout.fractionDigits = stamp.fractionDigits;
    if (stamp.hasOffset) layout.offset = written.back() == 'Z' ? Rfc3339Offset::Utc : Rfc3339Offset::Numeric;
    return layout;
}

}  // namespace

void AppendStamp(std::string& out, const StampLayout& layout, std::int64_t microsecondsSince1970) {
    const PreciseDateTime t = layout.offset == Rfc3339Offset::Utc ? PreciseUtcDateTimeAt(microsecondsSince1970)
                                                                  : PreciseLocalDateTimeAt(microsecondsSince1970);
    if (layout.rfc3339) return AppendRfc3339(out, t, layout.fractionDigits, layout.offset);
    const std::size_t start = out.size();
    AppendRfc3164Stamp(out, {t.year, t.month, t.day, t.hour, t.minute, t.second, 0});
    if (layout.year) {
        // Cisco's "Mmm dd yyyy hh:mm:ss".
        char year[5];
        PutDigits(year, t.year, 4);
        year[4] = ' ';
        out.insert(start + 7, year, sizeof year);
    }
    if (layout.fractionDigits == 0) return;
    char fraction[6];
    PutDigits(fraction, t.microsecond, 6);
    out += '.';
    out.append(fraction, static_cast<std::size_t>(layout.fractionDigits));
}

ReplayedLine ReadReplayedLine(std::string_view line) {
    ReplayedLine read;
    SyslogRecord record = ParseSyslog(line);
    if (record.format != SyslogFormat::Raw) {
        read.kind = ReplayedLine::Kind::Syslog;
    } else if (std::optional<SyslogRecord> withoutPri = ParseSyslogWithoutPri(line);
               withoutPri && !withoutPri->hostname.empty()) {
        read.kind = ReplayedLine::Kind::SyslogWithoutPri;
        record = *withoutPri;
    } else {
        return read;
    }
    read.msgAt = static_cast<std::size_t>(record.msg.data() - line.data());
    if (record.timeStamp) {
        read.stampAt = static_cast<std::size_t>(record.timeStampText.data() - line.data());
        read.stampLength = record.timeStampText.size();
        read.layout = LayoutOf(record.timeStampText, *record.timeStamp);
        read.written = record.timeStamp->moment;
    }
    return read;
}

LogReplay::LogReplay(ReplayTime time, bool capturedTimes, TIdSyslogPRI pri)
    : time_(time), capturedTimes_(capturedTimes || time == ReplayTime::Shift), pri_("<" + std::to_string(pri) + ">") {}

ReplayedLine LogReplay::Read(std::string_view line, std::uint64_t round) {
    if (!start_) {
        start_ = CurrentMicrosecondsSince1970();
        startYear_ = yearlessYear_ = PreciseLocalDateTimeAt(*start_).year;
    }
    if (round != round_) BeginRound(round);
    ReplayedLine read = ReadReplayedLine(line);
    if (read.stampLength == 0 || !capturedTimes_) return read;
    const std::int64_t captured = Captured(read);
    read.captured = captured;
    if (round == 0) {
        if (!earliest_) latest_ = captured;
        earliest_ = std::min(earliest_.value_or(captured), captured);
        latest_ = std::max(latest_, captured);
    }
    if (time_ == ReplayTime::Shift) {
        // By whole seconds, so that every stamp keeps its fraction, whatever its digits: the gaps
        // stay exact, and the first stamp says a time within the second before the start.
        if (!shift_) shift_ = WholeSeconds(*start_ - captured);
        read.shiftedTo = captured + *shift_ + static_cast<std::int64_t>(round) * roundLength_;
    }
    return read;
}

std::int64_t LogReplay::Captured(const ReplayedLine& read) {
    PreciseDateTime moment = read.written;
    if (read.layout.offset != Rfc3339Offset::None)
        return UtcMicroseconds(SyslogTimeStamp{moment, true, true, read.layout.fractionDigits}).value();
    if (!read.layout.year) {
        if (yearlessMonth_ && moment.month < *yearlessMonth_) ++yearlessYear_;
        yearlessMonth_ = moment.month;
        moment.year = yearlessYear_;
    }
    return MicrosecondsSince1970OfLocal(moment);
}

// A round is the same lines again: their stamps read to the same times, and with shift the round
// comes after the one before by the whole seconds its stamps span and one more, so that its
// earliest comes after the latest of the round before, and each stamp keeps its fraction.
void LogReplay::BeginRound(std::uint64_t round) {
    if (round_ == 0 && earliest_) roundLength_ = WholeSeconds(latest_ - *earliest_) + kSecond;
    round_ = round;
    yearlessYear_ = startYear_;
    yearlessMonth_.reset();
}

void LogReplay::Build(std::string_view line, const ReplayedLine& read, std::string_view mark,
                      std::string& packet) const {
    packet.clear();
    if (read.kind == ReplayedLine::Kind::SyslogWithoutPri) packet += pri_;
    std::size_t copied = 0;
    const bool restamped = read.stampLength > 0 && (time_ == ReplayTime::Now || read.shiftedTo);
    if (restamped) {
        packet.append(line.substr(0, read.stampAt));
        AppendStamp(packet, read.layout, time_ == ReplayTime::Now ? CurrentMicrosecondsSince1970() : *read.shiftedTo);
        copied = read.stampAt + read.stampLength;
    }
    packet.append(line.substr(copied, read.msgAt - copied));
    // A message that ends before its MSG needs the space that goes before one.
    if (!mark.empty() && read.msgAt == line.size() && !line.empty() && line.back() != ' ') packet += ' ';
    packet.append(mark);
    packet.append(line.substr(read.msgAt));
}

}  // namespace pulsegram
