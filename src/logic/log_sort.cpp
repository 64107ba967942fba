#include "logic/log_sort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "logic/action_images.h"
#include "logic/collation.h"

namespace pulsegram {
namespace {

// A text in the ranking, by a stretch of its sort string and its index; the text is read again
// only where those stretches tie.
struct SortItem {
    Collation::SortPrefix prefix;
    const unsigned char* data;  // of its key stream
    std::uint32_t size;
    std::uint32_t index;
};

// Below this many texts a second thread costs more than it saves.
constexpr std::size_t kTextsForTwoThreads = 4096;

// The texts in the order of their keys, and where neighbours tie: tied[i] is 1 where items[i]
// has the key of items[i - 1].
struct SortedTexts {
    std::span<const SortItem> items;
    std::span<const std::uint8_t> tied;
    bool keyBytes;  // the items' streams are key bytes
};

class TextRanker {
public:
    explicit TextRanker(const Collation& collation)
        : collation_(collation), keyBytes_(collation.GetMode() != Collation::Mode::Model) {}

    bool KeyBytes() const { return keyBytes_; }

    // Items of the texts [first, last): those the model reads from items[first] on, the others
    // (whose keys come from strxfrm) from others[first] on. Returns the ends of the two.
    std::pair<std::size_t, std::size_t> Start(std::span<const std::string_view> texts, std::size_t first,
                                              std::size_t last, LargeArray<SortItem>& items,
                                              LargeArray<SortItem>& others, KeyStorage& storage) const {
        std::size_t itemsEnd = first;
        std::size_t othersEnd = first;
        for (std::size_t i = first; i < last; ++i) {
            const KeyStream stream = collation_.Stream(texts[i], storage);
            SortItem item{{}, stream.data, stream.size, static_cast<std::uint32_t>(i)};
            if (collation_.MakeSortPrefix(stream, 0, item.prefix)) {
                items[itemsEnd++] = item;
            } else {
                const KeyStream key = KeyBytesOf(stream, storage);
                item.data = key.data;
                item.size = key.size;
                KeyBytesPrefix(key, 0, item.prefix);
                others[othersEnd++] = item;
            }
        }
        return {itemsEnd, othersEnd};
    }

    // Orders items by their whole keys; tied (zeros before) as for SortedTexts.
    void Sort(std::span<SortItem> items, std::span<std::uint8_t> tied, bool keyBytes) const {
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
                if (end - begin > 1) {
                    if (sameText)
                        std::fill(tied.begin() + begin + 1, tied.begin() + end, 1);
                    else
                        Settle(items, tied, {begin, end, run.depth}, keyBytes, runs);
                }
                begin = end;
            }
        }
    }

    // Merges two sorted sets of texts and numbers their distinct keys. The second is put in
    // place by binary search, so a few texts there cost a few comparisons each.
    std::uint32_t Rank(const SortedTexts& main, const SortedTexts& rest, LargeArray<std::uint32_t>& rankOf) const {
        std::uint32_t rank = 0;
        bool any = false;
        KeyStream last;
        const SortedTexts* lastFrom = nullptr;
        const auto emit = [&](const SortedTexts& from, std::size_t i) {
            const KeyStream stream = StreamOf(from.items[i], from.keyBytes);
            // Neighbours in one set are known to tie or not; where the sets meet they are compared.
            if (any && !(lastFrom == &from && i > 0 ? from.tied[i] != 0 : Order(last, stream) == 0)) ++rank;
            rankOf[from.items[i].index] = rank;
            any = true;
            last = stream;
            lastFrom = &from;
        };
        std::size_t next = 0;
        for (std::size_t r = 0; r < rest.items.size(); ++r) {
            const KeyStream stream = StreamOf(rest.items[r], rest.keyBytes);
            // The main texts whose keys go before it or tie with it.
            const auto end = std::partition_point(
                main.items.begin() + next, main.items.end(),
                [&](const SortItem& item) { return Order(StreamOf(item, main.keyBytes), stream) <= 0; });
            for (const std::size_t stop = static_cast<std::size_t>(end - main.items.begin()); next < stop; ++next)
                emit(main, next);
            emit(rest, r);
        }
        for (; next < main.items.size(); ++next) emit(main, next);
        return any ? rank + 1 : 0;
    }

private:
    // Texts whose prefixes tie, and how far into their sort strings those prefixes reach.
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::size_t depth;
    };

    static bool ByPrefix(const SortItem& a, const SortItem& b) {
        for (std::size_t word = 0; word < Collation::kPrefixWords; ++word)
            if (a.prefix[word] != b.prefix[word]) return a.prefix[word] < b.prefix[word];
        return a.index < b.index;
    }

    // The key bytes from byte skip on, as a sort prefix: kPrefixBytes of them (zeros after the
    // end, which no key holds) and 1 when the key goes on past them.
    static void KeyBytesPrefix(const KeyStream& stream, std::size_t skip, Collation::SortPrefix& prefix) {
        std::array<unsigned char, Collation::kPrefixBytes + 1> bytes{};
        const std::size_t first = std::min<std::size_t>(skip, stream.size);
        const std::size_t filled = std::min(stream.size - first, Collation::kPrefixBytes);
        if (filled != 0) std::memcpy(bytes.data(), stream.data + first, filled);
        bytes[Collation::kPrefixBytes] = stream.size - first > Collation::kPrefixBytes ? 1 : 0;
        for (std::size_t word = 0; word < prefix.size(); ++word) {
            std::uint64_t value;
            std::memcpy(&value, bytes.data() + 8 * word, 8);
            prefix[word] = __builtin_bswap64(value);
        }
    }

    // The stream's key as bytes: itself when it is key bytes, else (a text that the model reads
    // but cannot rank) its key written out into storage.
    KeyStream KeyBytesOf(KeyStream stream, KeyStorage& storage) const {
        if (stream.level == KeyStream::kKeyBytes) return stream;
        thread_local std::vector<unsigned char> key;
        key.clear();
        for (;;) {
            const std::uint64_t chunk = collation_.NextChunk(stream);
            // No key holds a zero byte: the zeros are past its end.
            for (int shift = 56; shift >= 0 && ((chunk >> shift) & 0xFF) != 0; shift -= 8)
                key.push_back(static_cast<unsigned char>(chunk >> shift));
            if ((chunk & 0xFF) == 0) break;
        }
        KeyStream keyBytes;
        if (!key.empty()) {
            unsigned char* const bytes = storage.Reserve(key.size());
            std::memcpy(bytes, key.data(), key.size());
            storage.Commit(key.size());
            keyBytes.data = bytes;
        }
        keyBytes.size = static_cast<std::uint32_t>(key.size());
        keyBytes.level = KeyStream::kKeyBytes;
        return keyBytes;
    }

    // Orders a run of different texts: by the next stretch of their sort strings while those go
    // on, else (equal primary weights) by their whole keys.
    void Settle(std::span<SortItem> items, std::span<std::uint8_t> tied, const Run& run, bool keyBytes,
                std::vector<Run>& runs) const {
        SortItem* const first = items.data() + run.begin;
        SortItem* const last = items.data() + run.end;
        if ((first->prefix.back() & 0xFF) != 0) {
            for (SortItem* item = first; item != last; ++item) {
                if (keyBytes)
                    KeyBytesPrefix(StreamOf(*item, true), run.depth, item->prefix);
                else
                    collation_.MakeSortPrefix(StreamOf(*item, false), run.depth, item->prefix);
            }
            std::sort(first, last, ByPrefix);
            runs.push_back({run.begin, run.end, run.depth + Collation::kPrefixBytes});
        } else {
            std::sort(first, last, [&](const SortItem& a, const SortItem& b) {
                const int order = Order(StreamOf(a, keyBytes), StreamOf(b, keyBytes));
                return order != 0 ? order < 0 : a.index < b.index;
            });
            for (std::size_t i = run.begin + 1; i < run.end; ++i)
                tied[i] = Order(StreamOf(items[i - 1], keyBytes), StreamOf(items[i], keyBytes)) == 0 ? 1 : 0;
        }
    }

    static KeyStream StreamOf(const SortItem& item, bool keyBytes) {
        KeyStream stream;
        stream.data = item.data;
        stream.size = item.size;
        if (keyBytes) stream.level = KeyStream::kKeyBytes;
        return stream;
    }

    // Negative, zero or positive as the key of a sorts before, with or after that of b.
    int Order(KeyStream a, KeyStream b) const {
        for (;;) {
            const std::uint64_t chunkA = collation_.NextChunk(a);
            const std::uint64_t chunkB = collation_.NextChunk(b);
            if (chunkA != chunkB) return chunkA < chunkB ? -1 : 1;
            if ((chunkA & 0xFF) == 0) return 0;
        }
    }

    const Collation& collation_;
    bool keyBytes_;
};

}  // namespace

std::uint32_t RankTexts(std::span<const std::string_view> texts, LargeArray<std::uint32_t>& rankOf) {
    rankOf = LargeArray<std::uint32_t>(texts.size());
    if (texts.empty()) return 0;
    const TextRanker ranker(Collation::Current());
    // Room for every text on both sides; only what is written takes memory.
    LargeArray<SortItem> items(texts.size());
    LargeArray<SortItem> others(texts.size());
    KeyStorage upperKeys;
    KeyStorage lowerKeys;
    // Making the sort prefixes is most of this pass: the two halves are made side by side.
    const std::size_t count = texts.size();
    const std::size_t middle = count >= kTextsForTwoThreads ? count / 2 : count;
    std::pair<std::size_t, std::size_t> upperEnds{0, 0};
    std::pair<std::size_t, std::size_t> lowerEnds{middle, middle};
    if (middle < count) {
        std::thread upperHalf([&] { upperEnds = ranker.Start(texts, 0, middle, items, others, upperKeys); });
        lowerEnds = ranker.Start(texts, middle, count, items, others, lowerKeys);
        upperHalf.join();
    } else {
        upperEnds = ranker.Start(texts, 0, count, items, others, upperKeys);
    }
    for (LargeArray<SortItem>* const kind : {&items, &others}) {
        const std::size_t upperEnd = kind == &items ? upperEnds.first : upperEnds.second;
        const std::size_t lowerEnd = kind == &items ? lowerEnds.first : lowerEnds.second;
        std::move(kind->begin() + middle, kind->begin() + lowerEnd, kind->begin() + upperEnd);
        kind->Truncate(upperEnd + (lowerEnd - middle));
    }

    // Texts the model reads, by the sort strings it makes; the others by their key bytes.
    LargeArray<std::uint8_t> tied(items.size());
    ranker.Sort({items.data(), items.size()}, {tied.data(), tied.size()}, ranker.KeyBytes());
    LargeArray<std::uint8_t> othersTied(others.size());
    ranker.Sort({others.data(), others.size()}, {othersTied.data(), othersTied.size()}, true);
    const SortedTexts model{{items.data(), items.size()}, {tied.data(), tied.size()}, ranker.KeyBytes()};
    const SortedTexts keyed{{others.data(), others.size()}, {othersTied.data(), othersTied.size()}, true};
    // The fewer go into the more by binary search.
    if (others.size() > items.size()) return ranker.Rank(keyed, model, rankOf);
    return ranker.Rank(model, keyed, rankOf);
}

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

void SortRows(RowStore& rows, int key, bool descending, std::span<std::size_t> follow) {
    const std::size_t count = rows.Size();
    if (count < 2) return;
    LargeArray<std::uint32_t> rankOf;
    std::uint32_t ranks = 0;
    {
        const LargeArray<std::string_view> texts = rows.KeyTexts(key);
        ranks = RankTexts({texts.data(), texts.size()}, rankOf);
    }
    // All keys equal: every row keeps its place.
    if (ranks < 2) return;
    if (descending)
        for (std::uint32_t& rank : rankOf) rank = ranks - 1 - rank;

    // A stable counting sort by rank: the rows are taken from the top down to the places of
    // their ranks. Plain pointers keep the loops over a hundred million rows fast in any build.
    LargeArray<std::uint32_t> rankOfRows(count);
    std::uint32_t* const rankOfRow = rankOfRows.data();
    rows.RankRows(key, rankOf.data(), rankOfRow);
    rankOf = {};
    LargeArray<std::uint32_t> places(std::size_t{ranks} + 1);
    std::uint32_t* const next = places.data();
    for (std::size_t id = 0; id < count; ++id) ++next[std::size_t{rankOfRow[id]} + 1];
    for (std::size_t rank = 1; rank <= ranks; ++rank) next[rank] += next[rank - 1];

    // The followed rows, by their old positions.
    std::vector<std::pair<std::size_t, std::size_t>> followed;
    for (std::size_t i = 0; i < follow.size(); ++i) followed.emplace_back(follow[i], i);
    std::sort(followed.begin(), followed.end());
    followed.emplace_back(SIZE_MAX, 0);
    std::size_t nextFollowed = 0;

    RowStore::RowIds ids(count);
    RowStore::RowId* const order = ids.data();
    // The rows that came after the last sort stand above the rows it ordered.
    const RowStore::RowId* const sorted = rows.SortedIds().data();
    const std::size_t newer = count - rows.SortedIds().size();
    for (std::size_t position = 0; position < count; ++position) {
        const RowStore::RowId id =
            position < newer ? static_cast<RowStore::RowId>(count - 1 - position) : sorted[position - newer];
        const std::uint32_t place = next[rankOfRow[id]]++;
        order[place] = id;
        for (; followed[nextFollowed].first == position; ++nextFollowed) follow[followed[nextFollowed].second] = place;
    }
    rankOfRows = {};
    rows.Arrange(std::move(ids));
}

std::optional<HeaderItems> ClickColumn(LogSortState& state, RowStore& rows, int column, std::span<std::size_t> follow) {
    const int key = column - 1;
    if (rows.Size() >= 2) {
        SortRows(rows, key, state.SortDescending[column], follow);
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
