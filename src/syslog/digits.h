#pragma once

namespace pulsegram {

// Writes value as exactly digits decimal digits, with leading zeros, where time stamps need a
// fixed width.
inline void PutDigits(char* out, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

}  // namespace pulsegram
