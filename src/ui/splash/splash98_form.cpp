#include "ui/splash/splash98_form.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <thread>

#include "ui/artwork/artwork.h"
#include "ui/common/designed_look.h"
#include "ui/widgets/picture_files.h"

namespace pulsegram {

namespace {

// How long to wait for the window system to map the splash before painting
// it anyway.
constexpr std::chrono::milliseconds kExposeWaitLimit(1000);
constexpr std::chrono::milliseconds kExposePollInterval(5);

}  // namespace

TSplash98Form::TSplash98Form(QWidget* parent)
    // A splash-type window: window managers give it no title bar and keep it out of the taskbar,
    // so they show no caption, not even the application name that Qt names a window without a
    // title after. One that frames it all the same is asked for a frame without title or buttons.
    : QWidget(parent, Qt::SplashScreen | Qt::CustomizeWindowHint), TntImage1(new QLabel(this)) {
    UseButtonFace(*this);

    TntImage1->setPixmap(LoadScaledPixmap(SplashFile(), devicePixelRatioF()));
    TntImage1->adjustSize();
    setFixedSize(TntImage1->size());
}

void TSplash98Form::ShowFor(std::chrono::milliseconds duration) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->geometry()));
    show();
    raise();
    // A window system such as X11 maps the window asynchronously and drops what
    // is painted before that, so wait for the exposure, letting no input in.
    const QDeadlineTimer exposeDeadline(kExposeWaitLimit);
    while (!windowHandle()->isExposed() && !exposeDeadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(kExposePollInterval);
    }
    repaint();
    std::this_thread::sleep_for(duration);
    hide();
}

}  // namespace pulsegram
