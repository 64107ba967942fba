/*
 * Turns a mouse drag on a thin bar into a new fixed size for one region. A left press records the
 * start position and both regions' sizes, moves only shift a line drawn over the window, and the
 * release applies the size. The line and the final size both come from SizeAfterDrag, which works
 * from the sizes stored at the press.
 */
#include "ui/widgets/plain_splitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace pulsegram {

namespace {

class HatchedLine : public QWidget {
public:
    explicit HatchedLine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

}  // namespace

PlainSplitter::PlainSplitter(Qt::Orientation barOrientation, QWidget* sizedRegion, QWidget* fillingRegion,
                             bool sizedBefore, QWidget* parent)
    : QWidget(parent),
      orientation_(barOrientation),
      sized_(sizedRegion),
      filling_(fillingRegion),
      sizedBefore_(sizedBefore) {
    if (orientation_ == Qt::Horizontal) {
        setFixedHeight(kThickness);
        setCursor(Qt::SplitVCursor);
    } else {
        setFixedWidth(kThickness);
        setCursor(Qt::SplitHCursor);
    }
    setFocusPolicy(Qt::NoFocus);
}

int PlainSplitter::Extent(const QWidget* region) const {
    return orientation_ == Qt::Horizontal ? region->height() : region->width();
}

int PlainSplitter::PositionAlongDrag(const QPointF& globalPosition) const {
    return static_cast<int>(orientation_ == Qt::Horizontal ? globalPosition.y() : globalPosition.x());
}

int PlainSplitter::SizeAfterDrag(int delta) const {
    // A region after the bar grows when the bar moves up or left, hence the sign.
    const int growth = sizedBefore_ ? delta : -delta;
    // With 200 and 100 pixels at the press, the limit is 200 + (100 - 30) = 270. If the filling
    // region is already below its minimum, the limit is the current size, so the sized region
    // cannot grow.
    const int largest = sizedAtStart_ + std::max(0, fillingAtStart_ - kMinimumFill);
    const int size = std::min(sizedAtStart_ + growth, largest);
    return size <= kSnapSize ? 0 : size;
}

void PlainSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

void PlainSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !sized_ || !filling_) return;
    dragging_ = true;
    dragStart_ = PositionAlongDrag(event->globalPosition());
    sizedAtStart_ = Extent(sized_);
    fillingAtStart_ = Extent(filling_);
    // A child of the bar would be clipped to the bar's own few pixels, so the window is the
    // parent.
    hatchedLine_ = new HatchedLine(window());
    // The bar takes no focus, so Esc reaches keyPressEvent through this grab until EndDrag
    // releases it.
    grabKeyboard();
    MoveHatchedLine(0);
    hatchedLine_->show();
}

void PlainSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) MoveHatchedLine(PositionAlongDrag(event->globalPosition()) - dragStart_);
}

void PlainSplitter::mouseReleaseEvent(QMouseEvent* event) {
    // After Esc has ended the drag, the later button release stops here and the size stays
    // unchanged.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    const int size = SizeAfterDrag(PositionAlongDrag(event->globalPosition()) - dragStart_);
    EndDrag();
    if (orientation_ == Qt::Horizontal)
        sized_->setFixedHeight(size);
    else
        sized_->setFixedWidth(size);
}

void PlainSplitter::keyPressEvent(QKeyEvent* event) {
    if (dragging_ && event->key() == Qt::Key_Escape)
        EndDrag();
    else
        QWidget::keyPressEvent(event);
}

// A region after the bar that shrinks from 200 to 150 gives a shift of +50, down or right.
void PlainSplitter::MoveHatchedLine(int delta) {
    // The line stands where the bar will be: on the sized region's edge after the drag.
    const int shift = (sizedBefore_ ? 1 : -1) * (SizeAfterDrag(delta) - sizedAtStart_);
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    if (orientation_ == Qt::Horizontal)
        hatchedLine_->setGeometry(origin.x(), origin.y() + shift, width(), kThickness);
    else
        hatchedLine_->setGeometry(origin.x() + shift, origin.y(), kThickness, height());
    hatchedLine_->raise();
}

void PlainSplitter::EndDrag() {
    dragging_ = false;
    releaseKeyboard();
    delete hatchedLine_;
    hatchedLine_ = nullptr;
}

}  // namespace pulsegram
