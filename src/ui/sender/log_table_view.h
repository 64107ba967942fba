#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>
#include <optional>

#include "logic/log_sort.h"
#include "logic/row_store.h"

namespace pulsegram {

class LogHeaderView;
class LogTableModel;

// The sent-messages log `TntListViewSend`: a report view of five fixed columns over a
// LogTableModel. It paints only the rows in sight, so it stays as fast at a million rows as
// at ten; the item views of Qt keep per-row layout data that makes each insertion at the top
// cost time in proportion to the rows held.
class LogTableView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // images: the window's image list; image 0 goes in front of every row, images 6 and 7
    // are the header's triangles.
    explicit LogTableView(const QList<QPixmap>& images, QWidget* parent = nullptr);

    // The row is stored at once and shown with the next frame; false, and nothing stored, when
    // the table holds its most rows (LogTableModel::RowLimit).
    bool InsertRowAtTop(const LogRow& row);
    // Removes all rows; the sort state, the header indicator and the hint stay.
    void Clear();

    // Every stored row, shown or about to be, position 0 at the top.
    std::size_t RowCount() const;
    RowRef Row(std::size_t position) const;

    LogTableModel* Model() const { return model_; }
    LogHeaderView* Header() const { return header_; }
    const LogSortState& SortState() const;

    // Rows as the view shows them.
    std::optional<int> SelectedRow() const;
    void SelectRow(int row);
    int RowAt(int viewportY) const;
    // In viewport coordinates; a row far out of sight lies just above or below the viewport, so
    // that no row of a hundred million overflows the pixel arithmetic.
    QRect RowRect(int row) const;

    // The table's hint is its tool tip, shown only while hints are on.
    QString HintText() const { return toolTip(); }
    bool HintsOn() const { return hintsOn_; }

    void TntListViewSendColumnClick(int column);
    // The background of the row at a position: the model's colour, else the window colour.
    QBrush TntListViewSendCustomDrawItem(int row) const;
    void TntListViewSendDblClick();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int RowHeight() const;
    int PageRows() const;
    void LayOutHeader();
    void FitMessageColumn();
    void UpdateScrollBars();
    void RowsInserted(int count);
    void SelectAt(const QPoint& viewportPos);
    void ScrollTo(int row);
    bool ShowHint(QEvent* event);
    void PaintRow(QPainter& painter, int row, int y);
    void PaintGrid(QPainter& painter) const;
    void PaintFocus(QPainter& painter) const;
    const QStaticText& LaidOutText(const QString& text, int width);

    LogTableModel* model_;
    LogHeaderView* header_;
    QPersistentModelIndex selected_;
    bool hintsOn_ = false;
    QTimer hoverTimer_;
    QPoint hoverPos_;
    // Cell texts laid out for a column width. Rows sent by the auto-sender repeat their
    // texts, so a frame full of new rows is drawn without shaping the same text again.
    QHash<QPair<QString, int>, QStaticText> laidOutTexts_;
};

}  // namespace pulsegram
