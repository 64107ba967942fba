#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace pulsegram {

// A picture file drawn for some density of screen.
struct ScaledFile {
    QString path;
    qreal devicePixelRatio = 1;  // device pixels to one logical pixel of its picture
};

// The file to use at `devicePixelRatio`, by Qt's rule for pictures drawn for denser screens:
// "banner@2x.jpg" beside "banner.jpg" holds the same picture at twice its size. Above a ratio
// of 1 the densest such file up to the ratio (rounded up) is taken; `path` itself when there is
// none, or at a ratio of 1 or less. Works for resources (":/...") and files alike.
ScaledFile FindScaledFile(const QString& path, qreal devicePixelRatio);

// The picture that FindScaledFile picks, marked with its ratio, so that it keeps the logical
// size of the picture at `path`; a null pixmap when the file cannot be read.
QPixmap LoadScaledPixmap(const QString& path, qreal devicePixelRatio);

// The colour of the picture's top-left pixel. A picture drawn with plain edges of one colour is
// continued around it with this colour, as the clip's background is.
QColor EdgeColour(const QPixmap& picture);

}  // namespace pulsegram
