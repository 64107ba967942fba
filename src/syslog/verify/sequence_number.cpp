#include "syslog/verify/sequence_number.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "syslog/message/rfc5424_message.h"
#include "syslog/message/sequence_mark.h"

namespace pulsegram {
namespace {

constexpr std::uint64_t kMetaSequenceIdMax = 2147483647;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts a number only in its shortest form and only when it fills the whole text: "0" and "42"
// pass, while "", "007" and "42a" do not. Zero passes, so a caller that counts from 1 has to
// refuse it itself.
std::optional<std::uint64_t> Decimal(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports a value past 64 bits, however many digits, as out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Exactly digits decimal digits, leading zeros and all, as loggen and tcpflood pad them.
std::optional<std::uint64_t> PaddedDecimal(std::string_view text, std::size_t digits) {
    // The size test comes first because begin() + digits would otherwise run past the end. What
    // follows the digits is left for the caller to check.
    if (text.size() < digits || !std::all_of(text.begin(), text.begin() + digits, IsDigit)) return std::nullopt;
    std::uint64_t value = 0;
    // The result needs no check: the characters are known to be digits, and the callers ask for at
    // most 10, which fit in 64 bits.
    std::from_chars(text.data(), text.data() + digits, value);
    return value;
}

std::optional<SequenceNumber> ReadMetaSequenceId(const SyslogRecord& record, bool& present) {
    for (const SdElement& element : record.structuredData) {
        if (element.id != "meta") continue;
        for (const SdParam& param : element.params) {
            if (param.name != "sequenceId") continue;
            present = true;
            const std::optional<std::uint64_t> number = Decimal(param.value);
            if (!number || *number == 0 || *number > kMetaSequenceIdMax) return std::nullopt;
            return SequenceNumber{*number, NumberMark::MetaSequenceId, {}, std::nullopt, std::nullopt};
        }
    }
    return std::nullopt;
}

// "seq: 0000000000, thread: 0000, runid: 1765771234, stamp: ..."; the thread and run are the
// stream when they follow.
std::optional<SequenceNumber> ReadLoggen(std::string_view text) {
    constexpr std::string_view kSeq = "seq: ";
    constexpr std::size_t kSeqDigits = 10;
    if (text.substr(0, kSeq.size()) != kSeq) return std::nullopt;
    const std::optional<std::uint64_t> seq = PaddedDecimal(text.substr(kSeq.size()), kSeqDigits);
    const std::size_t after = kSeq.size() + kSeqDigits;
    if (!seq || (after < text.size() && text[after] != ',')) return std::nullopt;
    SequenceNumber read{*seq + 1, NumberMark::Loggen, {}, std::nullopt, std::nullopt};
    const std::string_view rest = text.substr(std::min(after + 2, text.size()));
    if (rest.substr(0, 8) == "thread: ") {
        const std::size_t runEnd = rest.find(", runid: ");
        if (runEnd != std::string_view::npos) read.stream = rest.substr(0, rest.find(',', runEnd + 1));
    }
    return read;
}

// A tag without its colon is a tag to rsyslog but text to RFC 3164: tcpflood writes "tag", and
// rsyslog writes an RFC 5424 APP-NAME so when it forwards as RFC 3164. A mark is looked for
// after it too.
std::string_view AfterFirstWord(std::string_view text) {
    const std::size_t space = text.find(' ');
    return space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
}

// A relay that forwards RFC 5424's MSG as RFC 3164 keeps its BOM in the text, after the tag.
std::string_view AfterBom(std::string_view text) {
    return text.starts_with(kUtf8Bom) ? text.substr(kUtf8Bom.size()) : text;
}

// "msgnum:00000000:".
std::optional<SequenceNumber> ReadTcpflood(std::string_view text) {
    constexpr std::string_view kMsgnum = "msgnum:";
    constexpr std::size_t kDigits = 8;
    if (text.substr(0, kMsgnum.size()) != kMsgnum) return std::nullopt;
    const std::optional<std::uint64_t> number = PaddedDecimal(text.substr(kMsgnum.size()), kDigits);
    if (!number || text.substr(kMsgnum.size() + kDigits, 1) != ":") return std::nullopt;
    return SequenceNumber{*number + 1, NumberMark::Tcpflood, {}, std::nullopt, std::nullopt};
}

}  // namespace

std::optional<SequenceNumber> ReadSequenceNumber(const SyslogRecord& record, bool firstWord) {
    if (record.format == SyslogFormat::Raw) return std::nullopt;
    std::string_view text = record.msg;
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    std::optional<SequenceMark> mark = ReadSequenceMark(AfterBom(text));
    if (!mark) mark = ReadSequenceMark(AfterBom(AfterFirstWord(text)));
    if (const std::optional<std::uint64_t> tagNumber = Decimal(record.appName); !mark && tagNumber)
        mark = ReadSequenceMarkAfter(*tagNumber, text);
    // A template puts the mark where its format keeps it: a JSON value, a CEF extension.
    if (!mark) mark = FindEmbeddedSequenceMark(text);
    if (mark)
        return SequenceNumber{mark->number, NumberMark::Pulsegram, mark->stream, mark->sentMicroseconds, mark->offer};
    bool metaPresent = false;
    if (std::optional<SequenceNumber> meta = ReadMetaSequenceId(record, metaPresent)) return meta;
    if (metaPresent) return std::nullopt;
    if (std::optional<SequenceNumber> loggen = ReadLoggen(text)) return loggen;
    if (std::optional<SequenceNumber> tcpflood = ReadTcpflood(text)) return tcpflood;
    if (std::optional<SequenceNumber> tcpflood = ReadTcpflood(AfterFirstWord(text))) return tcpflood;
    if (!firstWord) return std::nullopt;
    const std::optional<std::uint64_t> number = Decimal(text.substr(0, text.find(' ')));
    if (!number) return std::nullopt;
    return SequenceNumber{*number, NumberMark::FirstWord, {}, std::nullopt, std::nullopt};
}

}  // namespace pulsegram
