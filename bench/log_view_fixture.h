#pragma once

#include <QApplication>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "ui/sender/log_table_model.h"
#include "ui/sender/log_table_view.h"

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

// The median cost of one row inserted at the top, the view catching up and repainting after every
// row (the worst case: one row a frame), over rounds of insertsPerRound rows; rowOf(i) is the
// i-th row inserted.
template <typename RowOf>
double MedianTopInsertSeconds(LogTableView& view, int rounds, int insertsPerRound, RowOf rowOf) {
    std::vector<double> perInsert;
    std::size_t inserted = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < insertsPerRound; ++i) {
            view.InsertRowAtTop(rowOf(inserted++));
            view.Model()->AnnounceNewRows();
            view.viewport()->repaint();
        }
        perInsert.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                            insertsPerRound);
        QApplication::processEvents();
    }
    std::sort(perInsert.begin(), perInsert.end());
    return perInsert[perInsert.size() / 2];
}

}  // namespace pulsegram::bench
