#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

// A window of the given type whose title bar, where the window manager gives it one, has no
// buttons and no system menu.
inline void ExpectNoTitleBarButtons(const QWidget& window, Qt::WindowType type) {
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, type);
    for (const Qt::WindowType absent :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint, Qt::WindowStaysOnTopHint}) {
        EXPECT_FALSE(flags.testFlag(absent)) << "window flag " << std::hex << absent;
    }
}

// Centred to the pixel: an odd difference of sizes leaves half a pixel over.
inline void ExpectCentredOnScreen(const QRect& clientArea, const QScreen& screen) {
    const QPoint offset = clientArea.center() - screen.geometry().center();
    EXPECT_LE(std::abs(offset.x()), 1) << "left " << clientArea.left();
    EXPECT_LE(std::abs(offset.y()), 1) << "top " << clientArea.top();
}
