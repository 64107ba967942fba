/*
 * Feeds item views from a row store that can run ahead of what the views have been told. An
 * insertion raises waiting_, which rowCount subtracts and RowAt adds, so known rows keep their
 * numbers until the timer or a sort announces the batch. Clearing drops waiting rows without
 * announcing them.
 */
#include "ui/sender/log_table_model.h"

#include <QBrush>
#include <QColor>
#include <vector>

#include "logic/log_table.h"
#include "ui/common/eight_bit_text.h"

namespace pulsegram {
namespace {

// One frame at 60 Hz.
constexpr int kAnnounceIntervalMs = 16;

}  // namespace

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {
    announceTimer_.setSingleShot(true);
    announceTimer_.setInterval(kAnnounceIntervalMs);
    connect(&announceTimer_, &QTimer::timeout, this, &LogTableModel::AnnounceNewRows);
}

void LogTableModel::SetRowImage(const QPixmap& image) {
    rowImage_ = image;
    // With no rows the last index would be row -1, so there is nothing to report.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

bool LogTableModel::InsertRowAtTop(const LogRow& row) { return InsertCopiesAtTop(row, 1); }

bool LogTableModel::InsertCopiesAtTop(const LogRow& row, std::size_t copies) {
    // The limit can be set below the current size; std::min then makes the room 0 instead of
    // letting the unsigned subtraction wrap. With limit 5 and 3 rows, 2 copies fit and 3 are
    // refused.
    if (copies > rowLimit_ - std::min(rows_.Size(), rowLimit_)) return false;
    if (copies == 1)
        rows_.PushFront(row);
    else
        rows_.PushFrontCopies(row, copies);
    waiting_ += copies;
    // A running timer is left alone: restarting it per insertion would postpone the announcement
    // for as long as rows kept arriving within the interval.
    if (!announceTimer_.isActive()) announceTimer_.start();
    return true;
}

void LogTableModel::AnnounceNewRows() {
    announceTimer_.stop();
    if (waiting_ == 0) return;
    beginInsertRows({}, 0, static_cast<int>(waiting_) - 1);
    // Zeroed between begin and end, so rowCount grows exactly inside the announced insertion; 3
    // waiting rows are announced as rows 0 to 2.
    waiting_ = 0;
    endInsertRows();
}

void LogTableModel::Clear() {
    announceTimer_.stop();
    // Taken before waiting_ is reset, because views may be told only of the removal of rows they
    // know.
    const int announced = rowCount();
    if (announced > 0) beginRemoveRows({}, 0, announced - 1);
    rows_.Clear();
    waiting_ = 0;
    if (announced > 0) endRemoveRows();
}

std::optional<HeaderItems> LogTableModel::SortByColumn(int column) {
    // Brings waiting_ to 0, so that model rows equal store positions while the sort works with
    // them.
    AnnounceNewRows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Few indexes are persistent (a selection, a current row): the sort says where theirs go.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> positions;
    positions.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) positions.push_back(static_cast<std::size_t>(index.row()));

    std::optional<HeaderItems> items = ClickColumn(sortState_, rows_, column, positions);

    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        // Entry i of positions still belongs to before[i] but now holds its new row; the column is
        // unchanged.
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(static_cast<int>(positions[static_cast<std::size_t>(i)]), before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return items;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(rows_.Size() - waiting_);
}

int LogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kLogColumnCount; }

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kLogColumnCount) return {};
    switch (role) {
        // Key numbers run one behind columns: column 1 shows key 0, and column 0 asks for key -1.
        case Qt::DisplayRole: return FromEightBit(RowAt(index.row()).KeyText(index.column() - 1));
        case Qt::DecorationRole:
            if (index.column() == 0 && !rowImage_.isNull()) return rowImage_;
            return {};
        case Qt::BackgroundRole:
            // Chosen by the row's current number, not its content, so a row's colour may change
            // when others are inserted above it.
            if (const auto colour = RowBackgroundColour(static_cast<std::size_t>(index.row())))
                return QBrush(QColor(colour->red, colour->green, colour->blue));
            return {};
        default: return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kLogColumnCount) return {};
    if (role == Qt::DisplayRole) return FromEightBit(kLogColumns[section].caption);
    return {};
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace pulsegram
