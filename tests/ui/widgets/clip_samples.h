#pragma once

#include <cstdint>
#include <vector>

#include "generator/avi_writer.h"

namespace pulsegram::testing {

// Pixels 0xAARRGGBB, rows from the top.
using Pixels = std::vector<std::uint32_t>;

// A 24-bit uncompressed clip of the given frames, 1/12 s per frame.
AviVideo Rgb24Clip(int width, int height, const std::vector<Pixels>& frames);

// A valid RLE8 clip of two 4 x 3 frames whose bytes tests can cut or damage.
std::vector<std::uint8_t> SmallRle8ClipBytes();

}  // namespace pulsegram::testing
