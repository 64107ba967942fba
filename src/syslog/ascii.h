#pragma once

#include <string_view>

namespace pulsegram {

// The characters of RFC 5424's PRINTUSASCII, codes 33 to 126: no space, no control byte.
constexpr bool IsPrintUsAscii(char c) { return c >= 33 && c <= 126; }

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the texts are equal when ASCII letters are taken without their case; other bytes must
// be equal as they are.
constexpr bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (LowerAscii(left[i]) != LowerAscii(right[i])) return false;
    return true;
}

}  // namespace pulsegram
