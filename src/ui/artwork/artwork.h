#pragma once

#include <QIcon>
#include <QString>

namespace pulsegram {

// The artwork compiled into the program (res/, drawn by res/generator). Beside each picture
// file lies the same picture drawn at twice the size for denser screens ("banner@2x.jpg");
// the controls pick the one for their screen (ui/widgets/picture_files.h).

// 473 × 337, shown alone at start.
QString SplashFile();
// 484 × 145, shown centred in the main window's banner and above the About text.
QString BannerFile();
// Image number 0..7 of the window's image list, 16 × 16.
QString ActionImageFile(int number);
QIcon ApplicationIcon();

}  // namespace pulsegram
