#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pulsegram {

// Holds the collation keys made for texts that the character model cannot read. The keys stay
// where they are until Clear or the end of the storage.
class KeyStorage {
public:
    // Room for a key of up to bytes bytes.
    unsigned char* Reserve(std::size_t bytes);
    // Keeps the first bytes of the last reservation.
    void Commit(std::size_t bytes) { used_ += bytes; }
    // Forgets all keys but keeps the first block for the next ones.
    void Clear();

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

// Reads the collation key of one text 8 bytes at a time, either from the key's bytes or made on
// the fly from the text's characters.
struct KeyStream {
    const unsigned char* data = nullptr;  // the text, or the key bytes when level is kKeyBytes
    std::uint32_t size = 0;
    std::uint32_t offset = 0;   // of the next character of the text, or of the next key byte
    std::uint8_t level = 0;     // the collation level being read from the text
    std::uint8_t emitted = 0;   // bytes of the next character's weight already read
    std::uint16_t ignored = 0;  // characters without weight since the last weight, on a positional level

    static constexpr std::uint8_t kKeyBytes = 0xFF;
};

// The collation of the current LC_COLLATE locale, exactly as strxfrm keys order texts, and fast.
//
// glibc's key of a text is, level by level, the concatenated weights of its characters (a
// character without weight on a level adds nothing), the levels separated by a 0x01 byte; on a
// positional level each weight is preceded by one more than the number of weightless characters
// before it. So the key of a text can be made from the weights of its single characters, read
// from the keys strxfrm gives for those characters, without calling strxfrm per text. The model
// is trusted only where it is proven: at first use its keys must equal strxfrm's for every ASCII
// character, every pair of them and a few thousand mixed texts, else it is not used at all; a
// two-byte UTF-8 character joins it on first sight only if it also gives strxfrm's keys alone,
// doubled and paired with every ASCII and every admitted character. Texts holding anything else
// (contractions such as "l·" fail those checks) get their keys from strxfrm. Either way the key
// bytes are the same, so the two kinds mix in one order. Byte-order locales (C, POSIX, C.UTF-8)
// compare the texts' own bytes.
class Collation {
public:
    using KeyFunction = std::size_t (*)(char* dest, const char* src, std::size_t n);

    enum class Mode {
        Bytes,  // the key is the text itself
        Model,  // keys come from the character model where it reaches
        Keys,   // every key comes from makeKey
    };

    // The collation of the locale that LC_COLLATE names now, made and checked on first use.
    static const Collation& Current();

    // A collation whose keys are those makeKey gives (strxfrm's form) in the current locale.
    explicit Collation(KeyFunction makeKey);

    Mode GetMode() const { return mode_; }

    // A sort holds a stretch of each row's sort string (see MakeSortPrefix) in these words.
    static constexpr std::size_t kPrefixWords = 4;
    static constexpr std::size_t kPrefixBytes = 8 * kPrefixWords - 1;
    using SortPrefix = std::array<std::uint64_t, kPrefixWords>;

    // Negative, zero or positive as the key of text1 sorts before, with or after that of text2.
    // A text ends at its first zero byte, as a C string does.
    int Compare(std::string_view text1, std::string_view text2) const;

    // Starts reading the key of text, which must outlive the stream; a key made by makeKey goes
    // to storage.
    KeyStream Stream(std::string_view text, KeyStorage& storage) const;

    // The next 8 bytes of the key, the first in the most significant byte, zero bytes after its
    // end. No key holds a zero byte, so the key has ended where the lowest byte is zero.
    std::uint64_t NextChunk(KeyStream& stream) const;

    // The stream's sort string from byte skip on: kPrefixBytes bytes (zeros after its end) and a
    // byte that is 1 when it goes on past them. Where the sort strings of two texts differ, they
    // order as the texts' keys; so two texts that agree before skip and have different prefixes
    // there order as the prefixes do (the words in turn, as unsigned numbers). Under the model
    // the sort string is the text's primary weights as one-byte ranks, which reach twice as many
    // characters as the key's bytes would, and equal sort strings leave the lower levels to the
    // keys; otherwise it is the key itself. False for key bytes under the model and for texts
    // with a character whose primary weight has no rank: these compare by their keys alone.
    bool MakeSortPrefix(const KeyStream& stream, std::size_t skip, SortPrefix& prefix) const;

private:
    static constexpr std::size_t kMaxLevels = 6;
    // Characters of one or two UTF-8 bytes: the model's reach.
    static constexpr std::size_t kCodePoints = 0x800;

    enum : std::uint8_t { kUnknown, kModelled, kNotModelled };

    static constexpr std::size_t kMaxRanks = 7;

    struct Weights {
        std::array<std::uint16_t, kMaxLevels> offset{};  // into the weight pool
        std::array<std::uint8_t, kMaxLevels> length{};
        std::array<std::uint8_t, kMaxRanks> ranks{};  // of the primary weights
        std::uint8_t rankCount = 0;
        bool ranked = false;
    };

    bool Learn(char32_t codePoint, std::string_view character) const;
    void Rank(Weights& weights) const;
    bool Modelled(char32_t codePoint) const;
    bool Admit(char32_t codePoint) const;
    bool MatchesKeys(std::string_view text) const;
    bool SelfCheck() const;
    std::string MakeKey(std::string_view text) const;
    KeyStream KeyBytesStream(std::string_view text, KeyStorage& storage) const;

    KeyFunction makeKey_;
    Mode mode_ = Mode::Keys;
    std::size_t levels_ = 0;
    bool positionalLast_ = false;
    bool utf8_ = false;
    // The primary weights of the ASCII characters, in order: a weight's rank is its index + 1.
    std::vector<char32_t> primaryWeights_;

    // The model grows when a text brings a new character, possibly on several threads at once;
    // a character's weights are written before its state says kModelled, and never move.
    mutable std::mutex admitting_;
    mutable std::array<std::atomic<std::uint8_t>, kCodePoints> states_{};
    mutable std::array<Weights, kCodePoints> weights_{};
    std::unique_ptr<unsigned char[]> pool_;
    mutable std::size_t poolUsed_ = 0;
    mutable std::vector<std::string> admitted_;  // non-ASCII characters in the model, as UTF-8
};

}  // namespace pulsegram
