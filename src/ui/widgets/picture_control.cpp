#include "ui/widgets/picture_control.h"

#include <QPainter>

#include "ui/widgets/picture_files.h"

namespace pulsegram {

PictureControl::PictureControl(const QString& fileName, QWidget* parent) : QWidget(parent), fileName_(fileName) {}

void PictureControl::paintEvent(QPaintEvent*) {
    // Picked when first painted and again when the window has moved to a screen of another
    // density.
    if (pictureRatio_ != devicePixelRatioF()) {
        pictureRatio_ = devicePixelRatioF();
        picture_ = LoadScaledPixmap(fileName_, pictureRatio_);
    }
    QPainter painter(this);
    // Between densities (a ratio of 1.5 shows the @2x picture) the picture is scaled down.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = picture_.deviceIndependentSize().toSize();
    painter.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), picture_);
}

}  // namespace pulsegram
