/*
 * Formats each message as a text or JSON line and sends the lines to a descriptor in blocks. Write
 * appends to gathered_ and hands it to WriteGathered once a block is full; Flush sends the rest,
 * and must be called before the object goes, since no destructor does it. A failed write is
 * recorded in failure_, which silences later Writes and makes Flush throw. The descriptor is
 * borrowed: nothing here closes it.
 */
#include "receive/message_lines.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_line/names.h"
#include "command_line/printable.h"
#include "receive/counting.h"
#include "receive/json.h"
#include "syslog/message/rfc3339.h"
#include "syslog/message/syslog_message.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

// Lines leave in writes of about this size while messages pour in.
constexpr std::size_t kBlockBytes = 1 << 20;

template <std::size_t size>
std::string_view ShortNameOf(const std::array<ShortName, size>& names, unsigned code) {
    // A code that is not in the table gives an empty name, which the JSON line then shows as "".
    for (const ShortName& entry : names)
        if (entry.code == code) return entry.name;
    return {};
}

const char* FormatName(SyslogFormat format) {
    switch (format) {
        case SyslogFormat::Rfc5424: return "rfc5424";
        case SyslogFormat::Rfc3164: return "rfc3164";
        case SyslogFormat::Raw: break;
    }
    return "raw";
}

// RFC 3339 where the stamp has its year and offset; else as RFC 3164 writes it, "Mmm dd hh:mm:ss",
// with the fraction it came with, since the year or the zone it lacks cannot be made up.
void AppendTimeStamp(std::string& out, const SyslogTimeStamp& stamp) {
    const PreciseDateTime& moment = stamp.moment;
    // Both flags are needed, since an RFC 3339 stamp must state a year and an offset.
    if (stamp.hasYear && stamp.hasOffset) {
        AppendRfc3339(out, moment);
        return;
    }
    AppendRfc3164Stamp(out, {moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second, 0});
    if (stamp.fractionDigits > 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%06d", moment.microsecond);
        // Six digits are printed, then cut to as many as the stamp came with: 123456 microseconds
        // with 3 digits gives ".123". The cap of 6 keeps the length within what was printed when a
        // stamp had finer digits.
        out.append(fraction, static_cast<std::size_t>(1 + std::min(stamp.fractionDigits, 6)));
    }
}

void AppendBase64(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    // Base64 takes 4 characters for each group of 3 bytes, a last partial group included, and
    // EVP_EncodeBlock also writes a closing NUL. For 4 bytes that is 4 * 2 + 1 = 9; the second
    // resize drops the NUL and leaves 8.
    out.resize(start + 4 * ((bytes.size() + 2) / 3) + 1);
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(start + static_cast<std::size_t>(written));
}

}  // namespace

MessageLines::MessageLines(LineFormat format, int descriptor, std::string where)
    : format_(format), descriptor_(descriptor), where_(std::move(where)) {
    gathered_.reserve(kBlockBytes);
}

void MessageLines::Write(std::string_view message, const SyslogRecord& record, std::optional<std::uint64_t> number,
                         const Arrival& arrival) {
    // Once a write has failed nothing more is gathered, so memory does not grow until the next
    // Flush reports it.
    if (!failure_.empty()) return;
    if (format_ == LineFormat::Text)
        AppendEscapedBytes(gathered_, message);
    else
        AppendJson(message, record, number, arrival);
    gathered_ += '\n';
    // Checked after the whole line is in, so the buffer may pass the block size by part of a line.
    if (gathered_.size() >= kBlockBytes) WriteGathered();
}

void MessageLines::Flush() {
    WriteGathered();
    // Nothing resets failure_, so each later Flush throws again.
    if (!failure_.empty()) throw ELinesUnwritten(failure_);
}

void MessageLines::WriteGathered() {
    std::string_view rest = gathered_;
    while (!rest.empty() && failure_.empty()) {
        // write may take only a part, as on a pipe; the loop goes on with the remainder. EINTR is
        // tried again, while any other error, EAGAIN included, counts as a failure.
        const ssize_t written = write(descriptor_, rest.data(), rest.size());
        if (written >= 0)
            rest.remove_prefix(static_cast<std::size_t>(written));
        else if (errno != EINTR)
            failure_ = "Cannot write the message lines to " + where_ + ": " + std::strerror(errno) + ".";
    }
    // Cleared after a failure too: the unsent rest is given up, and a line may have gone out in
    // part.
    gathered_.clear();
}

void MessageLines::AppendJson(std::string_view message, const SyslogRecord& record, std::optional<std::uint64_t> number,
                              const Arrival& arrival) {
    std::string& line = gathered_;
    line += "{\"format\":\"";
    line += FormatName(record.format);
    line += '"';
    // A raw message has no parsed header, so its object goes straight from the format to msg, and
    // a reader must not expect the header's keys.
    if (record.format != SyslogFormat::Raw) {
        const auto facility = static_cast<unsigned>(record.facility);
        const auto severity = static_cast<unsigned>(record.severity);
        line += ",\"facility\":" + std::to_string(facility) + ",\"facility_name\":";
        AppendJsonString(line, ShortNameOf(kFacilityShortNames, facility));
        line += ",\"severity\":" + std::to_string(severity) + ",\"severity_name\":";
        AppendJsonString(line, ShortNameOf(kSeverityShortNames, severity));
        // Left out when the message had no time stamp, whereas empty text fields are still written
        // as "".
        if (record.timeStamp) {
            line += ",\"timestamp\":\"";
            AppendTimeStamp(line, *record.timeStamp);
            line += '"';
        }
        line += ",\"host\":";
        AppendJsonString(line, record.hostname);
        line += ",\"app_name\":";
        AppendJsonString(line, record.appName);
        line += ",\"procid\":";
        AppendJsonString(line, record.procId);
        line += ",\"msgid\":";
        AppendJsonString(line, record.msgId);
        line += ",\"sd\":{";
        for (std::size_t i = 0; i < record.structuredData.size(); ++i) {
            if (i > 0) line += ',';
            AppendJsonString(line, record.structuredData[i].id);
            line += ":{";
            for (std::size_t j = 0; j < record.structuredData[i].params.size(); ++j) {
                if (j > 0) line += ',';
                AppendJsonString(line, record.structuredData[i].params[j].name);
                line += ':';
                AppendJsonString(line, record.structuredData[i].params[j].value);
            }
            line += '}';
        }
        line += '}';
    }
    line += ",\"msg\":";
    AppendJsonString(line, record.msg);
    // The key is absent, not null or 0, when no number was read, because 0 can be a real number.
    if (number) line += ",\"sequence\":" + std::to_string(*number);
    line += ",\"peer\":";
    AppendJsonString(line, arrival.peer);
    line += ",\"transport\":\"";
    line += TransportName(arrival.transport);
    line += '"';
    line += ",\"arrival\":\"";
    // The clock is read while the line is made, so this is the time of formatting, slightly after
    // the bytes were read.
    AppendRfc3339(line, CurrentPreciseLocalDateTime());
    line += '"';
    // The fields show a byte that is no UTF-8 as U+FFFD, as they show that character itself.
    if (Utf8ValidPrefixLength(message) != message.size()) {
        // Given only when the fields cannot be trusted to hold the exact bytes, so ordinary lines
        // stay short; it covers the whole message, header included.
        line += ",\"raw_base64\":\"";
        AppendBase64(line, message);
        line += '"';
    }
    line += '}';
}

}  // namespace pulsegram
