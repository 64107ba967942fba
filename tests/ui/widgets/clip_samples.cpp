/*
 * Builds the small clips that the widget tests share, one as an AviVideo still open to changes and
 * one as finished file bytes.
 */
#include "clip_samples.h"

namespace pulsegram::testing {

AviVideo Rgb24Clip(int width, int height, const std::vector<Pixels>& frames) {
    AviVideo video;
    video.width = width;
    video.height = height;
    video.microSecondsPerFrame = 83333;
    for (const Pixels& frame : frames) {
        // Depth and row order must match the defaults of AviVideo, since neither field is set
        // here.
        video.frames.push_back(EncodeRgbFrame(width, height, frame, 24, RowOrder::BottomUp));
    }
    return video;
}

std::vector<std::uint8_t> SmallRle8ClipBytes() {
    AviVideo video;
    video.width = 4;
    video.height = 3;
    video.bitsPerPixel = 8;
    video.compression = kBiRle8;
    video.microSecondsPerFrame = 100000;
    video.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Four indices to a row, mixing runs with lone pixels.
    const std::vector<std::uint8_t> first = {1, 1, 1, 2, 3, 0, 1, 2, 2, 2, 2, 2};
    const std::vector<std::uint8_t> second = {3, 3, 3, 3, 1, 2, 3, 0, 0, 0, 0, 1};
    video.frames = {EncodeRle8Frame(4, 3, first), EncodeRle8Frame(4, 3, second)};
    return BuildAvi(video);
}

}  // namespace pulsegram::testing
