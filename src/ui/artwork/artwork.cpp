/*
 * Gives the Qt resource paths of the artwork, so callers need not know the resource layout, and
 * assembles the application icon from several sizes of one picture.
 */
#include "ui/artwork/artwork.h"

namespace pulsegram {

QString SplashFile() { return QStringLiteral(":/res/splash.jpg"); }

QString BannerFile() { return QStringLiteral(":/res/banner.jpg"); }

// The number goes into the name unchecked: 3 gives ":/res/images/action_3.png".
QString ActionImageFile(int number) { return QStringLiteral(":/res/images/action_%1.png").arg(number); }

QIcon ApplicationIcon() {
    QIcon icon;
    // Each file is registered with its own pixel size, so Qt can pick the closest one for a title
    // bar or a task switcher instead of scaling a single picture.
    for (const int size : {16, 48, 128, 256})
        icon.addFile(QStringLiteral(":/res/icons/pulsegram-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace pulsegram
