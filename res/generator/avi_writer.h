#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/widgets/avi_clip.h"

namespace pulsegram {

enum class RowOrder { BottomUp, TopDown };

// A silent clip as it goes into a file: one video stream whose frames are
// already encoded as DIB rows or RLE8 codes (see the Encode functions).
struct AviVideo {
    int width = 0;
    int height = 0;
    RowOrder rowOrder = RowOrder::BottomUp;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = kBiRgb;
    std::uint32_t microSecondsPerFrame = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, for 8 bits per pixel
    std::vector<std::vector<std::uint8_t>> frames;
};

// Encoders take pixels row by row from the top; `argb` is 0xAARRGGBB and the
// alpha is dropped. Rows are padded to four bytes as a DIB stores them.
std::vector<std::uint8_t> EncodeRgbFrame(int width, int height, std::span<const std::uint32_t> argb, int bitsPerPixel,
                                         RowOrder order);
std::vector<std::uint8_t> EncodeIndexedFrame(int width, int height, std::span<const std::uint8_t> indices,
                                             RowOrder order);
// A complete RLE8 picture (no deltas), bottom row first, as BI_RLE8 requires.
std::vector<std::uint8_t> EncodeRle8Frame(int width, int height, std::span<const std::uint8_t> indices);

// The RIFF AVI file: header list, movie list and index.
std::vector<std::uint8_t> BuildAvi(const AviVideo& video);
void SaveAvi(const std::string& path, const AviVideo& video);

}  // namespace pulsegram
