#pragma once

#include <QApplication>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace pulsegram::bench {

// The benchmarks show the view on the offscreen platform unless told otherwise.
inline void UseOffscreenPlatformByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline QList<QPixmap> PlainImages() {
    QList<QPixmap> images;
    for (int i = 0; i < 8; ++i) {
        QPixmap image(16, 16);
        image.fill(Qt::blue);
        images.push_back(image);
    }
    return images;
}

// Shows the table at its size in the main window and lets it lay itself out.
inline void ShowAsInTheWindow(QWidget& view) {
    view.resize(584, 220);
    view.show();
    QApplication::processEvents();
}

}  // namespace pulsegram::bench
