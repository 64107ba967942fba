#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "logic/large_array.h"
#include "logic/log_table.h"

namespace pulsegram {

// One row of a RowStore, read in place. Its texts stay valid until the store is cleared.
class RowRef {
public:
    RowRef(const unsigned char* page, const unsigned char* slot) : page_(page), slot_(slot) {}

    std::string_view Caption() const { return KeyText(-1); }
    std::size_t SubItemCount() const;
    // Sub-item k, or the empty text for a row that has k or fewer sub-items.
    std::string_view SubItem(std::size_t k) const;
    // The text a sort key selects: -1 the caption, k >= 0 sub-item k.
    std::string_view KeyText(int key) const;
    std::string_view Text(LogColumn column) const { return KeyText(SortKey(column)); }

private:
    const unsigned char* page_;
    const unsigned char* slot_;
};

// The rows of the log table in display order, position 0 at the top.
//
// A log repeats its texts: the auto-sender adds a thousand rows a second that differ only in a
// date-time text that changes once a second. So the rows live in pages of 64 KiB, filled in the
// order the rows came, each holding its texts once: a row is a slot of one 16-bit offset per
// column, and a text that the page already holds is not stored again. A row of the auto-sender
// costs its 10-byte slot; a row of new texts costs the texts with a length byte each, and the
// slot. Texts longer than a page should hold live outside the pages, once each.
//
// Rows are named by their number in the order they came (RowId). The display order needs no
// memory until a sort: the rows then sit in the order the sort gave, as one id each, and rows
// that come after it stand above them, newest first.
class RowStore {
public:
    // Names a row for as long as it is stored, wherever sorts move it.
    using RowId = std::uint32_t;
    static constexpr std::size_t kMaxRows = std::numeric_limits<RowId>::max();
    using RowIds = LargeArray<RowId>;

    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    void PushFront(const LogRow& row);
    // At most 255 sub-items. Throws std::length_error when the store holds kMaxRows rows.
    void PushFront(std::string_view caption, std::span<const std::string_view> subItems);
    // Puts copies rows of row's texts at the top, as that many PushFront calls would, at the
    // speed of copying their slots: how tests and benchmarks fill a table of a hundred million
    // rows. Throws std::length_error, and stores nothing, when they would pass kMaxRows.
    void PushFrontCopies(const LogRow& row, std::size_t copies);

    std::size_t Size() const { return size_; }
    RowRef Row(std::size_t position) const { return RowOf(IdAt(position)); }
    RowId IdAt(std::size_t position) const {
        const std::size_t newer = size_ - sorted_.size();
        if (position < newer) return static_cast<RowId>(size_ - 1 - position);
        return sorted_[position - newer];
    }
    RowRef RowOf(RowId id) const;

    // The rows from the top down are those that came after the last sort, newest first (ids
    // Size() - 1 down to SortedIds().size()), then these.
    std::span<const RowId> SortedIds() const { return sorted_; }

    // Moves the row at position order[i] to position i; order is a permutation of the positions.
    void Reorder(std::span<const std::uint32_t> order);
    // Puts the row ids[i] at position i; ids is a permutation of the ids.
    void Arrange(RowIds ids);
    // Removes every row and gives the memory back.
    void Clear();

    // The texts a key selects (see RowRef::KeyText), as stored: each text of each page once, so
    // that a text can be there several times, but not once a row.
    LargeArray<std::string_view> KeyTexts(int key) const;
    // For every row id, rankOfRow[id] = rankOfText[i], where i is the number of the row's text in
    // KeyTexts(key); rankOfRow has room for Size() ranks.
    void RankRows(int key, const std::uint32_t* rankOfText, std::uint32_t* rankOfRow) const;

    // The bytes the rows hold now: the pages in use, long texts and the order.
    std::size_t HeldBytes() const;

private:
    struct Page {
        unsigned char* bytes;
        RowId firstRow;
        bool allRegular;  // every row has one text a column
    };
    class Slabs;
    class PageTexts;

    std::size_t PageRows(std::size_t page) const;
    void Push(std::span<const std::string_view> texts);
    template <bool kRankRows>
    std::size_t ScanKeyTexts(int key, std::string_view* texts, const std::uint32_t* rankOfText,
                             std::uint32_t* rankOfRow) const;
    bool Place(std::span<const std::string_view> texts, bool regular, bool outside);
    bool FindOrAdd(std::string_view text, bool outside, std::uint16_t& offset);
    unsigned char* Reserve(std::size_t bytes);
    const std::string* OutsideText(std::string_view text);
    void OpenPage();

    std::unique_ptr<Slabs> slabs_;
    std::vector<Page> pages_;
    std::size_t slotsEnd_ = 0;  // of the last page
    std::size_t textsStart_ = 0;
    // The texts of the last page, to find a repeated one; and the last row's offsets there.
    std::unique_ptr<PageTexts> pageTexts_;
    std::array<std::uint16_t, kLogColumnCount> lastOffsets_{};
    bool lastRegular_ = false;
    std::size_t size_ = 0;
    // The rows of the last sort, from the top down; every row that came after stands above them.
    RowIds sorted_;
    // Texts too long for a page, once each.
    std::deque<std::string> outsideTexts_;
    std::unordered_map<std::string_view, const std::string*> outsideIndex_;
    std::size_t outsideBytes_ = 0;
};

}  // namespace pulsegram
