#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace pulsegram {

// A text that does not follow the integer-text rule.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The integer a port or interval text stands for: leading blanks, an optional sign, then
// decimal digits (within the signed 32-bit range) or a hexadecimal number after "$", "x",
// "X", "0x" or "0X" (a 32-bit pattern, negated after "-"), and nothing after the last digit.
// Anything else raises EConvertError "'<text>' is not a valid integer value".
std::int32_t IntegerFromText(std::string_view text);

}  // namespace pulsegram
