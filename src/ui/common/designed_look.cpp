#include "ui/common/designed_look.h"

#include <QPalette>
#include <QWidget>

namespace pulsegram {

namespace {

const QString kDesignedFamily = QStringLiteral("MS Sans Serif");

}  // namespace

QFont DesignedFont() { return QFont(kDesignedFamily, 8); }

void SubstituteDesignedFont() {
    // Liberation Sans has the metrics closest to the designed face.
    QFont::insertSubstitutions(kDesignedFamily, {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

void UseButtonFace(QWidget& window) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
}

}  // namespace pulsegram
