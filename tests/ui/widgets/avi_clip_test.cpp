/*
 * Checks how AviClip turns AVI bytes into pixels and how it refuses broken ones. The tests mostly
 * fill an AviVideo, let BuildAvi lay it out as a file in memory and hand the bytes to
 * AviClip::Parse. Frames written by hand pin down the decoding, frames from the encoders must come
 * back unchanged, and valid samples with one part damaged must raise AviError with an exact
 * message. A last sweep cuts and alters whole samples byte by byte, and a separate test goes
 * through AviClip::Load and real paths.
 */
#include "ui/widgets/avi_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "clip_samples.h"
#include "generator/avi_writer.h"

namespace pulsegram {
namespace {

using testing::Pixels;
using Bytes = std::vector<std::uint8_t>;

// The five colours stand in the order of kPalette, so stored index 3 must decode to B. They carry
// an opaque alpha byte, which the palette entries lack.
constexpr std::uint32_t K = 0xFF000000;
constexpr std::uint32_t R = 0xFFFF0000;
constexpr std::uint32_t G = 0xFF00FF00;
constexpr std::uint32_t B = 0xFF0000FF;
constexpr std::uint32_t W = 0xFFFFFFFF;
const std::vector<std::uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Frames stored exactly as given, to pin down how each kind of DIB is read.
struct StoredFrames {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    std::uint16_t bitsPerPixel;
    std::uint32_t compression;
    RowOrder order;
    int width;
    int height;
    // Raw data of each frame's chunk, row padding and RLE8 escape codes included.
    std::vector<Bytes> frames;
    // One picture for each entry of frames, top row first whatever the stored order.
    std::vector<Pixels> expected;
};

class StoredFramesTest : public ::testing::TestWithParam<StoredFrames> {};

TEST_P(StoredFramesTest, DecodesToExpectedPixels) {
    const StoredFrames& c = GetParam();
    AviVideo video;
    video.width = c.width;
    video.height = c.height;
    video.rowOrder = c.order;
    video.bitsPerPixel = c.bitsPerPixel;
    video.compression = c.compression;
    video.microSecondsPerFrame = 66666;
    if (c.bitsPerPixel == 8) video.palette = kPalette;
    video.frames = c.frames;

    const AviClip clip = AviClip::Parse(BuildAvi(video), "sample");

    EXPECT_EQ(clip.Width(), c.width);
    EXPECT_EQ(clip.Height(), c.height);
    EXPECT_EQ(clip.MicroSecondsPerFrame(), 66666u);
    // Must stop the test on a mismatch, because the loop below uses the clip's frame count to
    // index expected.
    ASSERT_EQ(clip.FrameCount(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < clip.FrameCount(); ++i) {
        EXPECT_EQ(clip.Frame(i), c.expected[static_cast<std::size_t>(i)]) << "frame " << i + 1;
    }
}

// In Palettized8BottomUp the stored row 3, 3, 2 is the bottom one and decodes to B, B, G; the 9
// after it is padding, outside the palette. In Rle8Escapes the pair 3, 1 paints three R, then 0, 3
// announces three literal indices 2, 3, 4 and a pad byte. On the top row, 0, 2, 2, 0 skips two
// pixels, 2, 2 paints two G, and 5, 1 has room for only two of its five R. Skipped pixels of the
// first frame come out as K.
INSTANTIATE_TEST_SUITE_P(
    Formats, StoredFramesTest,
    ::testing::Values(
        // Rows bottom first, each padded to 4 bytes with bytes that must be ignored.
        StoredFrames{"Palettized8BottomUp",
                     8,
                     kBiRgb,
                     RowOrder::BottomUp,
                     3,
                     2,
                     {{3, 3, 2, 9, 1, 2, 4, 9}},
                     {{R, G, W, B, B, G}}},
        StoredFrames{"Rgb24BottomUp",
                     24,
                     kBiRgb,
                     RowOrder::BottomUp,
                     1,
                     2,
                     {{0x30, 0x20, 0x10, 0xEE, 0x03, 0x02, 0x01, 0xEE}},
                     {{0xFF010203, 0xFF102030}}},
        // The fourth byte of a 32-bit pixel is not alpha: the frame stays opaque.
        StoredFrames{"Rgb32TopDown",
                     32,
                     kBiRgb,
                     RowOrder::TopDown,
                     2,
                     2,
                     {{1, 2, 3, 0x7F, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}},
                     {{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}}},
        StoredFrames{"Rle8Escapes",
                     8,
                     kBiRle8,
                     RowOrder::BottomUp,
                     6,
                     3,
                     {
                         // Bottom row: a run, then an odd absolute run with its pad byte.
                         // Middle row: an even absolute run, end of line before the row is full.
                         // Top row: a delta, a run, a run clipped at the right edge, end of bitmap.
                         {3, 1, 0, 3, 2, 3, 4, 0, 0, 0,  //
                          0, 4, 4, 4, 3, 3, 0, 0,        //
                          0, 2, 2, 0, 2, 2, 5, 1, 0, 1},
                         // Moves up a row by a delta and paints one pixel; the rest is kept.
                         {0, 2, 1, 1, 1, 3, 0, 1},
                         // An empty chunk repeats the frame before it.
                         {},
                     },
                     {
                         {K, K, G, G, R, R, W, W, B, B, K, K, R, R, R, G, B, W},
                         {K, K, G, G, R, R, W, B, B, B, K, K, R, R, R, G, B, W},
                         {K, K, G, G, R, R, W, B, B, B, K, K, R, R, R, G, B, W},
                     }}),
    [](const ::testing::TestParamInfo<StoredFrames>& sample) { return std::string(sample.param.name); });

// What the encoders write, the reader reads back, for every layout they make.
struct Encoding {
    const char* name;
    std::uint16_t bitsPerPixel;
    std::uint32_t compression;
    RowOrder order;
};

class EncodingTest : public ::testing::TestWithParam<Encoding> {};

TEST_P(EncodingTest, RoundTripsThroughTheReader) {
    const Encoding& c = GetParam();
    // Odd width for row padding; in the RLE rows: runs longer than 255,
    // absolute runs of odd and even length, and lone pixels between runs.
    constexpr int kWidth = 301;
    constexpr int kHeight = 4;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Row 0 is one run of 301 equal pixels, which RLE8 must split because a count is one
            // byte, for example into 255 and 46. Row 1 changes at each pixel, so it has no runs.
            // Row 2 repeats each index four times. Row 3 alternates three pixels of index 4 with
            // four lone ones: x = 3 to 6 gives 3, 2, 3, 2.
            const int pattern = y == 0 ? 1 : y == 1 ? x % 5 : y == 2 ? (x / 4) % 5 : (x % 7 < 3 ? 4 : x % 2 + 2);
            indices.push_back(static_cast<std::uint8_t>(pattern));
        }
    }
    Pixels expected;
    // Derived from the same indices, so palettized and RGB layouts are held to one picture.
    for (const std::uint8_t index : indices) expected.push_back(0xFF000000u | kPalette[index]);

    AviVideo video;
    video.width = kWidth;
    video.height = kHeight;
    video.rowOrder = c.order;
    video.bitsPerPixel = c.bitsPerPixel;
    video.compression = c.compression;
    video.microSecondsPerFrame = 100000;
    if (c.bitsPerPixel == 8) video.palette = kPalette;
    for (int i = 0; i < 2; ++i) {
        // Compression is tested before the depth because RLE8 frames have 8 bits per pixel too and
        // would otherwise be stored as plain indices.
        if (c.compression == kBiRle8) {
            video.frames.push_back(EncodeRle8Frame(kWidth, kHeight, indices));
        } else if (c.bitsPerPixel == 8) {
            video.frames.push_back(EncodeIndexedFrame(kWidth, kHeight, indices, c.order));
        } else {
            video.frames.push_back(EncodeRgbFrame(kWidth, kHeight, expected, c.bitsPerPixel, c.order));
        }
    }

    const AviClip clip = AviClip::Parse(BuildAvi(video), "sample");

    ASSERT_EQ(clip.FrameCount(), 2);
    EXPECT_EQ(clip.Frame(0), expected);
    EXPECT_EQ(clip.Frame(1), expected);
}

// EncodeRle8Frame takes no row order, so RLE8 appears only bottom-up. Top-down 32-bit frames are
// covered by StoredFramesTest instead.
INSTANTIATE_TEST_SUITE_P(Layouts, EncodingTest,
                         ::testing::Values(Encoding{"Rgb24BottomUp", 24, kBiRgb, RowOrder::BottomUp},
                                           Encoding{"Rgb24TopDown", 24, kBiRgb, RowOrder::TopDown},
                                           Encoding{"Rgb32BottomUp", 32, kBiRgb, RowOrder::BottomUp},
                                           Encoding{"Indexed8BottomUp", 8, kBiRgb, RowOrder::BottomUp},
                                           Encoding{"Indexed8TopDown", 8, kBiRgb, RowOrder::TopDown},
                                           Encoding{"Rle8", 8, kBiRle8, RowOrder::BottomUp}),
                         [](const ::testing::TestParamInfo<Encoding>& sample) {
                             return std::string(sample.param.name);
                         });

// Returns the offset of the first match. A missing text throws std::logic_error, which DamageTest
// does not catch as an AviError, so a sample that lacks the marker fails the test instead of
// passing for a refusal.
std::size_t Find(const Bytes& bytes, const char* text) {
    const auto at = std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text));
    if (at == bytes.end()) throw std::logic_error(std::string("no ") + text + " in the sample");
    return static_cast<std::size_t>(at - bytes.begin());
}

// Overwrites four bytes in place, lowest byte first as RIFF stores numbers: 1000 becomes E8 03 00
// 00. The size stays the same, so offsets found earlier remain valid. The caller must leave four
// bytes after the offset.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each row takes 4 x 3 = 12 bytes and needs no padding, so a frame holds 36 bytes, the figure that
// FrameWiderThanItsData expects.
Bytes Rgb24Sample() {
    const Pixels frame(4 * 3, 0xFF336699);
    return BuildAvi(testing::Rgb24Clip(4, 3, {frame, frame}));
}

// strf's BITMAPINFOHEADER starts 8 bytes after its four-character code.
std::size_t BitmapInfo(const Bytes& bytes) { return Find(bytes, "strf") + 8; }

struct Damage {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture. The bytes are built when
    // the test runs, not when the cases are registered.
    Bytes (*make)();
    // The whole text of the error, including the name "sample" that the test passes to Parse.
    const char* message;
};

class DamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageTest, RaisesAviErrorWithMessage) {
    const Damage& c = GetParam();
    try {
        AviClip::Parse(c.make(), "sample");
        // Reached only when Parse accepts the bytes. Exceptions of other types pass the handler
        // below and are reported by GoogleTest as failures.
        FAIL() << "no error";
    } catch (const AviError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// The offsets added to BitmapInfo are those of BITMAPINFOHEADER: 4 is the width, 8 the height, 16
// the compression and 32 the number of palette colours. Four bytes after "strf" itself lies the
// size of that chunk.
INSTANTIATE_TEST_SUITE_P(
    Files, DamageTest,
    ::testing::Values(
        Damage{"Empty", [] { return Bytes{}; }, "The clip \"sample\" is not an AVI file"},
        Damage{"WaveFile",
               [] {
                   Bytes bytes = Rgb24Sample();
                   // The form type follows "RIFF" and the 4-byte size, so this leaves a valid RIFF
                   // header of another kind of file.
                   std::memcpy(bytes.data() + 8, "WAVE", 4);
                   return bytes;
               },
               "The clip \"sample\" is not an AVI file"},
        Damage{"Truncated",
               [] {
                   Bytes bytes = Rgb24Sample();
                   // The header survives the cut, so its size field still claims the full length.
                   bytes.resize(200);
                   return bytes;
               },
               "The clip \"sample\" is broken: the file holds 200 bytes where its RIFF header claims 352"},
        Damage{"ChunkLargerThanItsList",
               [] {
                   Bytes bytes = Rgb24Sample();
                   // The 40 in the message is a bare BITMAPINFOHEADER, as 24-bit frames need no
                   // palette.
                   Put32(bytes, Find(bytes, "strf") + 4, 0x7FFFFFFF);
                   return bytes;
               },
               "The clip \"sample\" is broken: chunk 'strf' claims 2147483647 bytes where 40 remain"},
        Damage{"FrameWiderThanItsData",
               [] {
                   Bytes bytes = Rgb24Sample();
                   // A row now needs 1000 x 3 = 3000 bytes, and three rows 9000.
                   Put32(bytes, BitmapInfo(bytes) + 4, 1000);
                   return bytes;
               },
               "The clip \"sample\" is broken: frame 1 holds 36 bytes where its picture needs 9000"},
        Damage{"FrameSizeOutOfRange",
               [] {
                   Bytes bytes = Rgb24Sample();
                   // The height is signed, with a negative value meaning top-down rows. This one
                   // has no positive counterpart in 32 bits, so it cannot simply be negated.
                   Put32(bytes, BitmapInfo(bytes) + 8, 0x80000000u);
                   return bytes;
               },
               "The clip \"sample\" is broken: the frame size 4 x -2147483648 is out of range"},
        Damage{"TooManyPixels",
               [] {
                   Bytes bytes = testing::SmallRle8ClipBytes();
                   // The RLE8 sample is used because compressed data has no fixed length for a
                   // given picture size, so the pixel count itself has to be refused: two frames
                   // of 256 million pixels.
                   Put32(bytes, BitmapInfo(bytes) + 4, 16000);
                   Put32(bytes, BitmapInfo(bytes) + 8, 16000);
                   return bytes;
               },
               "The clip \"sample\" is not supported: 2 frames of 16000 x 16000 pixels are too many to hold"},
        Damage{"PaletteTooLarge",
               [] {
                   Bytes bytes = testing::SmallRle8ClipBytes();
                   // An 8-bit index can reach no more than 256 colours.
                   Put32(bytes, BitmapInfo(bytes) + 32, 1000);
                   return bytes;
               },
               "The clip \"sample\" is broken: the palette claims 1000 colours"},
        Damage{"PaletteCutShort",
               [] {
                   Bytes bytes = testing::SmallRle8ClipBytes();
                   // A count that 8 bits allow, yet far above the four colours that the sample
                   // defines.
                   Put32(bytes, BitmapInfo(bytes) + 32, 200);
                   return bytes;
               },
               "The clip \"sample\" is broken: the palette is cut short"},
        Damage{"Rle4",
               [] {
                   Bytes bytes = testing::SmallRle8ClipBytes();
                   // Compression 2 is BI_RLE4, which goes with 4 bits per pixel, while the header
                   // still says 8.
                   Put32(bytes, BitmapInfo(bytes) + 16, 2);
                   return bytes;
               },
               "The clip \"sample\" is not supported: frames of compression 2 with 8 bits per pixel"},
        Damage{"AbsoluteRunCutShort",
               [] {
                   AviVideo video;
                   video.width = 4;
                   video.height = 1;
                   video.bitsPerPixel = 8;
                   video.compression = kBiRle8;
                   video.microSecondsPerFrame = 1000;
                   video.palette = kPalette;
                   // The pair 0, 10 announces ten literal indices, but only two follow.
                   video.frames = {{0, 10, 1, 2}};
                   return BuildAvi(video);
               },
               "The clip \"sample\" is broken: the RLE8 codes of frame 1 are cut short"},
        Damage{"NoFrames", [] { return BuildAvi(testing::Rgb24Clip(4, 3, {})); },
               "The clip \"sample\" is broken: there are no video frames"},
        Damage{"NoVideoStream",
               [] {
                   Bytes bytes = Rgb24Sample();
                   // The stream header keeps its place and size but now declares audio.
                   std::memcpy(bytes.data() + Find(bytes, "vids"), "auds", 4);
                   return bytes;
               },
               "The clip \"sample\" is broken: there is no video stream"}),
    [](const ::testing::TestParamInfo<Damage>& sample) { return std::string(sample.param.name); });

// Reads `bytes` if they make a clip; a refusal must be an AviError.
void ReadOrRefuse(const Bytes& bytes) {
    try {
        const AviClip clip = AviClip::Parse(bytes, "sample");
        // Asks for each frame, so that reading the pictures is exercised as well as parsing the
        // headers.
        for (int i = 0; i < clip.FrameCount(); ++i) {
            EXPECT_EQ(clip.Frame(i).size(), static_cast<std::size_t>(clip.Width()) * clip.Height());
        }
    } catch (const AviError&) {
    }
}

// Every cut and every damaged byte of a valid clip either reads or raises
// AviError; nothing else may escape, and nothing is read out of bounds (the
// sanitizer build watches the reads).
TEST(AviClipHostileInput, EveryCutAndDamagedByteIsReadOrRefused) {
    for (const Bytes& sample : {testing::SmallRle8ClipBytes(), Rgb24Sample()}) {
        // The bound is inclusive, so the sweep runs from an empty file to the whole sample.
        for (std::size_t length = 0; length <= sample.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            ReadOrRefuse(Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length)));
        }
        for (std::size_t at = 0; at < sample.size(); ++at) {
            // In the top byte of a 32-bit field, 0x80 and 0xFF make a signed value negative, while
            // 0x00 and 0x01 give small values in a low byte.
            for (const std::uint8_t value : std::initializer_list<std::uint8_t>{0x00, 0x01, 0x80, 0xFF}) {
                SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
                // Starts from a fresh copy, so damage does not add up from one step to the next.
                Bytes damaged = sample;
                damaged[at] = value;
                ReadOrRefuse(damaged);
            }
        }
    }
}

TEST(AviClipLoad, ReadsAFileAndNamesItInErrors) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "avi_clip_load";
    // Succeeds when the folder is already there, so the test can be run again in the same
    // temporary directory.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "clip.avi").string();
    SaveAvi(path, testing::Rgb24Clip(2, 2, {Pixels(4, 0xFF102030)}));

    const AviClip clip = AviClip::Load(path);
    EXPECT_EQ(clip.Frame(0), Pixels(4, 0xFF102030));

    const std::string missing = (folder / "missing.avi").string();
    // The inner handler compares the message and throws again; without that, EXPECT_THROW would
    // see no exception and fail. The end of the message is the system's own text for the error.
    EXPECT_THROW(
        {
            try {
                AviClip::Load(missing);
            } catch (const AviError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Cannot open the clip \"" + missing + "\": No such file or directory");
                throw;
            }
        },
        AviError);
    EXPECT_THROW(
        {
            try {
                // A directory can be opened on Linux but not read as a file, hence "Cannot read"
                // here and "Cannot open" above.
                AviClip::Load(folder.string());
            } catch (const AviError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Cannot read the clip \"" + folder.string() + "\": Is a directory");
                throw;
            }
        },
        AviError);
}

}  // namespace
}  // namespace pulsegram
