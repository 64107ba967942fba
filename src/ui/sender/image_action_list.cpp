#include "ui/sender/image_action_list.h"

#include <QGuiApplication>

#include "ui/artwork/artwork.h"
#include "ui/widgets/picture_files.h"

namespace pulsegram {

// Loaded once for the densest screen, as QIcon loads @2x files: a picture scaled down on a less
// dense screen loses less than one scaled up would.
ImageActionList::ImageActionList() {
    for (int index = 0; index < kActionImageCount; ++index)
        pixmaps_.append(LoadScaledPixmap(ActionImageFile(index), qGuiApp->devicePixelRatio()));
}

}  // namespace pulsegram
