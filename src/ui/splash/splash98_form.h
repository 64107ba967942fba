#pragma once

#include <QWidget>
#include <chrono>

class QLabel;

namespace pulsegram {

// The start-up splash: the splash picture in a window of exactly its size.
class TSplash98Form : public QWidget {
    Q_OBJECT

public:
    explicit TSplash98Form(QWidget* parent = nullptr);

    // Shows the splash centred and in front, paints it at once, then blocks the
    // calling thread for `duration` without handling any events, and hides it.
    void ShowFor(std::chrono::milliseconds duration);

    QLabel* const TntImage1;
};

}  // namespace pulsegram
