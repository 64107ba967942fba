#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pulsegram {

// A clip that cannot be read: missing, unreadable, not an AVI, or broken.
class AviError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DIB compression codes as BITMAPINFOHEADER stores them.
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;

// A silent AVI clip whose video frames are device-independent bitmaps:
// uncompressed 8-bit palettized, 24-bit or 32-bit, or RLE8. Every frame is
// decoded when the clip is read, so a broken frame is found at once and not
// in the middle of playing.
class AviClip {
public:
    // Reads and decodes the clip in the file at `path`.
    static AviClip Load(const std::string& path);
    // Reads a clip held in memory; `name` only appears in error messages.
    static AviClip Parse(std::span<const std::uint8_t> bytes, const std::string& name);

    int FrameCount() const { return static_cast<int>(frames_.size()); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t MicroSecondsPerFrame() const { return microSecondsPerFrame_; }
    // Pixels of frame `index` (from 0) as 0xAARRGGBB, rows from the top, all opaque.
    const std::vector<std::uint32_t>& Frame(int index) const { return frames_.at(index); }

private:
    int width_ = 0;
    int height_ = 0;
    std::uint32_t microSecondsPerFrame_ = 0;
    std::vector<std::vector<std::uint32_t>> frames_;
};

}  // namespace pulsegram
