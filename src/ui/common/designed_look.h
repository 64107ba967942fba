#pragma once

#include <QFont>

class QWidget;

namespace pulsegram {

// The font the windows are designed in: "MS Sans Serif" 8 point, which the application
// substitutes with the closest face installed.
QFont DesignedFont();

// Makes the designed font's family stand for the installed face closest to it.
void SubstituteDesignedFont();

// Gives a window the button-face colour as its background, as the designed windows have.
void UseButtonFace(QWidget& window);

}  // namespace pulsegram
