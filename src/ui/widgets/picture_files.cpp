/*
 * Picks a picture's file by screen density, loads it at its logical size, and samples a corner
 * colour.
 */
#include "ui/widgets/picture_files.h"

#include <QIcon>
#include <QImage>

namespace pulsegram {

ScaledFile FindScaledFile(const QString& path, qreal devicePixelRatio) {
    ScaledFile file;
    file.path = qt_findAtNxFile(path, devicePixelRatio, &file.devicePixelRatio);
    return file;
}

QPixmap LoadScaledPixmap(const QString& path, qreal devicePixelRatio) {
    const ScaledFile file = FindScaledFile(path, devicePixelRatio);
    QPixmap picture(file.path);
    // A 400-pixel-wide @2x file marked with ratio 2 measures 200 logical pixels.
    picture.setDevicePixelRatio(file.devicePixelRatio);
    return picture;
}

QColor EdgeColour(const QPixmap& picture) { return picture.toImage().pixelColor(0, 0); }

}  // namespace pulsegram
