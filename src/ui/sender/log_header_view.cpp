/*
 * Lets the base class paint the whole section, then draws the column's image on top, just past the
 * caption; a changed item becomes visible through the repaint that storing it requests.
 */
#include "ui/sender/log_header_view.h"

#include <QPainter>
#include <QStyle>

namespace pulsegram {
namespace {

// The caption alone, left-aligned: how every column starts.
constexpr HeaderItem kCaptionOnly{kHeaderFormatString, -1};
constexpr int kImageOnRight = kHeaderFormatImage | kHeaderFormatBitmapOnRight;

}  // namespace

LogHeaderView::LogHeaderView(const QList<QPixmap>& images, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), images_(images) {
    items_.fill(kCaptionOnly);
}

void LogHeaderView::SetHeaderItem(int column, HeaderItem item) {
    items_[column] = item;
    viewport()->update();
}

void LogHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const HeaderItem& item = items_[logicalIndex];
    // Both format bits must be set, and an image number outside the list, such as the -1 of
    // kCaptionOnly, leaves the caption alone.
    if ((item.format & kImageOnRight) != kImageOnRight || item.image < 0 || item.image >= images_.size()) return;
    const QPixmap& image = images_[item.image];
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QString caption = model()->headerData(logicalIndex, orientation()).toString();
    const int x = rect.left() + margin + fontMetrics().horizontalAdvance(caption) + margin;
    // Centres by device-independent height: a pixmap 32 pixels high at ratio 2 counts as 16, so in
    // a section 20 high it starts 2 below the top.
    const int y = rect.top() + (rect.height() - qRound(image.deviceIndependentSize().height())) / 2;
    painter->save();
    painter->setClipRect(rect);
    painter->drawPixmap(x, y, image);
    painter->restore();
}

}  // namespace pulsegram
