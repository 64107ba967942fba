// The auto-sender against the timer that drives it. At 1 ms and at 10 ms: the ticks a second
// of an idle precise timer, then the sends a second of the real window's auto-sender while its
// log table grows (every datagram counted by a receiver on 127.0.0.1). The 10 ms sends are
// also given per 100 periods of the clock, which only a machine without scheduling stalls
// can fill. Seconds per 1 ms phase: first argument, default 60; the 10 ms phases take a third.
// Also the window's resident memory: what it grew a row of the 1 ms phase, Qt's own caches
// included (target <= 24 bytes), and what Clear leaves of it at the end against before that
// phase (target <= 1.1). Under Xvfb, with QT_QPA_PLATFORM=xcb, this is the real window on a
// screen:
//   xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb bench_auto_sender 300

#include <netinet/in.h>
#include <sys/socket.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "log_view_fixture.h"
#include "resident_memory.h"
#include "support/controls.h"
#include "support/udp_receiver.h"
#include "ui/main/pulsegram_application.h"
#include "ui/sender/auto_sender.h"
#include "ui/sender/form_sender.h"
#include "ui/sender/log_table_view.h"

namespace {

using pulsegram::AutoSender;
using pulsegram::LogTableView;
using pulsegram::TFormSender;
using pulsegram::testing::Find;

// Counts datagrams on its own thread, so the window's thread only sends.
class CountingReceiver {
public:
    CountingReceiver() : thread_([this] { Run(); }) {}
    ~CountingReceiver() {
        stop_ = true;
        thread_.join();
    }
    std::string PortText() const { return receiver_.PortText(); }
    long Count() const { return count_; }

private:
    void Run() {
        while (!stop_)
            if (receiver_.Receive(std::chrono::milliseconds(20))) ++count_;
    }

    pulsegram::testing::UdpReceiver receiver_;
    std::atomic<long> count_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double IdleTimerTicksPerSecond(int intervalMs, int seconds) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    long ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    QElapsedTimer clock;
    timer.start(intervalMs);
    clock.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(clock.elapsed());
}

struct AutoSenderRun {
    double sendsPerSecond;
    long datagrams;
    std::size_t rows;
    long expected;
    std::size_t residentBefore;
    std::size_t residentAfter;
};

AutoSenderRun RunAutoSender(TFormSender& form, CountingReceiver& receiver, int intervalMs, int seconds) {
    form.TntButtonClearClick();
    Find<QLineEdit>(form, "TntEditIP")->setText("127.0.0.1");
    Find<QLineEdit>(form, "TntEditPort")->setText(QString::fromStdString(receiver.PortText()));
    Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText("auto-sender benchmark message");
    Find<QLineEdit>(form, "TntEditInterval")->setText(QString::number(intervalMs));
    const long before = receiver.Count();
    QCoreApplication::processEvents();
    const std::size_t residentBefore = pulsegram::bench::ResidentBytes();

    QElapsedTimer clock;
    Find<AutoSender>(form, "TntGroupBoxScheduler")->TntButtonStartClick();
    clock.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, [&] {
        Find<AutoSender>(form, "TntGroupBoxScheduler")->TntButtonStopClick();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    const double elapsed = static_cast<double>(clock.elapsed());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCoreApplication::processEvents();
    const std::size_t rows = Find<LogTableView>(form, "TntListViewSend")->RowCount();
    return {static_cast<double>(rows) * 1000.0 / elapsed,
            receiver.Count() - before,
            rows,
            static_cast<long>(elapsed / intervalMs),
            residentBefore,
            pulsegram::bench::ResidentBytes()};
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    pulsegram::bench::UseOffscreenPlatformByDefault();
    pulsegram::PulsegramApplication application(argc, argv);
    TFormSender form;
    form.show();
    CountingReceiver receiver;

    const double idle = IdleTimerTicksPerSecond(1, seconds);
    std::printf("idle precise 1 ms timer: %.1f ticks/s over %d s\n", idle, seconds);
    const AutoSenderRun fast = RunAutoSender(form, receiver, 1, seconds);
    std::printf("auto-sender at 1 ms: %.1f sends/s, %ld datagrams received, %zu rows\n", fast.sendsPerSecond,
                fast.datagrams, fast.rows);
    std::printf("ratio to the idle timer at 1 ms: %.3f (target >= 0.95)\n", fast.sendsPerSecond / idle);
    std::printf("window's resident memory at 1 ms: %.1f MB -> %.1f MB, grew %.1f bytes a row (target <= 24)\n",
                static_cast<double>(fast.residentBefore) / 1e6, static_cast<double>(fast.residentAfter) / 1e6,
                static_cast<double>(fast.residentAfter - fast.residentBefore) / static_cast<double>(fast.rows));

    const int slowSeconds = seconds / 3 > 0 ? seconds / 3 : 1;
    const double idleSlow = IdleTimerTicksPerSecond(10, slowSeconds);
    std::printf("idle precise 10 ms timer: %.1f ticks/s over %d s\n", idleSlow, slowSeconds);
    const AutoSenderRun slow = RunAutoSender(form, receiver, 10, slowSeconds);
    std::printf("auto-sender at 10 ms: %.1f sends/s, %ld datagrams received, %zu rows\n", slow.sendsPerSecond,
                slow.datagrams, slow.rows);
    std::printf("ratio to the idle timer at 10 ms: %.3f; %.2f sends per 100 periods of the clock (target >= 99)\n",
                slow.sendsPerSecond / idleSlow,
                100.0 * static_cast<double>(slow.rows) / static_cast<double>(slow.expected));
    form.TntButtonClearClick();
    QCoreApplication::processEvents();
    const std::size_t cleared = pulsegram::bench::ResidentBytes();
    std::printf("after Clear: %.1f MB, ratio %.2f to before the 1 ms phase (target <= 1.1)\n",
                static_cast<double>(cleared) / 1e6,
                static_cast<double>(cleared) / static_cast<double>(fast.residentBefore));
    const bool lossless =
        fast.datagrams == static_cast<long>(fast.rows) && slow.datagrams == static_cast<long>(slow.rows);
    std::printf("every row has its datagram: %s\n", lossless ? "yes" : "NO");
    return lossless ? 0 : 1;
}
