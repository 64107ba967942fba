#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "logic/log_table.h"

namespace pulsegram {

// One row of a RowStore, read in place. Its texts stay valid until the store is cleared.
class RowRef {
public:
    explicit RowRef(const unsigned char* encoded) : encoded_(encoded) {}

    std::string_view Caption() const;
    std::size_t SubItemCount() const { return encoded_[0]; }
    // Sub-item k, or the empty text for a row that has k or fewer sub-items.
    std::string_view SubItem(std::size_t k) const;
    // The text a sort key selects: -1 the caption, k >= 0 sub-item k.
    std::string_view KeyText(int key) const;
    std::string_view Text(LogColumn column) const { return KeyText(SortKey(column)); }

private:
    const unsigned char* encoded_;
};

// The rows of the log table in display order, position 0 at the top. Texts live in chunks of
// one byte arena as length-prefixed fields, so a row costs its text bytes plus a few bytes of
// bookkeeping and no allocation of its own; the display order is a deque of row ids, which
// takes rows at the top in O(1) and is permuted by a sort without touching the texts.
class RowStore {
public:
    // Names a row for as long as it is stored, wherever sorts move it.
    using RowId = std::uint64_t;

    void PushFront(const LogRow& row);
    // At most 255 sub-items.
    void PushFront(std::string_view caption, std::span<const std::string_view> subItems);

    std::size_t Size() const { return order_.size(); }
    RowRef Row(std::size_t position) const { return RowOf(order_[position]); }
    RowId IdAt(std::size_t position) const { return order_[position]; }
    RowRef RowOf(RowId id) const { return RowRef(chunks_[id >> 32].get() + (id & 0xFFFFFFFFu)); }

    // Moves the row at position order[i] to position i; order is a permutation of the positions.
    void Reorder(std::span<const std::uint32_t> order);
    void Clear();

private:
    unsigned char* Allocate(std::size_t bytes, RowId& id);

    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
    std::size_t chunkCapacity_ = 0;
    std::deque<RowId> order_;
};

}  // namespace pulsegram
