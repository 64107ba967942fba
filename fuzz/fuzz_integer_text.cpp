// IntegerFromText against a second reading of the integer-text rule: the text is first
// matched against the accepted forms, then its digits are handed to strtoull.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "logic/integer_text.h"

namespace {

// An empty text passes, so callers that need at least one digit test for emptiness themselves.
bool AllOf(std::string_view text, bool (*accepted)(char)) {
    for (const char c : text)
        if (!accepted(c)) return false;
    return true;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Leaves the digits that decide the size of the number, so its length can be tested before
// conversion: "0007" gives "7", and "000" gives "0" rather than an empty text.
std::string WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

std::optional<std::int32_t> Reference(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // A lone "0" starts with none of these prefixes and is read as decimal below.
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!rest.starts_with(prefix)) continue;
        const std::string_view digits = rest.substr(prefix.size());
        if (digits.empty() || !AllOf(digits, IsHexDigit)) return std::nullopt;
        const std::string significant = WithoutLeadingZeros(digits);
        // Eight significant hexadecimal digits fill 32 bits exactly; leading zeros have already
        // been dropped and do not count.
        if (significant.size() > 8) return std::nullopt;
        const auto pattern = static_cast<std::uint32_t>(std::strtoull(significant.c_str(), nullptr, 16));
        // The digits are a 32-bit pattern, not a magnitude: "$FFFFFFFF" gives -1 and "-$FFFFFFFF"
        // gives 1. Negating in unsigned arithmetic wraps, so 80000000 does not overflow.
        return static_cast<std::int32_t>(negative ? ~pattern + 1 : pattern);
    }
    if (rest.empty() || !AllOf(rest, IsDecimalDigit)) return std::nullopt;
    const std::string significant = WithoutLeadingZeros(rest);
    // Ten digits cannot overflow a long long, so strtoll needs no error test.
    if (significant.size() > 10) return std::nullopt;
    const long long magnitude = std::strtoll(significant.c_str(), nullptr, 10);
    const long long value = negative ? -magnitude : magnitude;
    // Tested after the sign is applied, because the range is lopsided: "-2147483648" is accepted
    // and "2147483648" is not.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = Reference(text);
    try {
        const std::int32_t value = pulsegram::IntegerFromText(text);
        // Accepting a text that the reference refuses is as much a failure as reading a different
        // value.
        if (!expected || *expected != value) std::abort();
    } catch (const pulsegram::EConvertError& error) {
        if (expected) std::abort();
        // what() is a C string: a NUL byte in the text ends the message there.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        if (error.what() != message.substr(0, message.find('\0'))) std::abort();
    }
    return 0;
}
