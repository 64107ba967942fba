#pragma once

class QWidget;

namespace pulsegram {

// Asks the window manager to leave a hidden top-level window out of the taskbar when it is
// shown next. Window managers remove the request when the window is hidden, so it is made
// before every showing. On X11 this is the window's _NET_WM_STATE, which Qt 6 has no call
// for and keeps when it maps the window; on other platforms nothing is done.
void KeepOutOfTaskbar(QWidget& window);

}  // namespace pulsegram
