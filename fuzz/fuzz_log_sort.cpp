// The log table's column clicks over any rows: after each click the rows are the rows before
// it in the order a stable sort by collation keys gives (made here with strxfrm), every
// neighbouring pair is in order by CompareRows, and the direction flags, the comparison flags
// and the header items are those a small model of the table predicts. Rows are also inserted
// between clicks, so sorts meet rows that arrived after an earlier sort.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/log_sort.h"
#include "logic/row_store.h"

namespace {

using pulsegram::HeaderItems;
using pulsegram::kLogColumnCount;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct ModelRow {
    std::string caption;
    std::vector<std::string> subItems;  // 0 to 4 of them

    // Key -1 is the caption and keys from 0 up are the sub-items. A row too short to have the
    // sub-item sorts as if its text were empty.
    const std::string& KeyText(int key) const {
        // Static because the method returns a reference, which must outlive the call.
        static const std::string empty;
        if (key < 0) return caption;
        return static_cast<std::size_t>(key) < subItems.size() ? subItems[static_cast<std::size_t>(key)] : empty;
    }
};

// Comparing two of these keys byte by byte gives the order strcoll gives in the current locale, so
// keys made under different locales must not be mixed. Texts are read as C strings: two that
// differ only after a NUL get equal keys and count as ties.
std::string CollationKey(const std::string& text) {
    const std::size_t length = std::strxfrm(nullptr, text.c_str(), 0);
    // The extra byte is for the terminator that strxfrm writes; the resize below drops it again.
    std::string key(length + 1, '\0');
    std::strxfrm(key.data(), text.c_str(), key.size());
    key.resize(length);
    return key;
}

struct Model {
    std::vector<ModelRow> rows;
    std::array<bool, kLogColumnCount> descending{};
    bool lastAscending = false;
    bool everCompared = false;

    // Predicts one click: sorts the rows, flips the column's direction and returns the header
    // items, or nothing while no sort has yet had two rows to compare.
    std::optional<HeaderItems> Click(int column) {
        const int key = column - 1;
        if (rows.size() >= 2) {
            std::vector<std::pair<std::string, ModelRow>> keyed;
            // The key is complete before the row's texts are moved out, since std::move itself
            // moves nothing until the pair is built.
            for (ModelRow& row : rows) keyed.emplace_back(CollationKey(row.KeyText(key)), std::move(row));
            // The direction is the flag's value before this click, so a column's first click sorts
            // ascending and its second descending.
            const bool down = descending[static_cast<std::size_t>(column)];
            std::stable_sort(keyed.begin(), keyed.end(), [down](const auto& a, const auto& b) {
                // Descending swaps the operands instead of reversing the result, so rows with
                // equal keys keep their earlier order in both directions.
                return down ? b.first < a.first : a.first < b.first;
            });
            for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].second);
            lastAscending = !down;
            everCompared = true;
        }
        // Flips even when there were too few rows to sort: a first click on a one-row table makes
        // the next click on that column descending.
        descending[static_cast<std::size_t>(column)] = !descending[static_cast<std::size_t>(column)];
        if (!everCompared) return std::nullopt;
        HeaderItems items{};
        // The clicked column differs from the others in the first value only; the second follows
        // the direction of the last sort in all of them.
        for (int i = 0; i < kLogColumnCount; ++i)
            items[static_cast<std::size_t>(i)] = i == column ? pulsegram::HeaderItem{0x5800, lastAscending ? 6 : 7}
                                                             : pulsegram::HeaderItem{0x4000, lastAscending ? 6 : 7};
        return items;
    }
};

bool SameRow(const pulsegram::RowRef& stored, const ModelRow& expected) {
    if (stored.Caption() != expected.caption || stored.SubItemCount() != expected.subItems.size()) return false;
    for (std::size_t k = 0; k < expected.subItems.size(); ++k)
        if (stored.SubItem(k) != expected.subItems[k]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Byte order and a real locale's collation, whose keys are nothing like the texts.
    static const char* currentLocale = nullptr;
    const char* const locale = input.ConsumeBool() ? "en_US.UTF-8" : "C";
    // The locale is process-wide and outlasts one input, so it is set only on a change. Comparing
    // pointers is enough because both come from the literals above.
    if (locale != currentLocale) {
        Check(std::setlocale(LC_ALL, locale) != nullptr);
        currentLocale = locale;
    }

    pulsegram::RowStore store;
    pulsegram::LogSortState state;
    Model model;
    for (int step = 0; step < 200 && input.remaining_bytes() > 0; ++step) {
        // The lower half of the range clicks the column of that number, the upper half inserts a
        // row, so both are equally likely.
        const auto operation = input.ConsumeIntegralInRange<int>(0, 2 * kLogColumnCount - 1);
        if (operation >= kLogColumnCount) {
            ModelRow row;
            row.caption = input.ConsumeRandomLengthString(24);
            const auto subItems = input.ConsumeIntegralInRange<std::size_t>(0, 4);
            for (std::size_t k = 0; k < subItems; ++k) row.subItems.push_back(input.ConsumeRandomLengthString(24));
            std::vector<std::string_view> views(row.subItems.begin(), row.subItems.end());
            // The store takes the row before the model does, because caption and views refer to
            // strings that the move below takes away.
            store.PushFront(row.caption, views);
            model.rows.insert(model.rows.begin(), std::move(row));
            continue;
        }
        const int column = operation;
        // The click flips the column's flag, so the neighbours below are compared with the state
        // from before it; the new state would expect the opposite order.
        pulsegram::LogSortState before = state;
        const std::optional<HeaderItems> header = pulsegram::ClickColumn(state, store, column);
        const std::optional<HeaderItems> expectedHeader = model.Click(column);

        Check(header == expectedHeader);
        Check(state.SortDescending == model.descending && state.SortEverCompared == model.everCompared);
        // Until two rows have been compared there is no last direction to hold the table to.
        if (model.everCompared) Check(state.LastSortAscending == model.lastAscending);
        Check(store.Size() == model.rows.size());
        for (std::size_t i = 0; i < store.Size(); ++i) Check(SameRow(store.Row(i), model.rows[i]));
        for (std::size_t i = 1; i < store.Size(); ++i) {
            const pulsegram::RowRef upper = store.Row(i - 1);
            const pulsegram::RowRef lower = store.Row(i);
            Check(before.CompareRows(&upper, &lower, column - 1) <= 0);
        }
    }
    return 0;
}
