#include "utf8_cut.h"

namespace pulsegram {
namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t SequenceLengthOfLeadByte(unsigned char byte) {
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

std::size_t Utf8SafeCutLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // Walk back from the first dropped byte over at most three continuation bytes to the
    // byte that starts its character; cut there only when that character really spans the cut.
    std::size_t start = maxBytes;
    while (start > 0 && maxBytes - start < 3 && IsContinuationByte(static_cast<unsigned char>(text[start]))) --start;
    if (start == maxBytes) return maxBytes;
    const std::size_t length = SequenceLengthOfLeadByte(static_cast<unsigned char>(text[start]));
    return start + length > maxBytes ? start : maxBytes;
}

}  // namespace pulsegram
