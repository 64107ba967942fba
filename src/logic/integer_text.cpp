/*
 * Parses decimal or hexadecimal text into a signed 32-bit integer and throws EConvertError for
 * anything else. Blanks and one sign are consumed first, then a prefix selects the base; both
 * branches collect digits in 64 bits and apply the sign last.
 */
#include "logic/integer_text.h"

#include <string>

namespace pulsegram {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void ThrowNotAnInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::int32_t IntegerFromText(std::string_view text) {
    // Only leading blanks are skipped; a trailing one is refused as a digit.
    std::size_t position = text.find_first_not_of(' ');
    if (position == std::string_view::npos) ThrowNotAnInteger(text);

    bool negative = false;
    if (text[position] == '+' || text[position] == '-') {
        negative = text[position] == '-';
        ++position;
    }

    const std::string_view rest = text.substr(position);
    std::size_t hexPrefix = 0;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        hexPrefix = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        hexPrefix = 2;

    if (hexPrefix > 0) {
        const std::string_view digits = rest.substr(hexPrefix);
        if (digits.empty()) ThrowNotAnInteger(text);
        std::uint64_t pattern = 0;
        for (const char c : digits) {
            const int value = HexDigitValue(c);
            if (value < 0) ThrowNotAnInteger(text);
            pattern = pattern << 4 | static_cast<std::uint64_t>(value);
            // Checked after each digit, so leading zeros are fine and the shift cannot overflow.
            if (pattern > 0xFFFFFFFFu) ThrowNotAnInteger(text);
        }
        const auto bits = static_cast<std::uint32_t>(pattern);
        // Hexadecimal covers all 32 bits: "$FFFFFFFF" gives -1, and so does "-$1".
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }

    if (rest.empty()) ThrowNotAnInteger(text);
    // The negative range reaches one further, so "-2147483648" is accepted and "2147483648"
    // refused.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') ThrowNotAnInteger(text);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) ThrowNotAnInteger(text);
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Negating as unsigned avoids signed overflow for the lowest value.
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

}  // namespace pulsegram
