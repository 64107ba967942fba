/*
 * Draws log rows straight onto a scroll area's viewport and handles selection, scrolling, header
 * clicks and the hint. The vertical scroll bar's value is the number of the top row, so screen
 * positions are computed from it and no layout is kept per row. Model signals lead to new scroll
 * ranges or a repaint, and painting asks the model for the cells in sight. A separate header
 * widget holds the column widths, order and horizontal offset that painting reads. Mouse, keys and
 * the hover timer select through SelectRow, which also scrolls the row into view.
 */
#include "ui/sender/log_table_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

#include "logic/action_images.h"
#include "logic/log_hint.h"
#include "logic/log_table.h"
#include "ui/common/eight_bit_text.h"
#include "ui/common/plain_text.h"
#include "ui/sender/log_header_view.h"
#include "ui/sender/log_table_model.h"

namespace pulsegram {
namespace {

constexpr int kImageSize = 16;
constexpr int kCellMargin = 2;
// How long the pointer rests on a row before hot tracking selects it, as the platform's
// list view waits by default.
constexpr int kHoverSelectDelayMs = 400;

}  // namespace

LogTableView::LogTableView(const QList<QPixmap>& images, QWidget* parent)
    : QAbstractScrollArea(parent), model_(new LogTableModel(this)), header_(new LogHeaderView(images, this)) {
    // An empty image list is allowed and leaves the rows without a bullet.
    if (!images.isEmpty()) model_->SetRowImage(images[ImageNumber(ActionImage::RowBullet)]);

    // The header gets a row-less model of its own, so that insertions and sorts of a million
    // rows never reach it.
    header_->setModel(new LogTableModel(header_));
    header_->setSectionsClickable(true);
    header_->setSectionsMovable(true);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets a column shrink to nothing, which FitMessageColumn asks for when the other columns
    // already fill the view.
    header_->setMinimumSectionSize(0);
    for (int column = 0; column < kLogColumnCount; ++column) header_->resizeSection(column, kLogColumns[column].width);
    header_->setSectionResizeMode(ColumnNumber(LogColumn::Ip), QHeaderView::Fixed);
    // Tool tip events go to the widget under the pointer, so both the header and its viewport are
    // watched to show the table's hint there too.
    header_->installEventFilter(this);
    header_->viewport()->installEventFilter(this);
    connect(header_, &QHeaderView::sectionClicked, this, &LogTableView::TntListViewSendColumnClick);
    // A new section width changes the header's total length, and with it the horizontal scroll
    // range. Moving a section keeps the length, so that signal only repaints.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    connect(header_, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));

    // Both ends of the range are included: rows 0 to 2 count as 3.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { RowsInserted(last - first + 1); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    connect(model_, &QAbstractItemModel::layoutChanged, viewport(), qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));

    // Each mouse move restarts this one-shot timer, so it fires only after the pointer has rested
    // for the whole delay.
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverSelectDelayMs);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] {
        if (const int row = RowAt(hoverPos_.y()); row >= 0) SelectRow(row);
    });
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // select nothing.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    // The text is stored now but stays hidden, since hintsOn_ is false until the first
    // double-click on a row.
    setToolTip(FromEightBit(kLogStartHint));
    LayOutHeader();
}

bool LogTableView::InsertRowAtTop(const LogRow& row) { return model_->InsertRowAtTop(row); }

void LogTableView::Clear() { model_->Clear(); }

std::size_t LogTableView::RowCount() const { return model_->Rows().Size(); }

RowRef LogTableView::Row(std::size_t position) const { return model_->Rows().Row(position); }

const LogSortState& LogTableView::SortState() const { return model_->SortState(); }

std::optional<int> LogTableView::SelectedRow() const {
    if (!selected_.isValid()) return std::nullopt;
    return selected_.row();
}

// The selection is a persistent index, not a number, so it moves down with its row when rows are
// inserted above it.
void LogTableView::SelectRow(int row) {
    selected_ = model_->index(row, 0);
    ScrollTo(row);
    viewport()->update();
}

int LogTableView::RowAt(int viewportY) const {
    // Division rounds toward zero, so without this test a point slightly above the viewport would
    // count as the top row.
    if (viewportY < 0) return -1;
    // With row 10 at the top and rows 18 pixels high, y = 40 gives 10 + 2 = row 12. The sum is
    // 64-bit because the top row can be near the largest int.
    const qint64 row = qint64{verticalScrollBar()->value()} + viewportY / RowHeight();
    return row < model_->rowCount() ? static_cast<int>(row) : -1;
}

QRect LogTableView::RowRect(int row) const {
    const qint64 y = (qint64{row} - verticalScrollBar()->value()) * RowHeight();
    // One row more than the viewport height is enough to lie outside it. With a height of 300 and
    // rows of 18, row 1000000 under top row 0 would start at 18000000 and is held at 318; a row
    // far above is held at -318 and ends before the viewport begins.
    const qint64 outOfSight = qint64{viewport()->height()} + RowHeight();
    return {-header_->offset(), static_cast<int>(std::clamp(y, -outOfSight, outOfSight)), header_->length(),
            RowHeight()};
}

void LogTableView::TntListViewSendColumnClick(int column) {
    // Without a result the header keeps its present items.
    if (const std::optional<HeaderItems> items = model_->SortByColumn(column))
        for (int i = 0; i < kLogColumnCount; ++i) header_->SetHeaderItem(i, (*items)[i]);
    viewport()->update();
}

QBrush LogTableView::TntListViewSendCustomDrawItem(int row) const {
    const QVariant colour = model_->data(model_->index(row, 0), Qt::BackgroundRole);
    return colour.isValid() ? colour.value<QBrush>() : palette().brush(QPalette::Base);
}

// Relies on the selection that mouseDoubleClickEvent has just set. With no row selected, as after
// a double-click below the last row, the earlier hint stays.
void LogTableView::TntListViewSendDblClick() {
    if (!selected_.isValid()) return;
    const QString hint = FromEightBit(WrapHintText(JoinSubItems(model_->RowAt(selected_.row()))));
    // Hints are off while the text changes and a tip on screen is hidden, so the old text does not
    // linger; afterwards hints are on, whatever they were before.
    hintsOn_ = false;
    QToolTip::hideText();
    setToolTip(hint);
    hintsOn_ = true;
}

bool LogTableView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return ShowHint(event);
    // The cache is keyed by text and width but not by font, so texts laid out in the old font
    // would otherwise still be drawn.
    if (event->type() == QEvent::FontChange) laidOutTexts_.clear();
    return QAbstractScrollArea::event(event);
}

bool LogTableView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip: return ShowHint(event);
        case QEvent::Resize:
            // The order matters: the header takes the viewport's new width, then the Message
            // column is fitted to it, and the scroll ranges are computed last from the resulting
            // header length.
            LayOutHeader();
            FitMessageColumn();
            UpdateScrollBars();
            break;
        // Stops a pending hover selection once the pointer has left the rows.
        case QEvent::Leave: hoverTimer_.stop(); break;
        default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool LogTableView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && (watched == header_ || watched == header_->viewport()))
        return ShowHint(event);
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The callers pass only tool tip events, which makes the cast to QHelpEvent valid. Returning true
// marks the event as handled, so Qt does not go on to show the raw tool tip itself.
bool LogTableView::ShowHint(QEvent* event) {
    // The hint is the user's text: a message such as <event>...</event> shows as it was typed.
    if (hintsOn_)
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), RichTextOfPlainText(toolTip()), this);
    else
        QToolTip::hideText();
    return true;
}

void LogTableView::paintEvent(QPaintEvent*) {
    // About a screenful of distinct texts is kept; past that the cache starts again.
    if (laidOutTexts_.size() > 2 * kLogColumnCount * (PageRows() + 1)) laidOutTexts_.clear();
    QPainter painter(viewport());
    const int rows = model_->rowCount();
    const int first = verticalScrollBar()->value();
    // Runs until the row's top edge passes the bottom, so a last row that is only partly visible
    // is painted too.
    for (int row = first, y = 0; row < rows && y < viewport()->height(); ++row, y += RowHeight())
        PaintRow(painter, row, y);
    PaintGrid(painter);
    if (hasFocus()) PaintFocus(painter);
}

void LogTableView::PaintRow(QPainter& painter, int row, int y) {
    const bool selected = selected_.isValid() && selected_.row() == row;
    // The selection stays visible without the focus, in the palette's inactive colours.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    // Spans all columns and starts left of the viewport when scrolled sideways, so the background
    // moves with the cells.
    const QRect rowRect(-header_->offset(), y, header_->length(), RowHeight());
    painter.fillRect(rowRect,
                     selected ? palette().brush(group, QPalette::Highlight) : TntListViewSendCustomDrawItem(row));
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    for (int column = 0; column < kLogColumnCount; ++column) {
        const QRect cell(header_->sectionViewportPosition(column), y, header_->sectionSize(column), RowHeight());
        // Skips columns scrolled out of sight before the model is asked for their data.
        if (!cell.intersects(viewport()->rect())) continue;
        // Text and image stay inside their cell, also in a column narrower than they are.
        painter.setClipRect(cell);
        QRect content = cell.adjusted(kCellMargin, 0, -kCellMargin, 0);
        const QModelIndex index = model_->index(row, column);
        if (const QPixmap image = model_->data(index, Qt::DecorationRole).value<QPixmap>(); !image.isNull()) {
            // Centres the image: in an 18-pixel row, one pixel stays free above and below it.
            painter.drawPixmap(content.left(), y + (RowHeight() - kImageSize) / 2, image);
            // The text starts 18 pixels further right, past the image and one margin, and is
            // elided to the width that remains.
            content.setLeft(content.left() + kImageSize + kCellMargin);
        }
        painter.drawStaticText(content.left(), y + (RowHeight() - fontMetrics().height()) / 2,
                               LaidOutText(model_->data(index).toString(), content.width()));
    }
    // The clip still covers the last painted cell; left on, it would cut off the next row's
    // background and the grid.
    painter.setClipping(false);
}

// The style's focus frame around the selected row, the one the keys act on; with no row
// selected, around the whole list.
void LogTableView::PaintFocus(QPainter& painter) const {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = viewport()->rect();
    option.backgroundColor = palette().color(QPalette::Base);
    if (selected_.isValid()) {
        const QRect row = RowRect(selected_.row());
        // The selected row may be scrolled away; then no frame is drawn, not even around the list.
        if (!row.intersects(option.rect)) return;
        option.rect = row.adjusted(0, 0, -1, -1);  // inside the grid lines that close the row
        option.backgroundColor = palette().color(QPalette::Highlight);
    }
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// Returns a reference into the cache, which a later insertion or clearing can invalidate, so it
// must be used at once, as PaintRow does. The width belongs to the key because it decides where
// the text is elided.
const QStaticText& LogTableView::LaidOutText(const QString& text, int width) {
    auto found = laidOutTexts_.find({text, width});
    if (found == laidOutTexts_.end()) {
        // A multi-line message shows on its one line.
        QStaticText laidOut(fontMetrics().elidedText(OneLine(text), Qt::ElideRight, width));
        laidOut.setTextFormat(Qt::PlainText);
        // Does the layout work here, once, with the widget's font, so later frames reuse it.
        laidOut.prepare(QTransform(), font());
        found = laidOutTexts_.insert({text, width}, laidOut);
    }
    return *found;
}

void LogTableView::PaintGrid(QPainter& painter) const {
    painter.setPen(palette().color(QPalette::Midlight).darker(115));
    const int height = viewport()->height();
    // Lines lie on the last pixel of each row, at 17, 35, 53 for a height of 18, and continue
    // through the empty space below the last row.
    for (int y = RowHeight() - 1; y < height; y += RowHeight())
        painter.drawLine(-header_->offset(), y, header_->length() - header_->offset() - 1, y);
    for (int column = 0; column < kLogColumnCount; ++column) {
        // The header's positions already include the horizontal offset and any order the user
        // dragged the columns into.
        const int x = header_->sectionViewportPosition(column) + header_->sectionSize(column) - 1;
        painter.drawLine(x, 0, x, height);
    }
}

void LogTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayOutHeader();
}

// The distances are ignored because everything in sight is repainted from the scroll bar values:
// rows vertically, pixels horizontally. The header is not part of the viewport, so its offset must
// be set here to keep it above its columns.
void LogTableView::scrollContentsBy(int, int) {
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void LogTableView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    SelectAt(event->position().toPoint());
}

void LogTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press as a double-click event in place of a press, so the row is
    // selected here before its text is taken.
    SelectAt(event->position().toPoint());
    TntListViewSendDblClick();
}

void LogTableView::mouseMoveEvent(QMouseEvent* event) {
    hoverPos_ = event->position().toPoint();
    hoverTimer_.start();
}

void LogTableView::keyPressEvent(QKeyEvent* event) {
    const int rows = model_->rowCount();
    // Besides leaving the key to the base class, this keeps the clamp below from getting an upper
    // limit of -1 under its lower limit of 0.
    if (rows == 0) return QAbstractScrollArea::keyPressEvent(event);
    // A page down from near the last of two billion rows must not overflow.
    const qint64 current = selected_.isValid() ? selected_.row() : -1;
    qint64 target = current;
    switch (event->key()) {
        case Qt::Key_Up: target = current - 1; break;
        case Qt::Key_Down: target = current + 1; break;
        case Qt::Key_PageUp: target = current - PageRows(); break;
        case Qt::Key_PageDown: target = current + PageRows(); break;
        case Qt::Key_Home: target = 0; break;
        case Qt::Key_End: target = rows - 1; break;
        default: return QAbstractScrollArea::keyPressEvent(event);
    }
    SelectRow(static_cast<int>(std::clamp<qint64>(target, 0, rows - 1)));
}

// The rows show the focus: its frame, and the selection in active or inactive colours.
void LogTableView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogTableView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// The taller of text and image plus 2 pixels, one of which the grid line covers: a font height of
// 15 gives 18, and 20 gives 22.
int LogTableView::RowHeight() const { return std::max(fontMetrics().height(), kImageSize) + 2; }

// Counts whole rows only, so 100 pixels with rows of 18 give 5. At least 1, so the page keys still
// move in a very low window.
int LogTableView::PageRows() const { return std::max(1, viewport()->height() / RowHeight()); }

void LogTableView::LayOutHeader() {
    const int height = header_->sizeHint().height();
    // The margin reserves a strip above the viewport for the header. It is set before the geometry
    // is read, as it moves the viewport down.
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
}

// "Message" takes the width that the other columns leave, whenever the client area changes.
void LogTableView::FitMessageColumn() {
    int others = 0;
    for (int column = 0; column < kLogColumnCount; ++column)
        if (column != ColumnNumber(LogColumn::Message)) others += header_->sectionSize(column);
    // With 500 pixels in the other columns, a viewport of 800 leaves 300 and one of 450 leaves 0;
    // in the second case the horizontal bar covers the excess.
    header_->resizeSection(ColumnNumber(LogColumn::Message), std::max(0, viewport()->width() - others));
}

void LogTableView::UpdateScrollBars() {
    // The highest value puts the last row at the bottom: 100 rows with 5 to a page give 0 to 95.
    verticalScrollBar()->setRange(0, std::max(0, model_->rowCount() - PageRows()));
    verticalScrollBar()->setPageStep(PageRows());
    horizontalScrollBar()->setRange(0, std::max(0, header_->length() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void LogTableView::RowsInserted(int count) {
    // Must come before the move below: a scroll bar limits its value to its range, so with the old
    // range a view near the end could not shift by the full count. With top row 40, three new rows
    // make it 43.
    UpdateScrollBars();
    // Rows scrolled into view stay in view; at the top the new rows show.
    if (const int top = verticalScrollBar()->value(); top > 0) verticalScrollBar()->setValue(top + count);
    viewport()->update();
}

void LogTableView::SelectAt(const QPoint& viewportPos) {
    const int row = RowAt(viewportPos.y());
    if (row >= 0) {
        SelectRow(row);
    } else {
        // A click below the last row clears the selection.
        selected_ = QPersistentModelIndex();
        viewport()->update();
    }
}

void LogTableView::ScrollTo(int row) {
    // Scrolls by the least amount needed. With top row 10 and 5 rows to a page, row 14 moves
    // nothing, row 15 makes the top 11, and row 8 becomes the top itself.
    const int top = verticalScrollBar()->value();
    if (row < top)
        verticalScrollBar()->setValue(row);
    else if (row >= top + PageRows())
        verticalScrollBar()->setValue(row - PageRows() + 1);
}

}  // namespace pulsegram
