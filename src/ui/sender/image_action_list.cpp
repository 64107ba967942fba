#include "ui/sender/image_action_list.h"

#include "ui/artwork/artwork.h"

namespace pulsegram {

ImageActionList::ImageActionList() {
    for (int index = 0; index < kActionImageCount; ++index) pixmaps_.append(ActionImagePicture(index));
}

}  // namespace pulsegram
