/*
 * Reads an AVI file into memory and decodes its first video stream into full frames of opaque
 * 0xAARRGGBB pixels, stored top row first. Load gets the bytes and hands them to Parse, which
 * checks the RIFF header, reads the format and frame time from the header list, gathers the frame
 * chunks from the movie list and decodes them in order over one canvas. The order matters, since a
 * frame may change only part of the one before. Until decoding, chunks are views into the file's
 * bytes. Failures are thrown as AviError with the clip's name.
 */
#include "ui/widgets/avi_clip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "ui/widgets/riff_bytes.h"

namespace pulsegram {

namespace {

using riff::FourCc;

// Hostile headers must not make us allocate or decode without bound: a
// two-byte RLE frame can claim a full picture, so the limit is on pixels.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{32} << 20;
// Bounds each side separately; the limit on pixels still applies to the product over all frames.
constexpr std::int64_t kMaxDimension = 16384;
constexpr off_t kMaxFileBytes = off_t{256} << 20;

constexpr std::size_t kMainHeaderBytes = 56;
constexpr std::size_t kStreamHeaderMinBytes = 28;  // up to and including dwRate
constexpr std::size_t kBitmapInfoHeaderBytes = 40;
// The alpha bits, added to each colour because the file's own fourth byte is not used as alpha.
constexpr std::uint32_t kOpaque = 0xFF000000u;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Fails the parse of one clip with a message that names the clip.
class Failure {
public:
    explicit Failure(std::string name) : name_(std::move(name)) {}

    // Never returns, so the code after a failed check can rely on what was checked.
    [[noreturn]] void Broken(const std::string& detail) const {
        throw AviError("The clip " + Quoted(name_) + " is broken: " + detail);
    }
    [[noreturn]] void Unsupported(const std::string& detail) const {
        throw AviError("The clip " + Quoted(name_) + " is not supported: " + detail);
    }
    [[noreturn]] void NotAvi() const { throw AviError("The clip " + Quoted(name_) + " is not an AVI file"); }

private:
    std::string name_;
};

// Reads two bytes, low byte first: 18 00 in hexadecimal gives 24. Span access is not checked, so
// the caller must know that the bytes are there; the same holds for U32 and I32.
std::uint16_t U16(std::span<const std::uint8_t> s, std::size_t at) {
    return static_cast<std::uint16_t>(s[at] | s[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> s, std::size_t at) {
    // Each byte is widened to unsigned before the shift; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(s[at]) | static_cast<std::uint32_t>(s[at + 1]) << 8 |
           static_cast<std::uint32_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(s[at + 3]) << 24;
}

std::int32_t I32(std::span<const std::uint8_t> s, std::size_t at) { return static_cast<std::int32_t>(U32(s, at)); }

std::string FourCcText(std::uint32_t code) {
    std::string text;
    // The first character is in the lowest byte. Bytes that are not printable ASCII become '?', so
    // a damaged id cannot garble the message.
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = static_cast<char>(code >> shift & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// The data is a view, not a copy, and is valid only while the file's bytes are kept.
struct Chunk {
    std::uint32_t id;
    std::span<const std::uint8_t> data;
};

// The chunks of a RIFF list body, in order. A size that runs past the body is
// broken; a missing pad byte after the last chunk is not.
std::vector<Chunk> Chunks(std::span<const std::uint8_t> body, const Failure& failure) {
    std::vector<Chunk> chunks;
    std::size_t pos = 0;
    // pos never passes the end of the body, so the unsigned difference cannot wrap. Fewer than 8
    // bytes at the end cannot hold a chunk header and are ignored.
    while (body.size() - pos >= 8) {
        const std::uint32_t id = U32(body, pos);
        const std::uint32_t size = U32(body, pos + 4);
        // Compares with what remains instead of adding size to pos, so a huge size cannot overflow
        // the test.
        if (size > body.size() - pos - 8) {
            failure.Broken("chunk '" + FourCcText(id) + "' claims " + std::to_string(size) + " bytes where " +
                           std::to_string(body.size() - pos - 8) + " remain");
        }
        chunks.push_back({id, body.subspan(pos + 8, size)});
        // Chunks start at even offsets: a size of 5 advances by 8 + 6 = 14. The minimum stops at
        // the end of the body when the last pad byte is absent.
        pos += 8 + std::min<std::size_t>(size + (size & 1u), body.size() - pos - 8);
    }
    return chunks;
}

// The body of the list chunk `chunk` if it is a list of type `type`.
std::optional<std::span<const std::uint8_t>> ListBody(const Chunk& chunk, std::uint32_t type) {
    // The size test comes before U32, which reads the list type from the first four bytes.
    if (chunk.id != FourCc("LIST") || chunk.data.size() < 4 || U32(chunk.data, 0) != type) {
        return std::nullopt;
    }
    return chunk.data.subspan(4);
}

// The height is kept positive and the row order separately in topDown. Palette entries are opaque
// colours in the layout of the finished frames.
struct VideoFormat {
    int width = 0;
    int height = 0;
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t palette[256] = {};
};

struct Header {
    std::uint32_t microSecondsPerFrame = 0;
    // Stays -1 until a video stream is found, which ReadHeader also uses to take the first one
    // only.
    int videoStream = -1;
    VideoFormat format;
};

VideoFormat ReadFormat(std::span<const std::uint8_t> strf, const Failure& failure) {
    if (strf.size() < kBitmapInfoHeaderBytes) failure.Broken("the video format is too short");
    const std::uint32_t headerSize = U32(strf, 0);
    // The header may be longer than 40 bytes, and the palette begins where it ends. Limiting it to
    // the chunk also keeps the subtraction in the palette check from wrapping.
    if (headerSize < kBitmapInfoHeaderBytes || headerSize > strf.size()) {
        failure.Broken("the video format claims a header of " + std::to_string(headerSize) + " bytes");
    }
    // Held in 64 bits so that even the most negative 32-bit height can be compared and negated. A
    // height of -120 means 120 rows stored from the top down.
    const std::int64_t width = I32(strf, 4);
    const std::int64_t height = I32(strf, 8);
    if (width <= 0 || width > kMaxDimension || height == 0 || height > kMaxDimension || height < -kMaxDimension) {
        failure.Broken("the frame size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    }
    VideoFormat format;
    format.width = static_cast<int>(width);
    format.height = static_cast<int>(height < 0 ? -height : height);
    format.topDown = height < 0;
    format.bitsPerPixel = U16(strf, 14);
    format.compression = U32(strf, 16);
    const bool supported = (format.compression == kBiRgb &&
                            (format.bitsPerPixel == 8 || format.bitsPerPixel == 24 || format.bitsPerPixel == 32)) ||
                           (format.compression == kBiRle8 && format.bitsPerPixel == 8);
    if (!supported) {
        failure.Unsupported("frames of compression " + std::to_string(format.compression) + " with " +
                            std::to_string(format.bitsPerPixel) + " bits per pixel");
    }
    if (format.compression == kBiRle8 && format.topDown) {
        failure.Broken("an RLE8 picture cannot be stored from the top down");
    }
    // Entries the file does not give stay opaque black, so every value a pixel byte can hold has a
    // colour.
    std::fill(std::begin(format.palette), std::end(format.palette), kOpaque);
    if (format.bitsPerPixel == 8) {
        const std::uint32_t used = U32(strf, 32);
        // Zero stands for the full palette of 256 colours.
        const std::uint32_t colours = used == 0 ? 256 : used;
        if (colours > 256) failure.Broken("the palette claims " + std::to_string(colours) + " colours");
        // The count is known to be at most 256 here, so the product cannot overflow.
        if (colours * 4 > strf.size() - headerSize) failure.Broken("the palette is cut short");
        for (std::uint32_t i = 0; i < colours; ++i) {
            // Entries are stored as blue, green, red and a spare byte, which read low byte first
            // already gives 0x00RRGGBB; the spare byte is replaced by the alpha.
            format.palette[i] = kOpaque | (U32(strf, headerSize + i * 4) & 0xFFFFFFu);
        }
    }
    return format;
}

// The first video stream's number and format, and the frame time.
Header ReadHeader(std::span<const std::uint8_t> hdrl, const Failure& failure) {
    Header header;
    bool haveMainHeader = false;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    int stream = 0;
    for (const Chunk& chunk : Chunks(hdrl, failure)) {
        if (chunk.id == FourCc("avih")) {
            if (chunk.data.size() < kMainHeaderBytes) failure.Broken("the main header is too short");
            header.microSecondsPerFrame = U32(chunk.data, 0);
            haveMainHeader = true;
            continue;
        }
        const auto strl = ListBody(chunk, FourCc("strl"));
        if (!strl) continue;
        // Streams of every kind are counted, since the number names the stream's chunks in the
        // movie list. With sound first and video second, the video is stream 1. Counting goes on
        // after the video is found, but later streams are not examined.
        const int thisStream = stream++;
        if (header.videoStream >= 0) continue;
        const auto parts = Chunks(*strl, failure);
        const auto strh =
            std::find_if(parts.begin(), parts.end(), [](const Chunk& c) { return c.id == FourCc("strh"); });
        if (strh == parts.end() || strh->data.size() < kStreamHeaderMinBytes) {
            failure.Broken("a stream has no valid stream header");
        }
        if (U32(strh->data, 0) != FourCc("vids")) continue;
        const auto strf =
            std::find_if(parts.begin(), parts.end(), [](const Chunk& c) { return c.id == FourCc("strf"); });
        if (strf == parts.end()) failure.Broken("the video stream has no format");
        header.format = ReadFormat(strf->data, failure);
        header.videoStream = thisStream;
        scale = U32(strh->data, 20);
        rate = U32(strh->data, 24);
    }
    if (!haveMainHeader) failure.Broken("the main header is missing");
    if (header.videoStream < 0) failure.Broken("there is no video stream");
    // Chunk ids have room for two digits, so the numbers 0 to 99 are all that CollectFrames can
    // match.
    if (stream > 100) failure.Broken("there are more than 100 streams");
    // The stream's own rate is used only when the main header gives no frame time: scale 1 and
    // rate 15 make 66666 microseconds. The product needs 64 bits, and the result is capped to fit
    // the field.
    if (header.microSecondsPerFrame == 0 && scale != 0 && rate != 0) {
        const std::uint64_t time = std::uint64_t{scale} * 1000000u / rate;
        header.microSecondsPerFrame = static_cast<std::uint32_t>(std::min<std::uint64_t>(time, UINT32_MAX));
    }
    if (header.microSecondsPerFrame == 0) failure.Broken("the frame rate is missing");
    return header;
}

// The video stream's frame chunks in the movie list, in playing order,
// including those grouped in 'rec ' lists.
void CollectFrames(std::span<const std::uint8_t> movi, int stream, const Failure& failure,
                   std::vector<std::span<const std::uint8_t>>& frames) {
    // Builds the first two characters of the chunk id as they read from the file, tens in the low
    // byte: stream 1 gives '0' then '1'.
    const std::uint32_t digits =
        static_cast<std::uint32_t>('0' + stream / 10) | static_cast<std::uint32_t>('0' + stream % 10) << 8;
    for (const Chunk& chunk : Chunks(movi, failure)) {
        if (const auto rec = ListBody(chunk, FourCc("rec "))) {
            // Frames of a nested list are appended where the list stands, which keeps the playing
            // order.
            CollectFrames(*rec, stream, failure, frames);
            continue;
        }
        // The last two characters tell the kind of data; chunks of other streams or kinds are
        // passed over.
        const auto suffix = static_cast<std::uint16_t>(chunk.id >> 16);
        if ((chunk.id & 0xFFFFu) == digits &&
            (suffix == riff::kUncompressedSuffix || suffix == riff::kCompressedSuffix)) {
            frames.push_back(chunk.data);
        }
    }
}

// Writes an uncompressed DIB over the whole canvas.
void DecodeUncompressed(std::span<const std::uint8_t> data, const VideoFormat& format, int frame,
                        const Failure& failure, std::vector<std::uint32_t>& canvas) {
    const std::size_t width = static_cast<std::size_t>(format.width);
    const std::size_t height = static_cast<std::size_t>(format.height);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits use 15 bytes and take (120 +
    // 31) / 32 * 4 = 16.
    const std::size_t stride = (width * format.bitsPerPixel + 31) / 32 * 4;
    // Checked once for the whole picture, so the loops below read without tests. Surplus bytes are
    // ignored.
    if (data.size() < stride * height) {
        failure.Broken("frame " + std::to_string(frame) + " holds " + std::to_string(data.size()) +
                       " bytes where its picture needs " + std::to_string(stride * height));
    }
    for (std::size_t row = 0; row < height; ++row) {
        // Unless stored from the top down, the first row in the data is the bottom one: of 100
        // rows, row 0 goes to y = 99.
        const std::size_t y = format.topDown ? row : height - 1 - row;
        const std::uint8_t* in = data.data() + row * stride;
        std::uint32_t* out = canvas.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            switch (format.bitsPerPixel) {
                case 8: out[x] = format.palette[in[x]]; break;
                case 24:
                    // The file stores blue, green, red; the 32-bit case below has the same order
                    // and skips its fourth byte.
                    out[x] = kOpaque | static_cast<std::uint32_t>(in[3 * x + 2]) << 16 |
                             static_cast<std::uint32_t>(in[3 * x + 1]) << 8 | in[3 * x];
                    break;
                default:
                    out[x] = kOpaque | static_cast<std::uint32_t>(in[4 * x + 2]) << 16 |
                             static_cast<std::uint32_t>(in[4 * x + 1]) << 8 | in[4 * x];
                    break;
            }
        }
    }
}

// Plays RLE8 codes over the canvas. Pixels the codes skip keep the previous
// frame's colour; codes that reach past the picture are clipped. The end of
// the data ends the picture even without an end-of-bitmap code.
void DecodeRle8(std::span<const std::uint8_t> data, const VideoFormat& format, int frame, const Failure& failure,
                std::vector<std::uint32_t>& canvas) {
    const std::size_t width = static_cast<std::size_t>(format.width);
    const std::size_t height = static_cast<std::size_t>(format.height);
    std::size_t x = 0;
    std::size_t y = 0;  // from the bottom row up
    // Pixels outside the picture are dropped, but x still advances, so clipping does not shift the
    // positions of later codes.
    const auto put = [&](std::uint8_t index) {
        if (x < width && y < height) canvas[(height - 1 - y) * width + x] = format.palette[index];
        ++x;
    };
    const auto cutShort = [&]() {
        failure.Broken("the RLE8 codes of frame " + std::to_string(frame) + " are cut short");
    };
    std::size_t pos = 0;
    while (pos < data.size()) {
        if (data.size() - pos < 2) cutShort();
        const std::uint8_t count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run: the bytes 5 and 7 paint five pixels in colour 7. It can stop at the right
            // edge, as the rest would be clipped anyway.
            for (int i = 0; i < count && x < width; ++i) put(value);
            continue;
        }
        // A count of zero makes the second byte a command: 0 ends the row, 1 ends the picture, 2
        // moves the position right and up by the next two bytes, and 3 or more announces that many
        // literal pixels.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (data.size() - pos < 2) cutShort();
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            if (data.size() - pos < value) cutShort();
            for (int i = 0; i < value; ++i) put(data[pos + static_cast<std::size_t>(i)]);
            // Literals are padded to an even length, so 3 pixels take 4 bytes; the pad may be
            // missing at the very end of the data.
            pos += std::min<std::size_t>(value + (value & 1u), data.size() - pos);
        }
    }
}

}  // namespace

AviClip AviClip::Parse(std::span<const std::uint8_t> bytes, const std::string& name) {
    const Failure failure(name);
    if (bytes.size() < 12 || U32(bytes, 0) != FourCc("RIFF") || U32(bytes, 8) != FourCc("AVI ")) {
        failure.NotAvi();
    }
    const std::uint32_t riffSize = U32(bytes, 4);
    // The claimed size counts from byte 8, so it may be at most the file size less 8; bytes beyond
    // it are ignored. The lower limit of 4 covers the form type and keeps riffSize - 4 below from
    // wrapping.
    if (riffSize < 4 || riffSize > bytes.size() - 8) {
        failure.Broken("the file holds " + std::to_string(bytes.size()) + " bytes where its RIFF header claims " +
                       std::to_string(std::uint64_t{riffSize} + 8));
    }
    std::optional<Header> header;
    std::optional<std::span<const std::uint8_t>> movi;
    for (const Chunk& chunk : Chunks(bytes.subspan(12, riffSize - 4), failure)) {
        // The first header list and the first movie list are used; later ones are skipped.
        if (const auto hdrl = ListBody(chunk, FourCc("hdrl")); hdrl && !header) {
            header = ReadHeader(*hdrl, failure);
        } else if (const auto list = ListBody(chunk, FourCc("movi")); list && !movi) {
            movi = list;
        }
    }
    if (!header) failure.Broken("the header list is missing");
    if (!movi) failure.Broken("the movie list is missing");

    std::vector<std::span<const std::uint8_t>> chunks;
    CollectFrames(*movi, header->videoStream, failure, chunks);
    if (chunks.empty()) failure.Broken("there are no video frames");
    const VideoFormat& format = header->format;
    const std::uint64_t pixels =
        std::uint64_t{static_cast<std::uint32_t>(format.width)} * static_cast<std::uint32_t>(format.height);
    // Tested before the canvas or any frame is allocated. At 320 x 240, or 76800 pixels, 436
    // frames fit under the limit of 33554432 and 437 do not.
    if (pixels * chunks.size() > kMaxDecodedPixels) {
        failure.Unsupported(std::to_string(chunks.size()) + " frames of " + std::to_string(format.width) + " x " +
                            std::to_string(format.height) + " pixels are too many to hold");
    }

    AviClip clip;
    clip.width_ = format.width;
    clip.height_ = format.height;
    clip.microSecondsPerFrame_ = header->microSecondsPerFrame;
    // An empty chunk repeats the frame before it; before the first frame the
    // picture is palette colour 0, as a cleared 8-bit frame buffer shows it.
    std::vector<std::uint32_t> canvas(pixels, format.palette[0]);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        // An empty chunk runs no RLE8 codes and leaves the canvas as it is. The uncompressed
        // decoder would reject it as too short, so it is not called for one.
        if (format.compression == kBiRle8) {
            DecodeRle8(chunks[i], format, frame, failure, canvas);
        } else if (!chunks[i].empty()) {
            DecodeUncompressed(chunks[i], format, frame, failure, canvas);
        }
        // Stores a copy, because the next frame is decoded over the same canvas.
        clip.frames_.push_back(canvas);
    }
    return clip;
}

AviClip AviClip::Load(const std::string& path) {
    const auto fail = [&](const char* what, int error) -> AviError {
        return AviError(std::string("Cannot ") + what + " the clip " + Quoted(path) + ": " + std::strerror(error));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail("open", errno);
    // Closes the descriptor on every way out, including the exceptions thrown below and by Parse.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw fail("read", errno);
    // Opening a directory for reading succeeds, so it is turned down here with the matching system
    // message.
    if (S_ISDIR(info.st_mode)) throw fail("read", EISDIR);
    if (info.st_size > kMaxFileBytes) {
        throw AviError("The clip " + Quoted(path) + " is not supported: the file is too large");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // A read may deliver less than asked or be interrupted by a signal, so it is repeated until
    // the buffer is full. If the file has become shorter since its size was taken, the read
    // returns 0 and the buffer is trimmed to what arrived.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw fail("read", errno);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    // The clip holds its own pixels, so the file's bytes can be released on return.
    return Parse(bytes, path);
}

}  // namespace pulsegram
