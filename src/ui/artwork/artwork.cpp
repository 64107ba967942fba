#include "ui/artwork/artwork.h"

#include <QString>

namespace pulsegram {

QPixmap SplashPicture() { return QPixmap(QStringLiteral(":/res/splash.jpg")); }

QPixmap BannerPicture() { return QPixmap(QStringLiteral(":/res/banner.jpg")); }

QPixmap ActionImagePicture(int number) { return QPixmap(QStringLiteral(":/res/images/action_%1.png").arg(number)); }

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : {16, 48, 128, 256})
        icon.addFile(QStringLiteral(":/res/icons/pulsegram-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace pulsegram
