#pragma once

#include <QColor>
#include <QPixmap>

namespace pulsegram {

// The colour of the picture's top-left pixel. A picture drawn with plain edges of one colour is
// continued around it with this colour, as the clip's background is.
QColor EdgeColour(const QPixmap& picture);

}  // namespace pulsegram
