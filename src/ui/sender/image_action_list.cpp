#include "ui/sender/image_action_list.h"

namespace pulsegram {

ImageActionList::ImageActionList() {
    for (int index = 0; index < kCount; ++index)
        pixmaps_.append(QPixmap(QStringLiteral(":/res/images/action_%1.png").arg(index)));
}

}  // namespace pulsegram
