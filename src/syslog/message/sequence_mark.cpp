/*
 * Writes the mark that numbers a message and reads it back. AppendSequenceMark fixes the layout
 * and the readers accept what it writes: ReadSequenceMark takes the leading number, then hands the
 * rest to ReadSequenceMarkAfter, which checks everything from "pg:" on. A mark that was read holds
 * a view into the caller's text, so that text must outlive it.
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
    // This refuses the number 0 as well, so a mark written with a zero number, stream or time
    // cannot be read back.
    if (text.empty() || text[0] == '0') return 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value too large for Number is an error here, not a wrapped result: 4294967296 as a 32-bit
    // stream takes 0 bytes.
    if (error != std::errc()) return 0;
    return static_cast<std::size_t>(end - text.data());
}

template <typename Number>
void AppendDecimal(std::string& out, Number value) {
    // The longest 64-bit value has 20 characters, so to_chars cannot run out of room.
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

std::string NewRunId() {
    std::random_device random;
    std::uint32_t value = random();
    std::string run(kRunIdLength, '0');
    for (char& digit : run) {
        // Eight digits of 4 bits use up the 32 random bits, lowest first: 0x2c90a3f5 becomes
        // "5f3a09c2".
        digit = kHexDigits[value & 15];
        value >>= 4;
    }
    return run;
}

void AppendSequenceMark(std::string& out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                        std::int64_t sentMicroseconds) {
    AppendDecimal(out, number);
    out += ' ';
    out += kMarkTag;
    out += run;
    out += ':';
    AppendDecimal(out, stream);
    out += ':';
    AppendDecimal(out, sentMicroseconds);
    out += ' ';
}

std::optional<SequenceMark> ReadSequenceMark(std::string_view text) {
    // For empty or all-blank text the search gives npos, which min turns into removing everything.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    std::uint64_t number = 0;
    const std::size_t digits = ReadDecimal(text, number);
    if (digits == 0 || text.substr(digits, 1) != " ") return std::nullopt;
    return ReadSequenceMarkAfter(number, text.substr(digits + 1));
}

std::optional<SequenceMark> ReadSequenceMarkAfter(std::uint64_t number, std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.substr(0, kMarkTag.size()) != kMarkTag) return std::nullopt;
    std::size_t at = kMarkTag.size();
    const std::string_view run = text.substr(at, kRunIdLength);
    // The length is tested first because substr throws when it starts beyond the end of the text.
    if (run.size() != kRunIdLength || run.find_first_not_of(kHexDigits) != std::string_view::npos ||
        text.substr(at + kRunIdLength, 1) != ":")
        return std::nullopt;
    at += kRunIdLength + 1;
    std::uint32_t stream = 0;
    const std::size_t streamDigits = ReadDecimal(text.substr(at), stream);
    if (streamDigits == 0 || stream > kMostMarkedStreams || text.substr(at + streamDigits, 1) != ":")
        return std::nullopt;
    SequenceMark mark;
    mark.number = number;
    // In "pg:5f3a09c2:2:..." at is 12 and streamDigits 1, so 12 + 1 - 3 = 10 bytes give
    // "5f3a09c2:2".
    mark.stream = text.substr(kMarkTag.size(), at + streamDigits - kMarkTag.size());
    at += streamDigits + 1;
    const std::size_t timeDigits = ReadDecimal(text.substr(at), mark.sentMicroseconds);
    if (timeDigits == 0 || (at + timeDigits < text.size() && text[at + timeDigits] != ' ')) return std::nullopt;
    return mark;
}

}  // namespace pulsegram
