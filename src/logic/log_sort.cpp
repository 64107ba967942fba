#include "log_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pulsegram {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// The collation key of text in the locale: strcmp of two keys orders their texts as the
// locale collates them. Both CompareRows and the fast sort collate through these keys, because
// glibc's strcoll disagrees with its own strxfrm on some texts (a blank before an accented
// letter), and the two must give one order.
void MakeCollationKey(std::string_view text, std::string& terminated, std::string& key) {
    terminated.assign(text);
    // Keys of a column have similar lengths: the buffer left by the last key mostly fits.
    key.resize(std::max<std::size_t>(key.capacity(), 64));
    std::size_t length = std::strxfrm(key.data(), terminated.c_str(), key.size());
    if (length >= key.size()) {
        key.resize(length + 1);
        length = std::strxfrm(key.data(), terminated.c_str(), key.size());
    }
    key.resize(length);
}

int CollateTexts(std::string_view text1, std::string_view text2) {
    thread_local std::string terminated;
    thread_local std::string key1;
    thread_local std::string key2;
    MakeCollationKey(text1, terminated, key1);
    MakeCollationKey(text2, terminated, key2);
    return Sign(key1.compare(key2));
}

struct SortEntry {
    std::uint64_t chunk;  // 8 bytes of the key, big-endian, at the depth being sorted
    std::size_t keyOffset;
    std::uint32_t keyLength;
    std::uint32_t position;  // before the sort; breaks ties so equal texts keep their order
};

std::uint64_t KeyChunk(std::string_view key, std::size_t depth) {
    std::uint64_t chunk = 0;
    for (std::size_t i = depth * 8; i < depth * 8 + 8; ++i)
        chunk = (chunk << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return chunk;
}

// Collation keys of the rows at positions [first, last) into one buffer of their own.
// Neighbouring rows often hold the same text (an auto-sender repeats its message), and they
// share one key.
void MakeCollationKeys(const RowStore& rows, int key, std::size_t first, std::size_t last,
                       std::vector<SortEntry>& entries, std::string& keys) {
    std::string terminated;
    std::string transformed;
    std::string_view previousText;
    for (std::size_t position = first; position < last; ++position) {
        const std::string_view text = rows.Row(position).KeyText(key);
        SortEntry& entry = entries[position];
        entry.position = static_cast<std::uint32_t>(position);
        if (position > first && text == previousText) {
            const SortEntry& previous = entries[position - 1];
            entry.chunk = previous.chunk;
            entry.keyOffset = previous.keyOffset;
            entry.keyLength = previous.keyLength;
            continue;
        }
        previousText = text;
        MakeCollationKey(text, terminated, transformed);
        entry.chunk = KeyChunk(transformed, 0);
        entry.keyOffset = keys.size();
        entry.keyLength = static_cast<std::uint32_t>(transformed.size());
        keys += transformed;
    }
}

}  // namespace

int LogSortState::CompareRows(const RowRef* Row1, const RowRef* Row2, int Key) {
    if (Row1 == nullptr || Row2 == nullptr) return 0;
    int result = CollateTexts(Row1->KeyText(Key), Row2->KeyText(Key));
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
    std::vector<SortEntry> entries(count);
    // strxfrm costs more than the sort itself; the two halves are made side by side.
    const std::size_t middle = count / 2;
    std::string upperKeys;
    std::string lowerKeys;
    std::thread upperHalf([&] { MakeCollationKeys(rows, key, 0, middle, entries, upperKeys); });
    MakeCollationKeys(rows, key, middle, count, entries, lowerKeys);
    upperHalf.join();

    const auto keyText = [&](const SortEntry& entry) {
        const std::string& keys = entry.position < middle ? upperKeys : lowerKeys;
        return std::string_view(keys.data() + entry.keyOffset, entry.keyLength);
    };
    // Keys compare as byte strings (strcmp of two keys orders their texts as the locale
    // does). Sorting by 8-byte chunks, one depth at a time and only within runs that are
    // still equal, reads each key once per depth instead of at every comparison.
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::size_t depth;
    };
    std::vector<Run> runs{{0, count, 0}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(run.begin);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(run.end);
        std::sort(first, last, [descending](const SortEntry& a, const SortEntry& b) {
            if (a.chunk != b.chunk) return descending ? a.chunk > b.chunk : a.chunk < b.chunk;
            return a.position < b.position;
        });
        // A run of equal chunks is settled when all its keys end within them: equal texts,
        // already in their old order. A key that ends reads as zero bytes, which no key holds.
        for (std::size_t begin = run.begin; begin < run.end;) {
            std::size_t end = begin + 1;
            std::size_t longest = entries[begin].keyLength;
            for (; end < run.end && entries[end].chunk == entries[begin].chunk; ++end)
                longest = std::max<std::size_t>(longest, entries[end].keyLength);
            if (end - begin > 1 && longest > (run.depth + 1) * 8) {
                for (std::size_t i = begin; i < end; ++i) entries[i].chunk = KeyChunk(keyText(entries[i]), run.depth + 1);
                runs.push_back({begin, end, run.depth + 1});
            }
            begin = end;
        }
    }

    std::vector<std::uint32_t> order(count);
    std::transform(entries.begin(), entries.end(), order.begin(), [](const SortEntry& e) { return e.position; });
    rows.Reorder(order);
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
    const int image = state.LastSortAscending ? kSortAscendingImage : kSortDescendingImage;
    HeaderItems items{};
    for (int i = 0; i < kLogColumnCount; ++i) items[i] = ShowSortIndicator(kLogColumns[i].alignment, image, i == column);
    return items;
}

}  // namespace pulsegram
