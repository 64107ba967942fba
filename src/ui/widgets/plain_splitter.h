#pragma once

#include <QPointer>
#include <QWidget>

namespace pulsegram {

// A splitter bar between two docked regions: dragging it moves a hatched line, and the sized
// region takes its new size when the button is released (Esc cancels the drag). The filling
// region keeps at least kMinimumFill pixels; the sized region snaps shut when dragged to
// kSnapSize pixels or less.
class PlainSplitter : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumFill = 30;
    static constexpr int kSnapSize = 30;
    static constexpr int kThickness = 3;

    // A horizontal bar sizes the region above or below it, a vertical one the region to its
    // left or right; sizedRegion lies before the bar when sizedBefore is true.
    PlainSplitter(Qt::Orientation barOrientation, QWidget* sizedRegion, QWidget* fillingRegion, bool sizedBefore,
                  QWidget* parent = nullptr);

    // The size the sized region takes when the bar is released after a drag of delta pixels
    // (down or right positive).
    int SizeAfterDrag(int delta) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Extent(const QWidget* region) const;
    int PositionAlongDrag(const QPointF& globalPosition) const;
    void MoveHatchedLine(int delta);
    void EndDrag();

    Qt::Orientation orientation_;
    QPointer<QWidget> sized_;
    QPointer<QWidget> filling_;
    bool sizedBefore_;
    bool dragging_ = false;
    int dragStart_ = 0;
    int sizedAtStart_ = 0;
    int fillingAtStart_ = 0;
    QWidget* hatchedLine_ = nullptr;
};

}  // namespace pulsegram
