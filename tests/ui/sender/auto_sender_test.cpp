/*
 * Drives the scheduler through the sender form's own fields and buttons and checks what it shows,
 * how it sets its timer and which datagrams reach a local UDP receiver. A test types an interval
 * and presses Start; ticks then run only while this thread's event loop does, so waiting for a
 * datagram alternates between handling events and polling the socket. Button state, caption,
 * status text and log rows are read back from the form as evidence.
 */
#include "ui/sender/auto_sender.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <limits>

#include "support/controls.h"
#include "support/udp_receiver.h"
#include "ui/sender/form_sender.h"
#include "ui/sender/log_table_view.h"

namespace pulsegram {
namespace {

using testing::Find;

using namespace std::chrono_literals;
using testing::UdpReceiver;

// Ticks are events of this thread, so the wait for a datagram keeps the event loop running.
std::optional<testing::Datagram> ReceiveWhileTicking(UdpReceiver& receiver, std::chrono::milliseconds timeout) {
    // The loop below tests the deadline last, so even a tiny timeout gets one round of events and
    // one look at the socket. The steady clock keeps changes of the system time out of the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (auto datagram = receiver.Receive(1ms)) return datagram;
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

class AutoSenderTest : public ::testing::Test {
protected:
    AutoSender& Scheduler() { return *Find<AutoSender>(form, "TntGroupBoxScheduler"); }

    // Goes through the real button, which is disabled while the scheduler is on, so Stop must be
    // pressed before this is called again.
    void StartWith(const QString& interval) {
        Find<QLineEdit>(form, "TntEditInterval")->setText(interval);
        QTest::mouseClick(Find<QPushButton>(form, "TntButtonStart"), Qt::LeftButton);
    }

    TFormSender form;
};

TEST_F(AutoSenderTest, StartAndStopSwitchButtonsCaptionAndStatus) {
    StartWith("1000");
    EXPECT_TRUE(Scheduler().TimerEnabled());
    EXPECT_FALSE(Find<QPushButton>(form, "TntButtonStart")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(form, "TntButtonStop")->isEnabled());
    EXPECT_EQ(Scheduler().title(), "Auto-Sender - On");
    EXPECT_EQ(form.StatusText(), "Auto-Sender - On.");

    QTest::mouseClick(Find<QPushButton>(form, "TntButtonStop"), Qt::LeftButton);
    EXPECT_FALSE(Scheduler().TimerEnabled());
    EXPECT_FALSE(Find<QTimer>(form, "Timer")->isActive());
    EXPECT_TRUE(Find<QPushButton>(form, "TntButtonStart")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(form, "TntButtonStop")->isEnabled());
    EXPECT_EQ(Scheduler().title(), "Auto-Sender - Off");
    EXPECT_EQ(form.StatusText(), "Auto-Sender - Off.");
}

TEST_F(AutoSenderTest, IntervalTextGivesThePeriodOrFallsBackTo1000) {
    struct Case {
        QString text;
        quint32 interval;
        QString shownAfterStart;
        int timerPeriod;
    };
    // Accepted text stays in the field, while refused text is replaced by 1000. That tells "$3E8"
    // (3*256 + 14*16 + 8 = 1000) from a fallback to the same number. A leading space is accepted,
    // a trailing one is not. "-1" is kept as the unsigned 4294967295, too large for the timer's
    // int period, which is therefore capped at 2147483647.
    const Case cases[] = {
        {"250", 250, "250", 250},
        {" 500", 500, " 500", 500},
        {"$3E8", 1000, "$3E8", 1000},
        {"2147483647", 2147483647u, "2147483647", std::numeric_limits<int>::max()},
        {"-1", 4294967295u, "-1", std::numeric_limits<int>::max()},
        {"abc", 1000, "1000", 1000},
        {"", 1000, "1000", 1000},
        {"500 ", 1000, "1000", 1000},
        {"2147483648", 1000, "1000", 1000},
    };
    for (const Case& c : cases) {
        StartWith(c.text);
        EXPECT_EQ(Scheduler().TimerInterval(), c.interval) << c.text.toStdString();
        EXPECT_EQ(Find<QLineEdit>(form, "TntEditInterval")->text(), c.shownAfterStart);
        EXPECT_TRUE(Find<QTimer>(form, "Timer")->isActive());
        EXPECT_EQ(Find<QTimer>(form, "Timer")->interval(), c.timerPeriod);
        EXPECT_EQ(form.StatusText(), "Auto-Sender - On.");
        // Enables Start again for the next case.
        QTest::mouseClick(Find<QPushButton>(form, "TntButtonStop"), Qt::LeftButton);
    }
}

TEST_F(AutoSenderTest, TheFocusPassesBetweenStartAndStopAsTheyTakeTurns) {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* start = Find<QPushButton>(form, "TntButtonStart");
    auto* stop = Find<QPushButton>(form, "TntButtonStop");
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        start->setFocus();
        // Start is disabled by its own press while it has the focus, so the focus has to go
        // somewhere; the test wants it on Stop and not merely on the next widget.
        QTest::keyClick(start, key);
        ASSERT_TRUE(Scheduler().TimerEnabled()) << key;
        EXPECT_EQ(QApplication::focusWidget(), stop) << key;
        // So the same key again switches it off.
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_FALSE(Scheduler().TimerEnabled()) << key;
        EXPECT_EQ(QApplication::focusWidget(), start) << key;
    }

    // A button that does not have the focus takes none away.
    Find<QLineEdit>(form, "TntEditInterval")->setFocus();
    // click() presses the button without focusing it, unlike a real mouse click.
    start->click();
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(form, "TntEditInterval"));
    stop->click();
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(form, "TntEditInterval"));
}

TEST_F(AutoSenderTest, IntervalZeroIsOnButNeverSends) {
    UdpReceiver receiver;
    Find<QLineEdit>(form, "TntEditPort")->setText(QString::fromStdString(receiver.PortText()));
    StartWith("0");
    EXPECT_TRUE(Scheduler().TimerEnabled());
    EXPECT_EQ(Scheduler().title(), "Auto-Sender - On");
    // A QTimer with period 0 fires on every pass of the event loop, so passing the zero straight
    // on would flood the receiver within this time.
    QTest::qWait(300);
    EXPECT_FALSE(receiver.Receive(10ms).has_value());
    EXPECT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 0u);
    EXPECT_EQ(form.StatusText(), "Auto-Sender - On.");
}

TEST_F(AutoSenderTest, EveryTickSendsTheFieldsAsTheyAreAndLogsARow) {
    UdpReceiver receiver;
    Find<QLineEdit>(form, "TntEditPort")->setText(QString::fromStdString(receiver.PortText()));
    Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText("first");
    StartWith("50");
    // 20 ms is well inside the 50 ms interval, so a datagram here would mean that Start itself had
    // sent one.
    EXPECT_FALSE(ReceiveWhileTicking(receiver, 20ms).has_value()) << "the first tick comes one interval after Start";

    std::size_t received = 0;
    const auto first = ReceiveWhileTicking(receiver, 2s);
    ASSERT_TRUE(first.has_value());
    ++received;
    EXPECT_TRUE(first->bytes.ends_with(" first"));
    EXPECT_EQ(form.StatusText(), "SysLog message sent.");

    // Changed while the scheduler runs, to show that the fields are read at each tick and not once
    // at Start.
    Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText("second");
    bool sawSecond = false;
    // Datagrams with the old text may already be waiting in the socket, so several are allowed
    // before the new text must appear. Each is counted for the comparison with the log.
    for (int i = 0; i < 10 && !sawSecond; ++i) {
        const auto next = ReceiveWhileTicking(receiver, 2s);
        ASSERT_TRUE(next.has_value());
        ++received;
        sawSecond = next->bytes.ends_with(" second");
    }
    EXPECT_TRUE(sawSecond);
    // Stopped before the socket is drained, so that the number of datagrams is final when it is
    // compared with the rows.
    QTest::mouseClick(Find<QPushButton>(form, "TntButtonStop"), Qt::LeftButton);
    EXPECT_EQ(form.StatusText(), "Auto-Sender - Off.");

    while (ReceiveWhileTicking(receiver, 100ms).has_value()) ++received;
    EXPECT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), received);
    // Row 0 is the newest one.
    EXPECT_EQ(QString::fromUtf8(Find<LogTableView>(form, "TntListViewSend")->Row(0).Text(LogColumn::Message)),
              "second");
}

TEST_F(AutoSenderTest, AFailedSendLeavesItOn) {
    Find<QLineEdit>(form, "TntEditPort")->setText("abc");
    StartWith("20");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form.StatusText() == "Sending SysLog Error : 'abc' is not a valid integer value"; }, 5000));
    // Three more intervals of 20 ms, so that repeated failures are covered and not only the first.
    QTest::qWait(60);
    EXPECT_TRUE(Scheduler().TimerEnabled());
    EXPECT_TRUE(Find<QTimer>(form, "Timer")->isActive());
    EXPECT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 0u);
}

}  // namespace
}  // namespace pulsegram
