/*
 * Writes and reads the marks that carry a message's number, run, stream and sending time, with a
 * step's offer if there is one. One layout leads the text with the number before the tag; the
 * embedded one holds everything after the tag and can stand further on in a text. Both readers
 * share helpers that return how many bytes they took, 0 for no match, and add these counts up to
 * find the next part.
 */
#include "syslog/message/sequence_mark.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace pulsegram {
namespace {

constexpr std::string_view kMarkTag = "pg:";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// A decimal number without a leading zero, up to the next byte of text that is not a digit;
// how many bytes it took, 0 for none.
template <typename Number>
std::size_t ReadDecimal(std::string_view text, Number& value) {
    // The number 0 is refused along with leading zeros, so every number in a mark that is read
    // back is nonzero. One too large for its type also counts as no number.
    if (text.empty() || text[0] == '0') return 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return 0;
    return static_cast<std::size_t>(end - text.data());
}

template <typename Number>
void AppendDecimal(std::string& out, Number value) {
    // Enough for any 64-bit number, which takes at most 20 characters with its sign.
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

std::string NewRunId() {
    std::random_device random;
    std::uint32_t value = random();
    std::string run(kRunIdLength, '0');
    // Each digit takes the lowest four bits, so the value appears with its last hex digit first:
    // 0x1f begins "f1".
    for (char& digit : run) {
        digit = kHexDigits[value & 15];
        value >>= 4;
    }
    return run;
}

namespace {

// Returns the new end of the text, which is out itself when there is no offer, so callers need no
// case of their own. A rate of 50 and a count of 200 give "/50/200".
char* WriteOffer(char* out, char* end, const StepOffer* offer) {
    if (offer == nullptr) return out;
    *out++ = '/';
    out = std::to_chars(out, end, offer->rate).ptr;
    *out++ = '/';
    return std::to_chars(out, end, offer->count).ptr;
}

}  // namespace

void AppendSequenceMark(std::string& out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                        std::int64_t sentMicroseconds, const StepOffer* offer) {
    // Number 7, stream 2 and time 1500 give "7 pg:RUN:2:1500 ", where RUN is the run. The closing
    // space parts the mark from the text after it, as ReadSequenceMarkAfter requires.
    AppendDecimal(out, number);
    out += ' ';
    out += kMarkTag;
    out += run;
    out += ':';
    AppendDecimal(out, stream);
    out += ':';
    AppendDecimal(out, sentMicroseconds);
    char suffix[48];
    out.append(suffix, WriteOffer(suffix, suffix + sizeof suffix, offer));
    out += ' ';
}

char* WriteEmbeddedSequenceMark(char* out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                                std::int64_t sentMicroseconds, const StepOffer* offer) {
    // The caller must provide kLongestEmbeddedMark bytes at out. The end is fixed here, before out
    // moves on, and bounds each number written.
    char* const end = out + kLongestEmbeddedMark;
    out = std::copy(kMarkTag.begin(), kMarkTag.end(), out);
    // A longer run is cut to the length that ReadRunAndStream asks for.
    out = std::copy(run.begin(), run.begin() + std::min(run.size(), kRunIdLength), out);
    *out++ = ':';
    out = std::to_chars(out, end, stream).ptr;
    *out++ = ':';
    out = std::to_chars(out, end, number).ptr;
    *out++ = ':';
    out = std::to_chars(out, end, sentMicroseconds).ptr;
    return WriteOffer(out, end, offer);
}

void AppendEmbeddedSequenceMark(std::string& out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                                std::int64_t sentMicroseconds, const StepOffer* offer) {
    char mark[kLongestEmbeddedMark];
    out.append(mark, WriteEmbeddedSequenceMark(mark, number, run, stream, sentMicroseconds, offer));
}

namespace {

// The colon counts too, so a tag joined to something before it, as in "a:pg:", does not start a
// mark.
bool IsWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':';
}

// "RUN:STREAM:" at the start of text; how many bytes it took, 0 for none.
std::size_t ReadRunAndStream(std::string_view text) {
    // substr shortens a count that runs past the end but throws on a start beyond it, so the size
    // is tested before the byte after the run is looked at.
    const std::string_view run = text.substr(0, kRunIdLength);
    if (run.size() != kRunIdLength || run.find_first_not_of(kHexDigits) != std::string_view::npos ||
        text.substr(kRunIdLength, 1) != ":")
        return 0;
    std::uint32_t stream = 0;
    const std::size_t digits = ReadDecimal(text.substr(kRunIdLength + 1), stream);
    if (digits == 0 || stream > kMostMarkedStreams || text.substr(kRunIdLength + 1 + digits, 1) != ":") return 0;
    return kRunIdLength + 1 + digits + 1;
}

// "/RATE/COUNT" at the start of text, as a step's offer; how many bytes it took, 0 for none.
std::size_t ReadOffer(std::string_view text, std::optional<StepOffer>& offer) {
    // Read into a local first, so that offer stays unset when only the rate can be read. "/50/200"
    // takes 2 + 2 + 3 = 7 bytes.
    StepOffer read;
    if (text.substr(0, 1) != "/") return 0;
    const std::size_t rateDigits = ReadDecimal(text.substr(1), read.rate);
    if (rateDigits == 0 || text.substr(1 + rateDigits, 1) != "/") return 0;
    const std::size_t countDigits = ReadDecimal(text.substr(2 + rateDigits), read.count);
    if (countDigits == 0) return 0;
    offer = read;
    return 2 + rateDigits + countDigits;
}

std::optional<SequenceMark> ReadEmbeddedAt(std::string_view text, std::size_t at) {
    if (at > 0 && IsWordByte(text[at - 1])) return std::nullopt;
    const std::string_view rest = text.substr(at + kMarkTag.size());
    const std::size_t runAndStream = ReadRunAndStream(rest);
    if (runAndStream == 0) return std::nullopt;
    SequenceMark mark;
    // The closing colon is left out, which leaves "RUN:STREAM".
    mark.stream = rest.substr(0, runAndStream - 1);
    std::size_t position = runAndStream;
    const std::size_t numberDigits = ReadDecimal(rest.substr(position), mark.number);
    if (numberDigits == 0 || rest.substr(position + numberDigits, 1) != ":") return std::nullopt;
    position += numberDigits + 1;
    const std::size_t timeDigits = ReadDecimal(rest.substr(position), mark.sentMicroseconds);
    position += timeDigits;
    if (timeDigits == 0) return std::nullopt;
    // An offer is optional: 0 bytes leave position at the end of the time. A lone "/50" also takes
    // 0, so position stays on its '/' and the next check refuses the mark.
    position += ReadOffer(rest.substr(position), mark.offer);
    // A '/' left over is an offer cut short, which no sender wrote.
    if (position < rest.size() && (IsWordByte(rest[position]) || rest[position] == '/')) return std::nullopt;
    return mark;
}

}  // namespace

std::optional<SequenceMark> FindEmbeddedSequenceMark(std::string_view text) {
    // A tag that starts no valid mark is passed by one byte and the search goes on, so a chance
    // "pg:" does not hide a mark behind it.
    for (std::size_t at = text.find(kMarkTag); at != std::string_view::npos; at = text.find(kMarkTag, at + 1))
        if (std::optional<SequenceMark> mark = ReadEmbeddedAt(text, at)) return mark;
    return std::nullopt;
}

std::optional<SequenceMark> ReadSequenceMark(std::string_view text) {
    // For blank text the search gives npos, which min turns into the whole length, leaving an
    // empty text that ReadDecimal refuses.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    std::uint64_t number = 0;
    const std::size_t digits = ReadDecimal(text, number);
    if (digits == 0 || text.substr(digits, 1) != " ") return std::nullopt;
    return ReadSequenceMarkAfter(number, text.substr(digits + 1));
}

// Also serves a caller that has already read the number, which goes into the mark unchecked.
std::optional<SequenceMark> ReadSequenceMarkAfter(std::uint64_t number, std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.substr(0, kMarkTag.size()) != kMarkTag) return std::nullopt;
    const std::string_view rest = text.substr(kMarkTag.size());
    const std::size_t runAndStream = ReadRunAndStream(rest);
    if (runAndStream == 0) return std::nullopt;
    SequenceMark mark;
    mark.number = number;
    mark.stream = rest.substr(0, runAndStream - 1);
    const std::size_t timeDigits = ReadDecimal(rest.substr(runAndStream), mark.sentMicroseconds);
    if (timeDigits == 0) return std::nullopt;
    const std::size_t end = runAndStream + timeDigits + ReadOffer(rest.substr(runAndStream + timeDigits), mark.offer);
    // Stricter than the embedded form, which may be followed by punctuation: here only a space or
    // the end will do, so an offer cut short is refused by its leftover '/'.
    if (end < rest.size() && rest[end] != ' ') return std::nullopt;
    return mark;
}

}  // namespace pulsegram
