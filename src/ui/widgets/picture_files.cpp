#include "ui/widgets/picture_files.h"

#include <QImage>

namespace pulsegram {

QColor EdgeColour(const QPixmap& picture) { return picture.toImage().pixelColor(0, 0); }

}  // namespace pulsegram
