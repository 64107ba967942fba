#include "ui/widgets/picture_control.h"

#include <QPainter>

namespace pulsegram {

PictureControl::PictureControl(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

void PictureControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize size = picture_.deviceIndependentSize().toSize();
    painter.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), picture_);
}

}  // namespace pulsegram
