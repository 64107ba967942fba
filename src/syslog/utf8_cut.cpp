#include "syslog/utf8_cut.h"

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

std::size_t Utf8ValidPrefixLength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and code points past
        // U+10FFFF; the bytes after it are plain continuation bytes.
        unsigned char low = 0x80, high = 0xBF;
        std::size_t length;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > text.size()) return i;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (!IsContinuationByte(static_cast<unsigned char>(text[i + k]))) return i;
        i += length;
    }
    return i;
}

}  // namespace pulsegram
