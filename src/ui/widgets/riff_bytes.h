#pragma once

#include <cstdint>

namespace pulsegram::riff {

// A four-character code as RIFF stores it: the first character in the lowest byte.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// Stream chunk suffixes in the movie list: "00db" holds an uncompressed DIB,
// "00dc" a compressed one.
inline constexpr std::uint16_t kUncompressedSuffix = 'd' | 'b' << 8;
inline constexpr std::uint16_t kCompressedSuffix = 'd' | 'c' << 8;

}  // namespace pulsegram::riff
