#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "logic/large_array.h"
#include "logic/log_table.h"
#include "logic/row_store.h"

namespace pulsegram {

// Header item formats, as the header control knows them.
inline constexpr int kHeaderFormatString = 0x4000;
inline constexpr int kHeaderFormatBitmapOnRight = 0x1000;
inline constexpr int kHeaderFormatImage = 0x0800;

// What one column's header item shows: its format and its image number. The image is shown
// only when the format says so, to the right of the caption when it says that as well.
struct HeaderItem {
    int format;
    int image;
    bool operator==(const HeaderItem&) const = default;
};

using HeaderItems = std::array<HeaderItem, kLogColumnCount>;

// The sort state of one log table, alive as long as the table: it outlives Clear.
class LogSortState {
public:
    // True means that the next sort by that column number runs descending.
    std::array<bool, kLogColumnCount> SortDescending{};
    // Written by every comparison; meaningful once SortEverCompared is true.
    bool LastSortAscending = false;
    bool SortEverCompared = false;

    // Orders two rows by the text Key selects (-1 the caption, k >= 0 sub-item k, the empty
    // text for a missing sub-item) with the collation of the user's locale (LC_COLLATE) as its
    // strxfrm keys order texts, case-sensitive, negated when the key's column sorts descending.
    // A missing row compares equal and changes nothing.
    int CompareRows(const RowRef* Row1, const RowRef* Row2, int Key);
};

// The header item of column i: the triangle image to the right of the caption when the
// column is the sorted one, else the caption alone with the column's alignment.
HeaderItem ShowSortIndicator(ColumnAlignment alignment, int ImageIndex, bool IsSorted);

// Reorders rows as a sort through CompareRows with Key = key and the column's direction would:
// the same order wherever the key texts differ; rows with equal texts keep their order. The
// texts are ranked once each as the store holds them (see RowStore::KeyTexts), and the
// rows then ordered by the ranks of their texts. follow holds positions of rows before the sort;
// each is replaced by that row's position after it.
void SortRows(RowStore& rows, int key, bool descending, std::span<std::size_t> follow = {});

// Ranks texts by the collation of the user's locale: rankOf[i] is the rank of texts[i], equal
// for texts that compare equal, from 0 up without gaps. Returns the number of ranks.
std::uint32_t RankTexts(std::span<const std::string_view> texts, LargeArray<std::uint32_t>& rankOf);

// A click on column number column: sorts the rows by its key, toggles its direction flag and
// gives the header items of all columns, or nothing while no comparison has ever run (the
// header then stays as it is). follow: as for SortRows.
std::optional<HeaderItems> ClickColumn(LogSortState& state, RowStore& rows, int column,
                                       std::span<std::size_t> follow = {});

}  // namespace pulsegram
