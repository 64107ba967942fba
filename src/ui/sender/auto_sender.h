#pragma once

#include <QGroupBox>
#include <QString>
#include <functional>

#include "logic/window_defaults.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pulsegram {

// The auto-sender group: repeats the send command at the interval typed in milliseconds,
// between Start and Stop. Its controls and its timer carry their designed names.
class AutoSender : public QGroupBox {
    Q_OBJECT

public:
    using SendCommand = std::function<void()>;
    using StatusWriter = std::function<void(const QString&)>;

    AutoSender(SendCommand sendCurrentMessage, StatusWriter writeStatus, QWidget* parent = nullptr);

    // Whether the auto-sender is on; with a period of 0 it is on but never ticks.
    bool TimerEnabled() const { return timerEnabled_; }
    quint32 TimerInterval() const { return interval_; }

    void TntButtonStartClick();
    void TntButtonStopClick();
    void TimerTimer();

private:
    static void HandOver(QPushButton* from, QPushButton* to);

    SendCommand sendCurrentMessage_;
    StatusWriter writeStatus_;
    QLabel* labelInterval_;
    QLineEdit* editInterval_;
    QLabel* labelMilliseconds_;
    QPushButton* buttonStart_;
    QPushButton* buttonStop_;
    QTimer* timer_;
    quint32 interval_ = kDesignedIntervalMilliseconds;
    bool timerEnabled_ = false;
};

}  // namespace pulsegram
