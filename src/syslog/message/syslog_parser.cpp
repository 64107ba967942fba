#include "syslog/message/syslog_parser.h"

#include <algorithm>

#include "syslog/ascii.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc3339.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/structured_data_reader.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

// The longest tag and PID taken from an RFC 3164 message: those of RFC 5424's APP-NAME and
// PROCID, which they stand for.
constexpr std::size_t kTagMax = kRfc5424AppNameMax;
constexpr std::size_t kPidMax = kRfc5424ProcIdMax;
constexpr int kPriMax = 191;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a message from left to right; each read either takes what it asks for or leaves the
// position where it was.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return position_ == text_.size(); }
    std::string_view Rest() const { return text_.substr(position_); }
    void Skip(std::size_t count) { position_ += count; }

    bool Take(char c) {
        if (AtEnd() || text_[position_] != c) return false;
        ++position_;
        return true;
    }

    bool Take(std::string_view prefix) {
        if (Rest().substr(0, prefix.size()) != prefix) return false;
        position_ += prefix.size();
        return true;
    }

    // The bytes up to the next space or the end.
    std::string_view Word() {
        const std::string_view rest = Rest();
        const std::string_view word = rest.substr(0, std::min(rest.find(' '), rest.size()));
        position_ += word.size();
        return word;
    }

    // Up to maxDigits decimal digits, as value; how many there were.
    std::size_t Digits(std::size_t maxDigits, int& value) {
        std::size_t digits = 0;
        value = 0;
        for (; digits < maxDigits && !AtEnd() && IsDigit(text_[position_]); ++digits, ++position_)
            value = value * 10 + (text_[position_] - '0');
        return digits;
    }

    bool Number(std::size_t minDigits, std::size_t maxDigits, int& value) {
        Cursor ahead = *this;
        int read = 0;
        if (ahead.Digits(maxDigits, read) < minDigits) return false;
        *this = ahead;
        value = read;
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// "<PRI>": 0 to 191, without leading zeros.
bool ReadPri(Cursor& in, SyslogRecord& record) {
    int pri = 0;
    const std::string_view rest = in.Rest();
    if (!in.Take('<') || !in.Number(1, 3, pri) || !in.Take('>') || pri > kPriMax || (rest[1] == '0' && rest[2] != '>'))
        return false;
    record.facility = static_cast<TIdSyslogFacility>(pri / 8);
    record.severity = static_cast<TIdSyslogSeverity>(pri % 8);
    return true;
}

int FractionDigits(std::string_view stamp) {
    const std::size_t dot = stamp.find('.');
    if (dot == std::string_view::npos) return 0;
    std::size_t digits = 0;
    while (dot + 1 + digits < stamp.size() && IsDigit(stamp[dot + 1 + digits])) ++digits;
    return static_cast<int>(digits);
}

std::optional<SyslogTimeStamp> ReadRfc3339Stamp(std::string_view word) {
    const std::optional<PreciseDateTime> moment = ParseRfc3339(word);
    if (!moment) return std::nullopt;
    return SyslogTimeStamp{*moment, true, true, FractionDigits(word)};
}

// A header field of RFC 5424: "-" or 1 to maxLength printable US-ASCII characters, then a space.
bool ReadField(Cursor& in, std::size_t maxLength, std::string_view& field) {
    const std::string_view word = in.Word();
    if (word.empty() || word.size() > maxLength || !std::all_of(word.begin(), word.end(), IsPrintUsAscii) ||
        !in.Take(' '))
        return false;
    field = word == "-" ? std::string_view() : word;
    return true;
}

bool ReadStructuredData(Cursor& in, std::vector<SdElement>& elements) {
    if (in.Take('-')) return true;
    if (in.Rest().substr(0, 1) != "[") return false;
    try {
        const SdElementsRead read = ReadSdElements(in.Rest(), false);
        for (const SdElementText& text : read.elements) {
            SdElement& element = elements.emplace_back();
            element.id = text.id;
            for (const SdParamText& param : text.params)
                element.params.push_back(SdParam{param.name, UnescapeSdValue(param.value)});
        }
        in.Skip(read.length);
        return true;
    } catch (const EInvalidSyslogMessage&) {
        return false;
    }
}

bool ReadRfc5424(Cursor in, SyslogRecord& record) {
    if (!ReadPri(in, record) || !in.Take("1 ")) return false;
    const std::string_view stamp = in.Word();
    if (stamp != "-" && !(record.timeStamp = ReadRfc3339Stamp(stamp))) return false;
    if (record.timeStamp) record.timeStampText = stamp;
    if (!in.Take(' ') || !ReadField(in, kRfc5424HostnameMax, record.hostname) ||
        !ReadField(in, kRfc5424AppNameMax, record.appName) || !ReadField(in, kRfc5424ProcIdMax, record.procId) ||
        !ReadField(in, kRfc5424MsgIdMax, record.msgId))
        return false;
    if (!ReadStructuredData(in, record.structuredData)) return false;
    if (!in.AtEnd() && !in.Take(' ')) return false;
    // A BOM announces UTF-8; one before bytes that are not is no BOM but the first bytes of a
    // MSG of any bytes, which a sender may write.
    const std::string_view afterBom =
        in.Rest().substr(in.Rest().substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0);
    record.bom = afterBom.size() != in.Rest().size() && Utf8ValidPrefixLength(afterBom) == afterBom.size();
    record.msg = record.bom ? afterBom : in.Rest();
    record.format = SyslogFormat::Rfc5424;
    return true;
}

// "Mmm dd hh:mm:ss", "Mmm dd yyyy hh:mm:ss", either with a fraction; the day padded with a
// space as RFC 3164 has it, or with a zero, or not at all.
std::optional<SyslogTimeStamp> ReadRfc3164Stamp(Cursor& in) {
    SyslogTimeStamp stamp{{}, false, false, 0};
    PreciseDateTime& t = stamp.moment;
    t.year = 0;
    const auto month = std::find_if(std::begin(SyslogMonthNames), std::end(SyslogMonthNames),
                                    [&](const char* name) { return in.Rest().substr(0, 3) == name; });
    if (month == std::end(SyslogMonthNames)) return std::nullopt;
    in.Skip(3);
    t.month = static_cast<int>(month - std::begin(SyslogMonthNames)) + 1;
    if (!in.Take(' ')) return std::nullopt;
    if (!(in.Take(' ') ? in.Number(1, 1, t.day) : in.Number(1, 2, t.day)) || !in.Take(' ')) return std::nullopt;
    Cursor yearAhead = in;
    if (yearAhead.Number(4, 4, t.year) && yearAhead.Take(' ')) {
        in = yearAhead;
        stamp.hasYear = true;
    }
    if (!(in.Number(2, 2, t.hour) && in.Take(':') && in.Number(2, 2, t.minute) && in.Take(':') &&
          in.Number(2, 2, t.second)))
        return std::nullopt;
    if (in.Take('.')) {
        // A seventh digit would be finer than PreciseDateTime holds.
        const auto digits = static_cast<int>(in.Digits(7, t.microsecond));
        if (digits < 1 || digits > 6) return std::nullopt;
        for (int scale = digits; scale < 6; ++scale) t.microsecond *= 10;
        stamp.fractionDigits = digits;
    }
    if (t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return stamp;
}

// "TAG:" or "TAG[PID]:", in printable US-ASCII, the TAG without '[', ']' and ':'.
bool ReadTag(std::string_view word, SyslogRecord& record) {
    if (word.size() < 2 || word.back() != ':' || !std::all_of(word.begin(), word.end(), IsPrintUsAscii)) return false;
    word.remove_suffix(1);
    std::string_view pid;
    if (word.back() == ']') {
        const std::size_t open = word.find('[');
        if (open == std::string_view::npos) return false;
        pid = word.substr(open + 1, word.size() - open - 2);
        if (pid.empty() || pid.size() > kPidMax || pid.find_first_of("[]") != std::string_view::npos) return false;
        word = word.substr(0, open);
    }
    if (word.empty() || word.size() > kTagMax || word.find_first_of("[]:") != std::string_view::npos) return false;
    record.appName = word;
    record.procId = pid;
    return true;
}

// RFC 3339's date and time without the offset, as syslog-ng's loggen writes by default: local
// time of an unknown offset.
std::optional<SyslogTimeStamp> ReadLocalRfc3339Stamp(std::string_view word) {
    const std::size_t last = word.empty() ? 0 : word.size() - 1;
    if (word.size() < 19 || word[10] != 'T' || !IsDigit(word[last])) return std::nullopt;
    std::optional<SyslogTimeStamp> stamp = ReadRfc3339Stamp(std::string(word) + "Z");
    if (stamp) stamp->hasOffset = false;
    return stamp;
}

bool ReadStamp(Cursor& in, SyslogRecord& record) {
    Cursor stampAsRfc3339 = in;
    const std::string_view word = stampAsRfc3339.Word();
    if ((record.timeStamp = ReadRfc3339Stamp(word)) || (record.timeStamp = ReadLocalRfc3339Stamp(word))) {
        in = stampAsRfc3339;
        record.timeStampText = word;
        return true;
    }
    Cursor stampAsRfc3164 = in;
    if (!(record.timeStamp = ReadRfc3164Stamp(stampAsRfc3164))) return false;
    record.timeStampText = in.Rest().substr(0, in.Rest().size() - stampAsRfc3164.Rest().size());
    in = stampAsRfc3164;
    return true;
}

// The tag, if the text starts with one, and the text after it.
void ReadTagAndText(Cursor in, SyslogRecord& record) {
    Cursor next = in;
    if (ReadTag(next.Word(), record)) {
        in = next;
        in.Take(' ');
    }
    record.msg = in.Rest();
}

// After the PRI: the time stamp, the host name unless the first word is a tag, the tag and text.
bool ReadRfc3164Header(Cursor in, SyslogRecord& record) {
    if (!ReadStamp(in, record) || (!in.AtEnd() && !in.Take(' '))) return false;
    // A first word that is a tag means the sender left out the host name, as syslog(3) does.
    Cursor next = in;
    if (!ReadTag(next.Word(), record)) {
        const std::string_view host = in.Word();
        if ((host.empty() && !in.AtEnd()) || host.size() > kRfc5424HostnameMax ||
            !std::all_of(host.begin(), host.end(), IsPrintUsAscii))
            return false;
        record.hostname = host;
        in.Take(' ');
    }
    ReadTagAndText(in, record);
    return true;
}

// A valid PRI without a header after it is, as RFC 3164 4.3.3 has a relay read it, all
// content: no time stamp, no host name, the tag if the content starts with one (Python's
// SysLogHandler writes "<12>text" this way).
bool ReadRfc3164(Cursor in, SyslogRecord& record) {
    if (!ReadPri(in, record)) return false;
    record.format = SyslogFormat::Rfc3164;
    if (ReadRfc3164Header(in, record)) return true;
    record.timeStamp.reset();
    record.timeStampText = {};
    record.hostname = record.appName = record.procId = {};
    ReadTagAndText(in, record);
    return true;
}

}  // namespace

std::optional<std::int64_t> UtcMicroseconds(const SyslogTimeStamp& stamp) {
    if (!stamp.hasYear || !stamp.hasOffset) return std::nullopt;
    return EpochMicroseconds(stamp.moment);
}

SyslogRecord ParseSyslog(std::string_view text) {
    SyslogRecord record;
    if (ReadRfc5424(Cursor(text), record)) return record;
    record = SyslogRecord();
    if (ReadRfc3164(Cursor(text), record)) return record;
    record = SyslogRecord();
    record.msg = text;
    return record;
}

std::optional<SyslogRecord> ParseSyslogWithoutPri(std::string_view text) {
    SyslogRecord record;
    record.format = SyslogFormat::Rfc3164;
    if (!ReadRfc3164Header(Cursor(text), record)) return std::nullopt;
    return record;
}

}  // namespace pulsegram
