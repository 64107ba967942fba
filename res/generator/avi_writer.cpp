/*
 * Turns pictures into frame data and packs finished frames into an AVI file with one video stream.
 * The Encode functions each take one picture, top row first, and return the bytes of one frame;
 * BuildAvi lays out an AviVideo in memory as headers, frame chunks and index, and SaveAvi writes
 * that to disk. BuildAvi copies the frames unchecked, so the size, bit depth, row order and
 * compression in the AviVideo have to match how its frames were encoded. ByteWriter carries the
 * output and fills in each chunk's size once its content is known.
 */
#include "generator/avi_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "ui/widgets/riff_bytes.h"

namespace pulsegram {

namespace {

using riff::FourCc;

constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
// A run's count is stored in one byte.
constexpr std::size_t kLongestRun = 255;
// After a zero byte, the counts 0, 1 and 2 are escape codes (end of line, end of bitmap, move), so
// absolute pixels start at three.
constexpr std::size_t kShortestAbsoluteRun = 3;

// Appends little-endian values, whatever the byte order of the host. Chunks may nest, and the
// inner one has to be ended before the outer one, since End measures up to the current end of the
// data.
class ByteWriter {
public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U16(std::uint16_t value) {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void Bytes(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    // Starts a chunk, or a list when `listType` is given; returns what End needs.
    std::size_t Begin(std::uint32_t id, std::uint32_t listType = 0) {
        U32(id);
        // An offset and not a pointer, as the vector may move when it grows.
        const std::size_t sizeAt = bytes_.size();
        U32(0);
        if (listType != 0) U32(listType);
        return sizeAt;
    }
    // The size counts what follows the size field, list type included. With sizeAt 4 and five
    // bytes of content the data ends at 13, so the size is 13 - 4 - 4 = 5.
    void End(std::size_t sizeAt) {
        const std::size_t size = bytes_.size() - sizeAt - 4;
        for (int i = 0; i < 4; ++i) bytes_[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
        // RIFF chunks start at even offsets. The pad byte is left out of this chunk's size but
        // counts in the list around it.
        if (size & 1u) U8(0);
    }

    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and take (120 +
// 31) / 32 * 4 = 16.
std::size_t Stride(int width, int bitsPerPixel) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
}

// Bottom-up storage puts the top row last: of 56 rows, row 0 is stored as row 55.
std::size_t StoredRow(int row, int height, RowOrder order) {
    return static_cast<std::size_t>(order == RowOrder::TopDown ? row : height - 1 - row);
}

// Needs from inside the row; the result is 1 to 255.
std::size_t RunLength(std::span<const std::uint8_t> row, std::size_t from) {
    std::size_t end = from + 1;
    while (end < row.size() && end - from < kLongestRun && row[end] == row[from]) ++end;
    return end - from;
}

// Writes runs of three or more as count and value, and the pixels between them literally. The row
// 7 7 7 7 1 2 3 4 4 becomes 4 7, then 0 5 1 2 3 4 4 and a pad byte 0: the two 4s are too short for
// a run and stay with the literal pixels.
void EncodeRle8Row(std::span<const std::uint8_t> row, ByteWriter& out) {
    std::size_t x = 0;
    while (x < row.size()) {
        const std::size_t run = RunLength(row, x);
        if (run >= kShortestAbsoluteRun) {
            out.U8(static_cast<std::uint8_t>(run));
            out.U8(row[x]);
            x += run;
            continue;
        }
        // Gather pixels up to the next run worth encoding as one.
        std::size_t end = x;
        while (end < row.size() && end - x < kLongestRun && RunLength(row, end) < kShortestAbsoluteRun) ++end;
        // At least 1, because the run at x is known to be short; the outer loop therefore moves on
        // each time.
        const std::size_t length = end - x;
        if (length < kShortestAbsoluteRun) {
            // Absolute mode needs at least three pixels.
            for (; x < end; ++x) {
                out.U8(1);
                out.U8(row[x]);
            }
            continue;
        }
        // A zero where a run's count would stand announces literal pixels.
        out.U8(0);
        out.U8(static_cast<std::uint8_t>(length));
        out.Bytes(row.subspan(x, length));
        // Literal pixels are padded to an even number of bytes; the count written before them
        // stays odd.
        if (length & 1u) out.U8(0);
        x = end;
    }
}

}  // namespace

// Needs width * height pixels and 24 or 32 bits per pixel, as three bytes are written for each.
// Alpha is dropped.
std::vector<std::uint8_t> EncodeRgbFrame(int width, int height, std::span<const std::uint32_t> argb, int bitsPerPixel,
                                         RowOrder order) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel) / 8;
    const std::size_t stride = Stride(width, bitsPerPixel);
    // Zero-filled, which settles the row padding and, at 32 bits, the fourth byte of each pixel.
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = out.data() + StoredRow(y, height, order) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            std::uint8_t* p = line + static_cast<std::size_t>(x) * bytesPerPixel;
            // Blue, green, red: the byte order of a Windows bitmap.
            p[0] = static_cast<std::uint8_t>(pixel);
            p[1] = static_cast<std::uint8_t>(pixel >> 8);
            p[2] = static_cast<std::uint8_t>(pixel >> 16);
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeIndexedFrame(int width, int height, std::span<const std::uint8_t> indices,
                                             RowOrder order) {
    const std::size_t stride = Stride(width, 8);
    const auto rowWidth = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto row = indices.subspan(static_cast<std::size_t>(y) * rowWidth, rowWidth);
        std::copy(row.begin(), row.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(StoredRow(y, height, order) * stride));
    }
    return out;
}

// Takes no row order because RLE bitmaps are stored bottom-up only; the AviVideo that holds these
// frames must not be marked top-down.
std::vector<std::uint8_t> EncodeRle8Frame(int width, int height, std::span<const std::uint8_t> indices) {
    ByteWriter out;
    const auto rowWidth = static_cast<std::size_t>(width);
    for (int y = height - 1; y >= 0; --y) {
        EncodeRle8Row(indices.subspan(static_cast<std::size_t>(y) * rowWidth, rowWidth), out);
        out.U8(0);
        out.U8(y == 0 ? 1 : 0);  // end of bitmap after the top row, else end of line
    }
    return out.Take();
}

std::vector<std::uint8_t> BuildAvi(const AviVideo& video) {
    const bool compressed = video.compression != kBiRgb;
    const auto frameCount = static_cast<std::uint32_t>(video.frames.size());
    const auto paletteSize = static_cast<std::uint32_t>(video.palette.size());
    const auto width = static_cast<std::uint32_t>(video.width);
    const auto height = static_cast<std::uint32_t>(video.height);
    std::size_t largestFrame = 0;
    for (const auto& frame : video.frames) largestFrame = std::max(largestFrame, frame.size());
    const auto bufferSize = static_cast<std::uint32_t>(largestFrame);
    // The chunk ID is the stream number "00" and a two-letter suffix, packed with the first
    // character in the lowest byte.
    const std::uint32_t frameId =
        (static_cast<std::uint32_t>('0') | static_cast<std::uint32_t>('0') << 8) |
        static_cast<std::uint32_t>(compressed ? riff::kCompressedSuffix : riff::kUncompressedSuffix) << 16;

    ByteWriter out;
    const std::size_t riff = out.Begin(FourCc("RIFF"), FourCc("AVI "));

    const std::size_t hdrl = out.Begin(FourCc("LIST"), FourCc("hdrl"));
    const std::size_t avih = out.Begin(FourCc("avih"));
    out.U32(video.microSecondsPerFrame);
    // Highest data rate in bytes per second, as if each frame were the largest: 10000 bytes every
    // 100000 microseconds give 100000. The product needs 64 bits, and a frame time of 0 is taken
    // as 1 to avoid dividing by zero.
    out.U32(static_cast<std::uint32_t>(std::uint64_t{bufferSize} * 1000000u /
                                       std::max<std::uint32_t>(video.microSecondsPerFrame, 1)));
    out.U32(0);  // padding granularity
    out.U32(kHasIndex);
    out.U32(frameCount);
    out.U32(0);  // initial frames
    out.U32(1);  // streams
    out.U32(bufferSize);
    out.U32(width);
    out.U32(height);
    for (int i = 0; i < 4; ++i) out.U32(0);
    out.End(avih);

    const std::size_t strl = out.Begin(FourCc("LIST"), FourCc("strl"));
    const std::size_t strh = out.Begin(FourCc("strh"));
    out.U32(FourCc("vids"));
    out.U32(compressed ? FourCc("mrle") : FourCc("DIB "));
    out.U32(0);                           // flags
    out.U16(0);                           // priority
    out.U16(0);                           // language
    out.U32(0);                           // initial frames
    out.U32(video.microSecondsPerFrame);  // scale / rate = seconds per frame
    out.U32(1000000);
    out.U32(0);  // start
    out.U32(frameCount);
    out.U32(bufferSize);
    out.U32(0xFFFFFFFFu);  // default quality
    out.U32(0);            // sample size: varies
    // The target rectangle: left, top, right, bottom, in 16 bits each.
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<std::uint16_t>(width));
    out.U16(static_cast<std::uint16_t>(height));
    out.End(strh);

    const std::size_t strf = out.Begin(FourCc("strf"));
    // Size of the bitmap header, from this field through the two palette counts; the palette
    // itself is not included.
    out.U32(40);
    out.U32(width);
    // A negative height marks top-down rows: -56 is stored as 0xFFFFFFC8.
    out.U32(video.rowOrder == RowOrder::TopDown ? static_cast<std::uint32_t>(-video.height) : height);
    out.U16(1);
    out.U16(video.bitsPerPixel);
    out.U32(video.compression);
    out.U32(compressed ? bufferSize : static_cast<std::uint32_t>(Stride(video.width, video.bitsPerPixel) * height));
    out.U32(0);
    out.U32(0);
    // Colours used and colours important. In an 8-bit bitmap a zero here means 256 entries, so
    // indexed frames need their palette filled.
    out.U32(paletteSize);
    out.U32(paletteSize);
    // Written low byte first this gives blue, green, red and a reserved byte, which the mask keeps
    // at zero.
    for (const std::uint32_t colour : video.palette) out.U32(colour & 0xFFFFFFu);
    out.End(strf);
    out.End(strl);
    out.End(hdrl);

    const std::size_t movi = out.Begin(FourCc("LIST"), FourCc("movi"));
    // movi is the offset of the size field and the list type follows it, so the first frame gets
    // index offset 4.
    const std::size_t moviTypeAt = movi + 4;  // index offsets count from the list type
    std::vector<std::pair<std::size_t, std::size_t>> placed;
    for (const auto& frame : video.frames) {
        // Taken before Begin, so the offset points at the chunk's ID; the size leaves out the pad
        // byte, as the chunk's own size does.
        placed.emplace_back(out.Size() - moviTypeAt, frame.size());
        const std::size_t chunk = out.Begin(frameId);
        out.Bytes(frame);
        out.End(chunk);
    }
    out.End(movi);

    const std::size_t idx1 = out.Begin(FourCc("idx1"));
    for (const auto& [offset, size] : placed) {
        out.U32(frameId);
        // Each frame is marked as decodable without the ones before it, so a frame that stores
        // only changes must not be passed in.
        out.U32(kKeyFrame);
        out.U32(static_cast<std::uint32_t>(offset));
        out.U32(static_cast<std::uint32_t>(size));
    }
    out.End(idx1);
    // Ended last, so that the outer size covers the index too.
    out.End(riff);
    return out.Take();
}

void SaveAvi(const std::string& path, const AviVideo& video) {
    // Built before the file is opened, so an exception here leaves an existing file untouched.
    const std::vector<std::uint8_t> bytes = BuildAvi(video);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test after it also catches a disk that fills
    // up late. A failed open ends there too, since write and close then only set the error state.
    file.close();
    if (!file) {
        throw AviError("Cannot write the clip \"" + path + "\": " + std::strerror(errno));
    }
}

}  // namespace pulsegram
