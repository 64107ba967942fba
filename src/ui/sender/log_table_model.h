#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "logic/log_sort.h"
#include "logic/row_store.h"

namespace pulsegram {

// The rows of the sent-messages log for item views. A new row is stored at once, but views
// hear of new rows at most once per frame, all of them in one insertion at the top, so a
// fast auto-sender does not make them lay out and repaint per row. Until then the model
// shows the rows it has announced, and a store position is the model row plus the rows
// still waiting.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit LogTableModel(QObject* parent = nullptr);

    // Image 0 of the window's image list, shown in front of every row.
    void SetRowImage(const QPixmap& image);

    // Item views count rows in an int: the table holds at most this many.
    static constexpr std::size_t kMaxRows = std::numeric_limits<int>::max();

    // Stores the row, or nothing and false when the table holds RowLimit() rows.
    bool InsertRowAtTop(const LogRow& row);
    // Stores copies rows of row's texts, as that many InsertRowAtTop calls would (see
    // RowStore::PushFrontCopies); false, and nothing stored, when they would pass the limit.
    bool InsertCopiesAtTop(const LogRow& row, std::size_t copies);
    std::size_t RowLimit() const { return rowLimit_; }
    // At most kMaxRows; a lower limit lets tests reach it.
    void SetRowLimit(std::size_t limit) { rowLimit_ = std::min(limit, kMaxRows); }
    // Tells the views now of the rows that wait for the next frame.
    void AnnounceNewRows();
    // Removes the rows only: the sort state stays.
    void Clear();

    // All stored rows, announced or not, position 0 at the top.
    const RowStore& Rows() const { return rows_; }
    RowRef RowAt(int modelRow) const { return rows_.Row(static_cast<std::size_t>(modelRow) + waiting_); }
    const LogSortState& SortState() const { return sortState_; }

    // The column click: sorts all rows by the column and gives the header items to show, or
    // nothing when the header stays as it is. Views keep their persistent indexes on the rows.
    std::optional<HeaderItems> SortByColumn(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    RowStore rows_;
    LogSortState sortState_;
    std::size_t waiting_ = 0;  // stored at the top, not yet announced
    std::size_t rowLimit_ = kMaxRows;
    QTimer announceTimer_;
    QPixmap rowImage_;
};

}  // namespace pulsegram
