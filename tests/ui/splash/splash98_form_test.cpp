/*
 * These tests check the splash window's flags, its picture and the timing of its blocking display.
 * The picture is compared with the resource file for the current scale factor, both in pixels and
 * in logical size. For the timing, an event filter records paints against a clock that the test
 * starts just before the blocking call.
 */
#include "ui/splash/splash98_form.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <chrono>
#include <optional>

#include "support/screen_artwork.h"
#include "support/window_frame.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;

TEST(Splash98FormTest, IsASplashWindowWithoutCaptionOrTitleBar) {
    const TSplash98Form splash;
    EXPECT_TRUE(splash.windowTitle().isEmpty());
    ExpectNoTitleBarButtons(splash, Qt::SplashScreen);
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowTitleHint));
}

// The splash shows the picture drawn for the screen's density, at its designed size.
TEST(Splash98FormTest, ClientAreaIsExactlyThePicture) {
    const TSplash98Form splash;
    const qreal scale = testing::StartedScaleFactor();
    const QPixmap picture = splash.TntImage1->pixmap();
    // The logical size is the pixel size divided by the ratio, so at a scale of 2 the pixmap must
    // hold 946 by 674 pixels.
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(473, 337));
    EXPECT_EQ(picture.devicePixelRatio(), scale);
    const QImage file(scale > 1 ? QStringLiteral(":/res/splash@2x.jpg") : QStringLiteral(":/res/splash.jpg"));
    // Both images are brought to one pixel format first, because QImage equality should depend on
    // the colours here and not on how each image was stored.
    EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_RGB32), file.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(splash.TntImage1->geometry(), QRect(0, 0, 473, 337));
    // Equal minimum and maximum sizes mean that the window cannot be resized away from the
    // picture.
    EXPECT_EQ(splash.minimumSize(), QSize(473, 337));
    EXPECT_EQ(splash.maximumSize(), QSize(473, 337));
}

// Notes when the splash was painted, and where it stood then.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Each paint overwrites the one before, so the latest paint is kept. The clock must
            // already be running, and the filter may be installed only on widgets because of the
            // cast below.
            lastPaint = clock.elapsed();
            geometryAtPaint = static_cast<QWidget*>(watched)->geometry();
        }
        // Returning false lets the event go on to the widget, which still paints itself.
        return false;
    }

    QElapsedTimer clock;
    // Stays empty until a paint arrives, which tells "never painted" apart from a paint at 0 ms.
    std::optional<qint64> lastPaint;
    QRect geometryAtPaint;
};

TEST(Splash98FormTest, ShowForPaintsCentredAtOnceThenBlocksAndHides) {
    TSplash98Form splash;
    PaintWatch watch;
    splash.installEventFilter(&watch);
    constexpr std::chrono::milliseconds duration = 300ms;

    watch.clock.start();
    splash.ShowFor(duration);
    const qint64 returned = watch.clock.elapsed();

    EXPECT_FALSE(splash.isVisible());
    ASSERT_TRUE(watch.lastPaint.has_value()) << "never painted";
    // The whole wait must come after the last paint: if that was at 20 ms, the call may return at
    // 320 ms at the earliest.
    EXPECT_LE(*watch.lastPaint + duration.count(), returned) << "painted during or after the wait";
    ExpectCentredOnScreen(watch.geometryAtPaint, *splash.screen());
}

}  // namespace
}  // namespace pulsegram
