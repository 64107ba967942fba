/*
 * Orders texts by their collation keys while calling strxfrm as little as possible. The
 * constructor settles on raw bytes, a per-character weight model or plain strxfrm keys, and a
 * self-check decides whether the first two may stay. For each text, Stream picks the source of the
 * key; NextChunk then delivers it eight bytes at a time to Compare, while MakeSortPrefix reads the
 * stream's data directly. NextChunk does not check characters itself, so a model stream must hold
 * only learned ones. The weight tables grow during const calls, under admitting_, and are
 * published through states_.
 */
#include "logic/collation.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <random>
#include <utility>

namespace pulsegram {
namespace {

constexpr unsigned char kLevelSeparator = 0x01;
constexpr std::size_t kStorageBlockBytes = std::size_t{1} << 16;
constexpr std::size_t kPoolBytes = std::size_t{1} << 16;  // weight offsets are 16 bits
constexpr std::size_t kMaxAdmitted = 256;                 // bounds the pair checks of a new character
constexpr std::size_t kMaxModelledText = 0xFFFF;          // the count of weightless characters fits 16 bits
constexpr char32_t kFirstNonAscii = 0x80;

// glibc's number of collation levels of LC_COLLATE, 0 when it collates by bytes. The item is a
// word, which nl_langinfo hands back in place of a pointer.
std::size_t LevelCount() {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nl_langinfo(_NL_COLLATE_NRULES)));
}

// Writes one or two bytes only, so codePoint must be below 0x800: 0xE9 gives C3 A9.
std::string Utf8(char32_t codePoint) {
    if (codePoint < 0x80) return std::string(1, static_cast<char>(codePoint));
    return {static_cast<char>(0xC0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3F))};
}

// The count before a weight on a positional level, encoded as glibc encodes it (UTF-8 form).
std::size_t EncodeCount(std::uint32_t count, unsigned char* out) {
    if (count < 0x80) {
        out[0] = static_cast<unsigned char>(count);
        return 1;
    }
    if (count < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (count >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (count & 0x3F));
        return 2;
    }
    // Three bytes reach 0xFFFF, enough for any count in a text within kMaxModelledText. The
    // caller's buffer needs room for all three.
    out[0] = static_cast<unsigned char>(0xE0 | (count >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((count >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (count & 0x3F));
    return 3;
}

// Splits weights into the numbers glibc encoded in UTF-8 form, shortest form only: for such
// encodings the order of the bytes is the order of the numbers.
bool DecodeWeights(std::string_view bytes, std::vector<char32_t>& numbers) {
    // After a false return, numbers may hold the part decoded so far and must not be used.
    numbers.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t width = lead < 0x80                   ? 1
                                  : lead >= 0xC0 && lead < 0xE0 ? 2
                                  : lead >= 0xE0 && lead < 0xF0 ? 3
                                  : lead >= 0xF0 && lead < 0xF8 ? 4
                                                                : 0;
        if (width == 0 || bytes.size() - i < width) return false;
        // The mask keeps the number bits of the lead byte: 0x1F for width 2, 0x0F for 3, 0x07 for
        // 4.
        char32_t number = width == 1 ? lead : lead & (0x7Fu >> width);
        for (std::size_t k = 1; k < width; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            number = number << 6 | (next & 0x3Fu);
        }
        // The least number that needs each width. C1 81 decodes to 65, below 0x80, and is refused,
        // because a longer form than necessary would sort by its bytes differently than by its
        // number.
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (number < kShortest[width]) return false;
        numbers.push_back(number);
        i += width;
    }
    return true;
}

// Stream sizes are 32 bits wide; a larger size saturates instead of wrapping round to a small one.
std::uint32_t ClampedSize(std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
}

// A text ends at its first zero byte, as the C string the platform compares would.
std::string_view CString(std::string_view text) {
    // An empty view may hold a null pointer, which memchr must not be given.
    if (text.empty()) return text;
    const void* zero = std::memchr(text.data(), 0, text.size());
    if (zero == nullptr) return text;
    return text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
}

// The stream borrows the bytes, so they have to outlive it.
KeyStream BytesStream(std::string_view bytes) {
    KeyStream stream;
    stream.data = reinterpret_cast<const unsigned char*>(bytes.data());
    stream.size = ClampedSize(bytes.size());
    stream.level = KeyStream::kKeyBytes;
    return stream;
}

}  // namespace

// Hands out the unused tail of the newest block without claiming it: until Commit, another Reserve
// may return the same bytes. Callers ask for more than zero bytes, so the first call always
// allocates.
unsigned char* KeyStorage::Reserve(std::size_t bytes) {
    if (capacity_ - used_ < bytes) {
        // A large request gets a block of its own size. Older blocks are not moved or resized, so
        // keys already handed out stay valid.
        capacity_ = std::max(kStorageBlockBytes, bytes);
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(capacity_));
        used_ = 0;
    }
    return blocks_.back().get() + used_;
}

void KeyStorage::Clear() {
    used_ = 0;
    // A single block is kept for reuse; when there are more, all are released and the next Reserve
    // allocates afresh.
    if (blocks_.size() > 1) {
        blocks_.clear();
        capacity_ = 0;
    }
}

const Collation& Collation::Current() {
    static std::mutex mutex;
    // Entries are never removed, and each Collation sits behind a unique_ptr, so returned
    // references survive the growth of the vector.
    static std::vector<std::pair<std::string, std::unique_ptr<Collation>>> collations;
    const std::string_view name = std::setlocale(LC_COLLATE, nullptr);
    const std::lock_guard lock(mutex);
    for (const auto& [collationName, collation] : collations)
        if (collationName == name) return *collation;
    const KeyFunction strxfrm = [](char* dest, const char* src, std::size_t n) { return std::strxfrm(dest, src, n); };
    // Construction, with its self-check, runs while the lock is held; other threads calling in the
    // meantime wait for it.
    collations.emplace_back(std::string(name), std::make_unique<Collation>(strxfrm));
    return *collations.back().second;
}

// mode_ starts as Keys, so each early return leaves strxfrm in charge. The order of steps matters:
// positionalLast_ has to be known before Learn splits keys, and the primary weights have to be
// collected and sorted before Rank can find them.
Collation::Collation(KeyFunction makeKey)
    : makeKey_(makeKey), levels_(LevelCount()), pool_(std::make_unique<unsigned char[]>(kPoolBytes)) {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (levels_ == 0) {
        mode_ = Mode::Bytes;
        // mode_ is set first because SelfCheck takes its byte range, and MatchesKeys its kind of
        // stream, from it.
        if (!SelfCheck()) mode_ = Mode::Keys;
        return;
    }
    // The arrays in Weights have room for kMaxLevels levels only.
    if (levels_ > kMaxLevels) return;
    // Whether the last level is positional shows in the first ASCII character that has a weight
    // there: only the count before it can be a 0x01 byte.
    for (char32_t c = 1; c < kFirstNonAscii; ++c) {
        const std::string key = MakeKey(Utf8(c));
        std::string_view rest = key;
        // Drops all levels before the last. With four levels, a key A 01 B 01 C 01 01 D leaves 01
        // D, whose leading 01 is a count of one and marks the level as positional.
        for (std::size_t level = 1; level < levels_; ++level) {
            const std::size_t separator = rest.find(static_cast<char>(kLevelSeparator));
            rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
        }
        if (!rest.empty()) {
            positionalLast_ = rest.front() == static_cast<char>(kLevelSeparator);
            break;
        }
    }
    // primaryWeights_ is still empty, so the Rank call inside Learn cannot rank a character that
    // has a primary weight; the loop after the sort ranks them again. One refused ASCII character
    // rules the model out.
    for (char32_t c = 1; c < kFirstNonAscii; ++c)
        if (!Learn(c, Utf8(c))) return;
    std::vector<char32_t> numbers;
    for (char32_t c = 1; c < kFirstNonAscii; ++c) {
        const Weights& weights = weights_[c];
        if (DecodeWeights({reinterpret_cast<const char*>(pool_.get() + weights.offset[0]), weights.length[0]}, numbers))
            primaryWeights_.insert(primaryWeights_.end(), numbers.begin(), numbers.end());
    }
    std::sort(primaryWeights_.begin(), primaryWeights_.end());
    primaryWeights_.erase(std::unique(primaryWeights_.begin(), primaryWeights_.end()), primaryWeights_.end());
    // A rank is one byte and starts at 1, which leaves room for 255 distinct weights. With more,
    // the list is emptied and characters with a primary weight stay unranked.
    if (primaryWeights_.size() > 0xFF) primaryWeights_.clear();
    for (char32_t c = 1; c < kFirstNonAscii; ++c) Rank(weights_[c]);
    mode_ = Mode::Model;
    if (!SelfCheck()) {
        mode_ = Mode::Keys;
        return;
    }
    for (char32_t c = 1; c < kFirstNonAscii; ++c) states_[c].store(kModelled, std::memory_order_release);
}

std::string Collation::MakeKey(std::string_view text) const {
    // The returned string is a copy, since the next call on this thread clears scratch.
    thread_local KeyStorage scratch;
    scratch.Clear();
    const KeyStream stream = KeyBytesStream(text, scratch);
    return std::string(reinterpret_cast<const char*>(stream.data), stream.size);
}

KeyStream Collation::KeyBytesStream(std::string_view text, KeyStorage& storage) const {
    thread_local std::string terminated;
    // makeKey_ needs a terminated string, which a view does not promise.
    terminated.assign(text);
    std::size_t room = 8 * text.size() + 16;
    unsigned char* key = storage.Reserve(room);
    std::size_t length = makeKey_(reinterpret_cast<char*>(key), terminated.c_str(), room);
    // strxfrm returns the full length without the terminator, so a length equal to room already
    // means that the key did not fit. A 3-byte text gets 40 bytes of room; a key of 40 bytes needs
    // 41 and is made again.
    if (length >= room) {
        room = length + 1;
        key = storage.Reserve(room);
        length = makeKey_(reinterpret_cast<char*>(key), terminated.c_str(), room);
    }
    // The terminator is not committed; the next key may overwrite it.
    storage.Commit(length);
    return BytesStream({reinterpret_cast<const char*>(key), length});
}

// Reads the weights of one character, level by level, out of its own key.
bool Collation::Learn(char32_t codePoint, std::string_view character) const {
    const std::string key = MakeKey(character);
    const std::size_t poolStart = poolUsed_;
    Weights weights;
    std::string_view rest = key;
    for (std::size_t level = 0; level < levels_; ++level) {
        std::string_view weight = rest;
        if (level + 1 < levels_) {
            const std::size_t separator = rest.find(static_cast<char>(kLevelSeparator));
            if (separator == std::string_view::npos) break;
            weight = rest.substr(0, separator);
            rest.remove_prefix(separator + 1);
        } else if (positionalLast_ && !weight.empty()) {
            // A character alone has no weightless ones before it, so its count is the byte 01. It
            // is stripped here because NextChunk writes the count anew for each position.
            if (weight.front() != static_cast<char>(kLevelSeparator) || weight.size() == 1) break;
            weight.remove_prefix(1);
        }
        // A 01 inside a weight would pass for a separator. The limit of 250 leaves room for three
        // count bytes in KeyStream's 8-bit emitted: 253 at most.
        if (weight.find(static_cast<char>(kLevelSeparator)) != std::string_view::npos || weight.size() > 250 ||
            kPoolBytes - poolUsed_ < weight.size())
            break;
        std::memcpy(pool_.get() + poolUsed_, weight.data(), weight.size());
        weights.offset[level] = static_cast<std::uint16_t>(poolUsed_);
        weights.length[level] = static_cast<std::uint8_t>(weight.size());
        poolUsed_ += weight.size();
        if (level + 1 == levels_) {
            Rank(weights);
            weights_[codePoint] = weights;
            return true;
        }
    }
    // Gives back the pool bytes of the levels read before the failure.
    poolUsed_ = poolStart;
    return false;
}

// Ranks all primary weights of a character or none. An empty primary weight counts as ranked with
// no ranks, so the character adds nothing to a sort prefix.
void Collation::Rank(Weights& weights) const {
    thread_local std::vector<char32_t> numbers;
    weights.ranked = false;
    weights.rankCount = 0;
    if (!DecodeWeights({reinterpret_cast<const char*>(pool_.get() + weights.offset[0]), weights.length[0]}, numbers) ||
        numbers.size() > kMaxRanks)
        return;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto found = std::lower_bound(primaryWeights_.begin(), primaryWeights_.end(), numbers[i]);
        if (found == primaryWeights_.end() || *found != numbers[i]) return;
        // With sorted weights 5, 9, 12 the weight 9 gets rank 2. Zero is never a rank, as it pads
        // the end of a prefix.
        weights.ranks[i] = static_cast<std::uint8_t>(found - primaryWeights_.begin() + 1);
    }
    weights.rankCount = static_cast<std::uint8_t>(numbers.size());
    weights.ranked = true;
}

bool Collation::MatchesKeys(std::string_view text) const {
    KeyStream stream;
    if (mode_ == Mode::Bytes) {
        stream = BytesStream(text);
    } else {
        // The stream is built by hand because Stream would ask Modelled about a character still
        // being admitted, and that would lock admitting_ a second time. Every character of text
        // must already be learned.
        stream.data = reinterpret_cast<const unsigned char*>(text.data());
        stream.size = ClampedSize(text.size());
    }
    std::string key;
    for (;;) {
        const std::uint64_t chunk = NextChunk(stream);
        for (int shift = 56; shift >= 0 && ((chunk >> shift) & 0xFF) != 0; shift -= 8)
            key += static_cast<char>(chunk >> shift);
        // A full chunk means more may follow; a key whose length is a multiple of eight ends with
        // an all-zero chunk.
        if ((chunk & 0xFF) == 0) break;
    }
    return key == MakeKey(text);
}

bool Collation::SelfCheck() const {
    const int last = mode_ == Mode::Bytes ? 0xFF : 0x7F;
    std::string text;
    for (int c1 = 1; c1 <= last; ++c1) {
        text.assign(1, static_cast<char>(c1));
        if (!MatchesKeys(text)) return false;
        // Singles and pairs never bring the count to two bytes. Here 200 weightless characters
        // give a count of 201, encoded as C3 89. positionalLast_ is tested first, since levels_ is
        // 0 in byte mode.
        if (positionalLast_ && weights_[c1].length[levels_ - 1] == 0 && !MatchesKeys(std::string(200, text[0]) + "a"))
            return false;
        for (int c2 = 1; c2 <= last; ++c2) {
            text.assign({static_cast<char>(c1), static_cast<char>(c2)});
            if (!MatchesKeys(text)) return false;
        }
    }
    // Texts like the ones a log holds, and ones that differ only at the lower levels.
    static constexpr std::string_view kLikely = "aAbBeEsSzZ019 -._/:,;'\"!?()[]@#$%&*+=<>|\\~^`{}\t";
    // The fixed seed makes every run check the same texts.
    std::mt19937 random(14651);
    for (int i = 0; i < 4000; ++i) {
        text.clear();
        const std::size_t length = random() % 40;
        while (text.size() < length)
            text += random() % 4 != 0 ? kLikely[random() % kLikely.size()] : static_cast<char>(1 + random() % last);
        if (!MatchesKeys(text)) return false;
    }
    return true;
}

bool Collation::Modelled(char32_t codePoint) const {
    // Acquire pairs with the release store in Admit: a thread that sees kModelled also sees the
    // weights written before it.
    const std::uint8_t state = states_[codePoint].load(std::memory_order_acquire);
    if (state != kUnknown) return state == kModelled;
    const std::lock_guard lock(admitting_);
    return Admit(codePoint);
}

bool Collation::Admit(char32_t codePoint) const {
    // Another thread may have decided between the first look and the lock. Relaxed is enough here,
    // as the mutex orders the accesses.
    const std::uint8_t state = states_[codePoint].load(std::memory_order_relaxed);
    if (state != kUnknown) return state == kModelled;
    const std::string character = Utf8(codePoint);
    const std::size_t poolStart = poolUsed_;
    // Learn has to come before the checks, which read the weights it stores. Once kMaxAdmitted
    // characters are in, each further new one is refused for good.
    bool modelled = admitted_.size() < kMaxAdmitted && Learn(codePoint, character) && MatchesKeys(character) &&
                    MatchesKeys(character + character);
    if (modelled && positionalLast_ && weights_[codePoint].length[levels_ - 1] == 0) {
        std::string run;
        for (int i = 0; i < 200; ++i) run += character;
        modelled = MatchesKeys(run + "a");
    }
    // Both orders are tried, since a contraction may depend on which character comes first.
    for (int c = 1; modelled && c < static_cast<int>(kFirstNonAscii); ++c)
        modelled = MatchesKeys(static_cast<char>(c) + character) && MatchesKeys(character + static_cast<char>(c));
    for (std::size_t i = 0; modelled && i < admitted_.size(); ++i)
        modelled = MatchesKeys(admitted_[i] + character) && MatchesKeys(character + admitted_[i]);
    if (modelled) {
        admitted_.push_back(character);
    } else {
        // The weights_ entry may still point at the returned pool bytes, but kNotModelled keeps
        // Stream from passing the character to the model.
        poolUsed_ = poolStart;
    }
    states_[codePoint].store(modelled ? kModelled : kNotModelled, std::memory_order_release);
    return modelled;
}

KeyStream Collation::Stream(std::string_view text, KeyStorage& storage) const {
    if (mode_ == Mode::Bytes) return BytesStream(CString(text));
    if (mode_ == Mode::Model) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t size = text.size();
        std::size_t i = 0;
        bool readable = true;
        while (readable && i < size) {
            // Skips eight bytes at once. Subtracting 1 from a zero byte sets its high bit, and a
            // non-ASCII byte has it set already, so either one leads to the bytewise path below.
            if (size - i >= 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                // All eight are ASCII and none is zero.
                if ((((word - 0x0101010101010101u) | word) & 0x8080808080808080u) == 0) {
                    i += 8;
                    continue;
                }
            }
            // Two-byte characters start with C2 to DF: C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
            // The second byte is checked here because NextChunk reads it without a bounds check.
            const unsigned char byte = bytes[i];
            if (byte == 0) {
                size = i;
            } else if (byte < 0x80) {
                ++i;
            } else if (utf8_ && byte >= 0xC2 && byte < 0xE0 && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80 &&
                       Modelled(static_cast<char32_t>((byte & 0x1F) << 6 | (bytes[i + 1] & 0x3F)))) {
                i += 2;
            } else {
                // One character outside the model sends the whole text to makeKey_, because a key
                // is laid out by levels and cannot be joined from two sources.
                readable = false;
            }
        }
        if (readable && size <= kMaxModelledText) {
            KeyStream stream;
            stream.data = bytes;
            stream.size = static_cast<std::uint32_t>(size);
            return stream;
        }
    }
    return KeyBytesStream(CString(text), storage);
}

std::uint64_t Collation::NextChunk(KeyStream& stream) const {
    std::uint64_t chunk = 0;
    if (stream.level == KeyStream::kKeyBytes) {
        const std::size_t left = stream.size - stream.offset;
        if (left >= 8) {
            // The byte swap puts the first key byte on top, so comparing chunks as numbers
            // compares the keys bytewise.
            std::memcpy(&chunk, stream.data + stream.offset, 8);
            stream.offset += 8;
            return __builtin_bswap64(chunk);
        }
        // Without this return the shift below would be by 64 bits, which is undefined. Three bytes
        // 61 62 63 are shifted by 40 and give 0x6162630000000000.
        if (left == 0) return 0;
        for (std::size_t i = 0; i < left; ++i) chunk = chunk << 8 | stream.data[stream.offset + i];
        stream.offset = stream.size;
        return chunk << (8 * (8 - left));
    }
    // The key of the empty text is empty: it has not even the level separators.
    if (stream.size == 0) return 0;
    const unsigned char* const pool = pool_.get();
    const std::size_t lastLevel = levels_ - 1;
    int filled = 0;
    // Example with two levels, the last positional, and two characters weighing 30/05 and 31/05:
    // the bytes are 30 31 01 01 05 01 05, then one zero. The third byte is the separator, the
    // fourth and sixth are counts.
    while (filled < 8 && stream.level < levels_) {
        if (stream.offset == stream.size) {
            // No separator follows the last level. The stream stays at levels_, so further calls
            // return 0.
            if (++stream.level == levels_) break;
            chunk = chunk << 8 | kLevelSeparator;
            ++filled;
            stream.offset = 0;
            stream.ignored = 0;
            continue;
        }
        char32_t codePoint = stream.data[stream.offset];
        std::uint32_t width = 1;
        if (codePoint >= 0x80) {
            codePoint = (codePoint & 0x1F) << 6 | (stream.data[stream.offset + 1] & 0x3F);
            width = 2;
        }
        const Weights& weights = weights_[codePoint];
        const unsigned char* weight = pool + weights.offset[stream.level];
        const std::size_t weightLength = weights.length[stream.level];
        const bool positional = positionalLast_ && stream.level == lastLevel;
        unsigned char count[3];
        const std::size_t countLength = positional && weightLength != 0 ? EncodeCount(stream.ignored + 1u, count) : 0;
        const std::size_t pieceLength = countLength + weightLength;
        // emitted remembers how far a count and weight got when the chunk filled up. offset and
        // ignored stay unchanged until the piece is finished, so the next call rebuilds the same
        // piece and goes on inside it.
        while (stream.emitted < pieceLength && filled < 8) {
            const std::size_t at = stream.emitted++;
            chunk = chunk << 8 | (at < countLength ? count[at] : weight[at - countLength]);
            ++filled;
        }
        if (stream.emitted < pieceLength) break;
        stream.emitted = 0;
        stream.offset += width;
        if (positional) stream.ignored = weightLength == 0 ? static_cast<std::uint16_t>(stream.ignored + 1) : 0;
    }
    if (filled == 0) return 0;
    return chunk << (8 * (8 - filled));
}

// Reads from the start of the data whatever the stream's offset, so earlier NextChunk calls do not
// change the result.
bool Collation::MakeSortPrefix(const KeyStream& stream, std::size_t skip, SortPrefix& prefix) const {
    std::array<unsigned char, kPrefixBytes + 1> bytes{};
    std::size_t filled = 0;
    bool more = false;
    if (stream.level == KeyStream::kKeyBytes) {
        // Other texts give ranks under the model, and key bytes cannot be ordered against those.
        if (mode_ == Mode::Model) return false;
        // Capping skip keeps the subtractions from wrapping. A 40-byte key gives 31 bytes and more
        // at skip 0, and its last 9 bytes at skip 31.
        const std::size_t first = std::min<std::size_t>(skip, stream.size);
        filled = std::min(stream.size - first, kPrefixBytes);
        if (filled != 0) std::memcpy(bytes.data(), stream.data + first, filled);
        more = stream.size - first > kPrefixBytes;
    } else {
        std::size_t passed = 0;  // ranks before the ones wanted
        // Every character is looked at, so that a text gives a prefix at every skip or at none.
        for (std::size_t offset = 0; offset < stream.size;) {
            char32_t codePoint = stream.data[offset];
            if (codePoint < 0x80) {
                ++offset;
            } else {
                codePoint = (codePoint & 0x1F) << 6 | (stream.data[offset + 1] & 0x3F);
                offset += 2;
            }
            const Weights& weights = weights_[codePoint];
            if (!weights.ranked) return false;
            // The loop goes on after the prefix is full, because a later unranked character must
            // still make the result false.
            if (filled == kPrefixBytes) {
                more = more || weights.rankCount != 0;
                continue;
            }
            for (std::size_t i = 0; i < weights.rankCount; ++i) {
                if (passed < skip) {
                    ++passed;
                } else if (filled == kPrefixBytes) {
                    more = true;
                } else {
                    bytes[filled++] = weights.ranks[i];
                }
            }
        }
    }
    // Of two strings that share these 31 bytes, the one that goes on sorts after the one that
    // ends.
    bytes[kPrefixBytes] = more ? 1 : 0;
    for (std::size_t word = 0; word < prefix.size(); ++word) {
        std::uint64_t value;
        std::memcpy(&value, bytes.data() + 8 * word, 8);
        prefix[word] = __builtin_bswap64(value);
    }
    return true;
}

int Collation::Compare(std::string_view text1, std::string_view text2) const {
    thread_local KeyStorage storage;
    // Both keys may lie in storage at once; making the second does not move the first.
    storage.Clear();
    KeyStream stream1 = Stream(text1, storage);
    KeyStream stream2 = Stream(text2, storage);
    for (;;) {
        const std::uint64_t chunk1 = NextChunk(stream1);
        const std::uint64_t chunk2 = NextChunk(stream2);
        if (chunk1 != chunk2) return chunk1 < chunk2 ? -1 : 1;
        // The chunks are equal here, so a zero lowest byte means that both keys have ended.
        if ((chunk1 & 0xFF) == 0) return 0;
    }
}

}  // namespace pulsegram
