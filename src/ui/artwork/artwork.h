#pragma once

#include <QIcon>
#include <QPixmap>

namespace pulsegram {

// The artwork compiled into the program (res/, drawn by res/generator).

// 473 × 337, shown alone at start.
QPixmap SplashPicture();
// 484 × 145, shown centred in the main window's banner and above the About text.
QPixmap BannerPicture();
// Image number 0..7 of the window's image list, 16 × 16.
QPixmap ActionImagePicture(int number);
QIcon ApplicationIcon();

}  // namespace pulsegram
