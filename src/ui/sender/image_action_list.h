#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

#include "logic/action_images.h"

namespace pulsegram {

// The window's one list of eight 16 × 16 images, shared by the menus, the log rows and the
// log table's header.
class ImageActionList {
public:
    ImageActionList();

    QIcon Icon(ActionImage image) const { return QIcon(pixmaps_[ImageNumber(image)]); }
    const QList<QPixmap>& Pixmaps() const { return pixmaps_; }

private:
    QList<QPixmap> pixmaps_;
};

}  // namespace pulsegram
