/*
 * Draws two nested one-pixel bevels and reserves their combined width as contents margins, so that
 * a layout inside starts clear of the frame.
 */
#include "ui/widgets/bevel_panel.h"

#include <qdrawutil.h>

#include <QPainter>

namespace pulsegram {

BevelPanel::BevelPanel(QWidget* parent) : QWidget(parent) {
    setContentsMargins(kBevelWidth, kBevelWidth, kBevelWidth, kBevelWidth);
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
}

}  // namespace pulsegram
