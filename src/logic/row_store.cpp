#include "logic/row_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace pulsegram {
namespace {

// Large enough that the chunk list stays short, small enough that a cleared table gives its
// memory back promptly.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::size_t LengthPrefixBytes(std::size_t length) {
    std::size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

unsigned char* WriteField(unsigned char* out, std::string_view text) {
    std::size_t length = text.size();
    while (length >= 0x80) {
        *out++ = static_cast<unsigned char>(length | 0x80);
        length >>= 7;
    }
    *out++ = static_cast<unsigned char>(length);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Reads the field at in and moves in past it.
std::string_view ReadField(const unsigned char*& in) {
    std::size_t length = 0;
    int shift = 0;
    while (*in & 0x80) {
        length |= std::size_t{*in++ & 0x7Fu} << shift;
        shift += 7;
    }
    length |= std::size_t{*in++} << shift;
    const auto* text = reinterpret_cast<const char*>(in);
    in += length;
    return {text, length};
}

}  // namespace

std::string_view RowRef::Caption() const {
    const unsigned char* in = encoded_ + 1;
    return ReadField(in);
}

std::string_view RowRef::SubItem(std::size_t k) const {
    if (k >= SubItemCount()) return {};
    const unsigned char* in = encoded_ + 1;
    ReadField(in);
    for (std::size_t i = 0; i < k; ++i) ReadField(in);
    return ReadField(in);
}

std::string_view RowRef::KeyText(int key) const { return key < 0 ? Caption() : SubItem(static_cast<std::size_t>(key)); }

void RowStore::PushFront(const LogRow& row) {
    std::array<std::string_view, kLogColumnCount> texts;
    std::copy(row.texts.begin(), row.texts.end(), texts.begin());
    PushFront(texts.front(), std::span(texts).subspan(1));
}

void RowStore::PushFront(std::string_view caption, std::span<const std::string_view> subItems) {
    if (subItems.size() > 255) throw std::invalid_argument("A log row holds at most 255 sub-items");
    std::size_t bytes = 1 + LengthPrefixBytes(caption.size()) + caption.size();
    for (std::string_view text : subItems) bytes += LengthPrefixBytes(text.size()) + text.size();
    RowId id = 0;
    unsigned char* out = Allocate(bytes, id);
    *out++ = static_cast<unsigned char>(subItems.size());
    out = WriteField(out, caption);
    for (std::string_view text : subItems) out = WriteField(out, text);
    order_.push_front(id);
}

unsigned char* RowStore::Allocate(std::size_t bytes, RowId& id) {
    if (chunks_.empty() || chunkCapacity_ - chunkUsed_ < bytes) {
        chunkCapacity_ = std::max(kChunkBytes, bytes);
        chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkCapacity_));
        chunkUsed_ = 0;
    }
    id = (RowId{chunks_.size() - 1} << 32) | chunkUsed_;
    unsigned char* out = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += bytes;
    return out;
}

void RowStore::Reorder(std::span<const std::uint32_t> order) {
    std::deque<RowId> reordered;
    for (std::uint32_t from : order) reordered.push_back(order_[from]);
    order_.swap(reordered);
}

void RowStore::Clear() {
    order_.clear();
    order_.shrink_to_fit();
    chunks_.clear();
    chunks_.shrink_to_fit();
    chunkUsed_ = 0;
    chunkCapacity_ = 0;
}

}  // namespace pulsegram
