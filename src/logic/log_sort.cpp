#include "logic/log_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "logic/action_images.h"
#include "logic/collation.h"

namespace pulsegram {
namespace {

// A row in the sort, by a stretch of its sort string (flipped for a descending sort, so that one
// ascending order serves both) and its position before the sort; the text is read again only
// where those stretches tie.
struct SortItem {
    Collation::SortPrefix prefix;
    const unsigned char* data;  // of its key stream
    std::uint32_t size;
    std::uint32_t position;
};

// A row that compares with the others by its key alone.
struct OtherItem {
    KeyStream stream;
    std::uint32_t position;
};

class RowSorter {
public:
    RowSorter(const Collation& collation, bool descending)
        : collation_(collation),
          flip_(descending ? ~std::uint64_t{0} : 0),
          descending_(descending),
          keyBytes_(collation.GetMode() != Collation::Mode::Model) {}

    // Items of the rows at positions [first, last), the ones with a sort prefix from items[first]
    // on; returns the end of those.
    std::size_t Start(const RowStore& rows, int key, std::size_t first, std::size_t last, std::vector<SortItem>& items,
                      std::vector<OtherItem>& others, KeyStorage& storage) const {
        std::size_t end = first;
        // The texts of a block of rows are looked up before any is read, so that their cache
        // misses overlap instead of coming one after another.
        constexpr std::size_t kBlock = 32;
        std::array<std::string_view, kBlock> texts;
        for (std::size_t blockStart = first; blockStart < last; blockStart += kBlock) {
            const std::size_t blockSize = std::min(kBlock, last - blockStart);
            for (std::size_t i = 0; i < blockSize; ++i) texts[i] = rows.Row(blockStart + i).KeyText(key);
            for (std::size_t i = 0; i < blockSize; ++i) {
                const std::size_t position = blockStart + i;
                const KeyStream stream = collation_.Stream(texts[i], storage);
                SortItem& item = items[end];
                if (MakePrefix(stream, 0, item.prefix)) {
                    item.data = stream.data;
                    item.size = stream.size;
                    item.position = static_cast<std::uint32_t>(position);
                    ++end;
                } else {
                    others.push_back({stream, static_cast<std::uint32_t>(position)});
                }
            }
        }
        return end;
    }

    // Orders items by their whole keys, equal keys by old position.
    void Sort(std::vector<SortItem>& items) const {
        std::sort(items.begin(), items.end(), ByPrefix);
        std::vector<Run> runs{{0, items.size(), Collation::kPrefixBytes}};
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            for (std::size_t begin = run.begin; begin < run.end;) {
                std::size_t end = begin + 1;
                bool sameText = true;
                for (; end < run.end && items[end].prefix == items[begin].prefix; ++end) {
                    if (end + 8 < run.end) __builtin_prefetch(items[end + 8].data);
                    sameText =
                        sameText && items[end].size == items[begin].size &&
                        (items[end].size == 0 || std::memcmp(items[end].data, items[begin].data, items[end].size) == 0);
                }
                // Rows of one text stay in their old order, which is theirs already.
                if (!sameText) Settle(items, {begin, end, run.depth}, runs);
                begin = end;
            }
        }
    }

    void Sort(std::vector<OtherItem>& others) const {
        std::sort(others.begin(), others.end(), [this](const OtherItem& a, const OtherItem& b) {
            return Before(a.stream, a.position, b.stream, b.position);
        });
    }

    // The old positions of items and others merged in the order of their keys.
    std::vector<std::uint32_t> Merge(const std::vector<SortItem>& items, const std::vector<OtherItem>& others) const {
        std::vector<std::uint32_t> order;
        order.reserve(items.size() + others.size());
        auto item = items.begin();
        auto other = others.begin();
        while (item != items.end() || other != others.end()) {
            if (other == others.end() ||
                (item != items.end() && Before(StreamOf(*item), item->position, other->stream, other->position))) {
                order.push_back((item++)->position);
            } else {
                order.push_back((other++)->position);
            }
        }
        return order;
    }

private:
    // Rows whose prefixes tie, and how far into their sort strings those prefixes reach.
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::size_t depth;
    };

    // A text that gives a prefix at one depth gives one at every depth.
    bool MakePrefix(const KeyStream& stream, std::size_t skip, Collation::SortPrefix& prefix) const {
        if (!collation_.MakeSortPrefix(stream, skip, prefix)) return false;
        for (std::uint64_t& word : prefix) word ^= flip_;
        return true;
    }

    static bool ByPrefix(const SortItem& a, const SortItem& b) {
        for (std::size_t word = 0; word < Collation::kPrefixWords; ++word)
            if (a.prefix[word] != b.prefix[word]) return a.prefix[word] < b.prefix[word];
        return a.position < b.position;
    }

    // Orders a run of rows with different texts: by the next stretch of their sort strings while
    // those go on, else (equal primary weights) by their whole keys.
    void Settle(std::vector<SortItem>& items, const Run& run, std::vector<Run>& runs) const {
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(run.begin);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(run.end);
        if (((first->prefix.back() ^ flip_) & 0xFF) != 0) {
            for (auto item = first; item != last; ++item) MakePrefix(StreamOf(*item), run.depth, item->prefix);
            std::sort(first, last, ByPrefix);
            runs.push_back({run.begin, run.end, run.depth + Collation::kPrefixBytes});
        } else {
            std::sort(first, last, [this](const SortItem& a, const SortItem& b) {
                return Before(StreamOf(a), a.position, StreamOf(b), b.position);
            });
        }
    }

    KeyStream StreamOf(const SortItem& item) const {
        KeyStream stream;
        stream.data = item.data;
        stream.size = item.size;
        if (keyBytes_) stream.level = KeyStream::kKeyBytes;
        return stream;
    }

    bool Before(KeyStream a, std::uint32_t positionA, KeyStream b, std::uint32_t positionB) const {
        for (;;) {
            const std::uint64_t chunkA = collation_.NextChunk(a);
            const std::uint64_t chunkB = collation_.NextChunk(b);
            if (chunkA != chunkB) return (chunkA < chunkB) != descending_;
            if ((chunkA & 0xFF) == 0) return positionA < positionB;
        }
    }

    const Collation& collation_;
    std::uint64_t flip_;
    bool descending_;
    bool keyBytes_;
};

}  // namespace

int LogSortState::CompareRows(const RowRef* Row1, const RowRef* Row2, int Key) {
    if (Row1 == nullptr || Row2 == nullptr) return 0;
    int result = Collation::Current().Compare(Row1->KeyText(Key), Row2->KeyText(Key));
    LastSortAscending = true;
    SortEverCompared = true;
    if (SortDescending[Key + 1]) {
        result = -result;
        LastSortAscending = false;
    }
    return result;
}

HeaderItem ShowSortIndicator(ColumnAlignment alignment, int ImageIndex, bool IsSorted) {
    if (IsSorted) return {kHeaderFormatString | kHeaderFormatBitmapOnRight | kHeaderFormatImage, ImageIndex};
    return {kHeaderFormatString | static_cast<int>(alignment), ImageIndex};
}

void SortRows(RowStore& rows, int key, bool descending) {
    const std::size_t count = rows.Size();
    if (count < 2) return;
    const RowSorter sorter(Collation::Current(), descending);
    std::vector<SortItem> items(count);
    std::vector<OtherItem> upperOthers;
    std::vector<OtherItem> lowerOthers;
    KeyStorage upperKeys;
    KeyStorage lowerKeys;
    // Reading the rows' texts, scattered over the arena, is most of this pass: the two halves
    // are read side by side.
    const std::size_t middle = count / 2;
    std::size_t upperEnd = 0;
    std::thread upperHalf([&] { upperEnd = sorter.Start(rows, key, 0, middle, items, upperOthers, upperKeys); });
    const std::size_t lowerEnd = sorter.Start(rows, key, middle, count, items, lowerOthers, lowerKeys);
    upperHalf.join();
    items.erase(std::move(items.begin() + static_cast<std::ptrdiff_t>(middle),
                          items.begin() + static_cast<std::ptrdiff_t>(lowerEnd),
                          items.begin() + static_cast<std::ptrdiff_t>(upperEnd)),
                items.end());
    upperOthers.insert(upperOthers.end(), lowerOthers.begin(), lowerOthers.end());

    sorter.Sort(items);
    sorter.Sort(upperOthers);
    rows.Reorder(sorter.Merge(items, upperOthers));
}

std::optional<HeaderItems> ClickColumn(LogSortState& state, RowStore& rows, int column) {
    const int key = column - 1;
    if (rows.Size() >= 2) {
        SortRows(rows, key, state.SortDescending[column]);
        // Every comparison of one sort leaves the same flags, so one real comparison records
        // what the last comparison of a sort through CompareRows would have left.
        const RowRef first = rows.Row(0);
        const RowRef second = rows.Row(1);
        state.CompareRows(&first, &second, key);
    }
    state.SortDescending[column] = !state.SortDescending[column];
    if (!state.SortEverCompared) return std::nullopt;
    const int image = ImageNumber(state.LastSortAscending ? ActionImage::SortAscending : ActionImage::SortDescending);
    HeaderItems items{};
    for (int i = 0; i < kLogColumnCount; ++i)
        items[i] = ShowSortIndicator(kLogColumns[i].alignment, image, i == column);
    return items;
}

}  // namespace pulsegram
