#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "logic/log_sort.h"
#include "logic/row_store.h"

namespace pulsegram {

// The row ids from the top down.
inline std::vector<RowStore::RowId> RowIds(const RowStore& rows) {
    std::vector<RowStore::RowId> ids;
    for (std::size_t position = 0; position < rows.Size(); ++position) ids.push_back(rows.IdAt(position));
    return ids;
}

// The order a click on column would give, made the slow and plain way: a stable sort of the
// present order through CompareRows.
inline std::vector<RowStore::RowId> OrderByCompareRows(const RowStore& rows, int column, bool descending) {
    LogSortState reference;
    reference.SortDescending[static_cast<std::size_t>(column)] = descending;
    std::vector<RowStore::RowId> ids = RowIds(rows);
    std::stable_sort(ids.begin(), ids.end(), [&](RowStore::RowId a, RowStore::RowId b) {
        const RowRef row1 = rows.RowOf(a);
        const RowRef row2 = rows.RowOf(b);
        return reference.CompareRows(&row1, &row2, column - 1) < 0;
    });
    return ids;
}

// The rows stand in the expected order; else the first row out of place, by its key text.
inline ::testing::AssertionResult InOrder(const RowStore& rows, const std::vector<RowStore::RowId>& expected, int key) {
    const std::vector<RowStore::RowId> actual = RowIds(rows);
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (mismatch.first == actual.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at position " << (mismatch.first - actual.begin()) << ": \""
                                         << rows.RowOf(*mismatch.first).KeyText(key) << "\" where \""
                                         << rows.RowOf(*mismatch.second).KeyText(key) << "\" belongs";
}

}  // namespace pulsegram
