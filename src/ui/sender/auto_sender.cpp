#include "ui/sender/auto_sender.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <limits>
#include <stdexcept>

#include "logic/auto_sender_interval.h"
#include "ui/common/eight_bit_text.h"

namespace pulsegram {

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kEditHeight = 21;

}  // namespace

AutoSender::AutoSender(SendCommand sendCurrentMessage, StatusWriter writeStatus, QWidget* parent)
    : QGroupBox(tr("Auto-Sender - Off"), parent),
      sendCurrentMessage_(std::move(sendCurrentMessage)),
      writeStatus_(std::move(writeStatus)),
      labelInterval_(new QLabel(tr("Interval"), this)),
      editInterval_(new QLineEdit(FromEightBit(kDesignedInterval), this)),
      labelMilliseconds_(new QLabel(tr("ms"), this)),
      buttonStart_(new QPushButton(tr("Start"), this)),
      buttonStop_(new QPushButton(tr("Stop"), this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("TntGroupBoxScheduler"));
    labelInterval_->setObjectName(QStringLiteral("TntLabel7"));
    editInterval_->setObjectName(QStringLiteral("TntEditInterval"));
    labelMilliseconds_->setObjectName(QStringLiteral("TntLabel6"));
    buttonStart_->setObjectName(QStringLiteral("TntButtonStart"));
    buttonStop_->setObjectName(QStringLiteral("TntButtonStop"));

    for (QLabel* label : {labelInterval_, labelMilliseconds_}) label->setTextFormat(Qt::PlainText);
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton* button : {buttonStart_, buttonStop_}) button->setAutoDefault(true);

    labelInterval_->setGeometry(14, 28, 44, 13);
    editInterval_->setGeometry(62, 24, kButtonWidth, kEditHeight);
    labelMilliseconds_->setGeometry(142, 28, 30, 13);
    buttonStart_->setGeometry(62, 58, kButtonWidth, kButtonHeight);
    buttonStop_->setGeometry(62, 90, kButtonWidth, kButtonHeight);

    editInterval_->setToolTip(tr("Auto-sender interval (ms)"));
    buttonStart_->setToolTip(tr("Start the auto-sender..."));
    buttonStop_->setToolTip(tr("Stop the auto-sender..."));
    buttonStop_->setEnabled(false);

    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(static_cast<int>(interval_));

    connect(buttonStart_, &QPushButton::clicked, this, &AutoSender::TntButtonStartClick);
    connect(buttonStop_, &QPushButton::clicked, this, &AutoSender::TntButtonStopClick);
    connect(timer_, &QTimer::timeout, this, &AutoSender::TimerTimer);
}

void AutoSender::TntButtonStartClick() {
    const IntervalChoice choice = IntervalFromText(ToEightBit(editInterval_->text()));
    interval_ = choice.milliseconds;
    if (choice.fellBack) editInterval_->setText(FromEightBit(kDesignedInterval));

    // A period of 0 never ticks, and periods beyond the timer's range run at its largest.
    if (interval_ > 0) {
        timer_->start(static_cast<int>(std::min<quint32>(interval_, std::numeric_limits<int>::max())));
        if (!timer_->isActive()) throw std::runtime_error("Not enough timers available");
    }
    timerEnabled_ = true;

    HandOver(buttonStart_, buttonStop_);
    setTitle(tr("Auto-Sender - On"));
    writeStatus_(tr("Auto-Sender - On."));
}

void AutoSender::TntButtonStopClick() {
    timer_->stop();
    timerEnabled_ = false;
    HandOver(buttonStop_, buttonStart_);
    setTitle(tr("Auto-Sender - Off"));
    writeStatus_(tr("Auto-Sender - Off."));
}

void AutoSender::TimerTimer() { sendCurrentMessage_(); }

// Disables one button and enables the other. A button that disables itself while it has the
// focus hands it to its partner, so the next Space or Enter switches the auto-sender back
// instead of landing on whatever control follows in the tab order.
void AutoSender::HandOver(QPushButton* from, QPushButton* to) {
    to->setEnabled(true);
    if (from->hasFocus()) to->setFocus(Qt::OtherFocusReason);
    from->setEnabled(false);
}

}  // namespace pulsegram
