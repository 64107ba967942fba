/*
 * Runs a sender form whose animation control is given a clip, and checks when that clip plays: at
 * first activation, when the about window hands the focus back, and once a file that was missing
 * has appeared. The tests set the file name before they show the form, because it is the
 * activation that starts the clip. The artwork test stands apart: it opens the clip itself and
 * compares pixels of the grabbed panel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "generator/avi_writer.h"
#include "support/controls.h"
#include "support/screen_artwork.h"
#include "ui/about/form_about.h"
#include "ui/sender/form_sender.h"
#include "ui/sender/main_menu.h"
#include "ui/widgets/animation_control.h"

namespace pulsegram {
namespace {

using testing::Find;

// A clip long enough to be still playing while the test looks: 13 frames of 1/12 s.
QString WriteClip(const QTemporaryDir& folder) {
    AviVideo video;
    video.width = 60;
    video.height = 56;
    // 13 frames of 83333 microseconds last about 1.08 s, well inside the 5000 ms that the test
    // below allows for the clip to end.
    video.microSecondsPerFrame = 83333;
    const std::vector<std::uint32_t> grey(60 * 56, 0xFFF0F0F0u);
    for (int frame = 0; frame < 13; ++frame)
        video.frames.push_back(EncodeRgbFrame(60, 56, grey, 24, RowOrder::BottomUp));
    const QString path = folder.filePath("velmora.avi");
    SaveAvi(path.toStdString(), video);
    return path;
}

// The focus moves between windows as events: wait until the window holds it.
bool WaitForFocus(QWidget* window) {
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 2000);
}

class BannerClipTest : public ::testing::Test {
protected:
    // A failed ASSERT returns from this helper alone; the test body that called it goes on.
    void ShowAndActivate() {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Declared before the form, so it is destroyed after it: the folder with the clip outlives the
    // control that may hold the file open.
    QTemporaryDir folder;
    TFormSender form;
};

TEST_F(BannerClipTest, PlaysAtFirstActivationAndWhenTheAboutWindowHandsTheFocusBack) {
    Find<AnimationControl>(form, "Animate")->SetFileName(WriteClip(folder));
    ShowAndActivate();
    EXPECT_TRUE(Find<AnimationControl>(form, "Animate")->IsPlaying());

    // The clip must have run out first, or the last check could not tell a new start from the
    // first run still going on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Find<AnimationControl>(form, "Animate")->IsPlaying(); }, 5000));
    QTest::keyClick(Find<QLineEdit>(form, "TntEditIP"), Qt::Key_F9);
    ASSERT_TRUE(WaitForFocus(form.findChild<TFormAbout*>()));
    EXPECT_FALSE(Find<AnimationControl>(form, "Animate")->IsPlaying());

    QTest::mouseClick(form.findChild<TFormAbout*>()->TntButtonOK, Qt::LeftButton);
    ASSERT_TRUE(WaitForFocus(&form));
    EXPECT_TRUE(Find<AnimationControl>(form, "Animate")->IsPlaying());
}

TEST_F(BannerClipTest, AMissingClipLeavesTheStripEmptyWithoutAMessage) {
    // The name is set while no such file exists; WriteClip later creates it under this same path,
    // so the name need not be set again.
    Find<AnimationControl>(form, "Animate")->SetFileName(folder.filePath("velmora.avi"));
    ShowAndActivate();
    EXPECT_FALSE(Find<AnimationControl>(form, "Animate")->IsOpen());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.StatusText().isEmpty());

    WriteClip(folder);
    QTest::keyClick(Find<QLineEdit>(form, "TntEditIP"), Qt::Key_F9);
    ASSERT_TRUE(WaitForFocus(form.findChild<TFormAbout*>()));
    QTest::mouseClick(form.findChild<TFormAbout*>()->TntButtonOK, Qt::LeftButton);
    ASSERT_TRUE(WaitForFocus(&form));
    EXPECT_TRUE(Find<AnimationControl>(form, "Animate")->IsPlaying()) << "a later activation tries the clip again";
}

// The banner picture fades into plain edges, and the panel around it and behind the clip takes
// their colour: where picture and panel meet, no column differs from its neighbour. Runs as
// started and again at QT_SCALE_FACTOR=2, with the pictures drawn for that density.
TEST(BannerArtworkTest, PictureAndPanelMeetWithoutAnEdge) {
    TFormSender form;
    ASSERT_EQ(form.devicePixelRatioF(), testing::StartedScaleFactor());
    Find<AnimationControl>(form, "Animate")->SetFileName(QStringLiteral(PULSEGRAM_SOURCE_DIR "/res/velmora.avi"));
    // Opened by hand, because this test waits for the form to be exposed, not activated.
    Find<AnimationControl>(form, "Animate")->Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    auto* panel = form.findChild<QWidget*>(QStringLiteral("Panel1"));
    const auto* picture = form.findChild<QWidget*>(QStringLiteral("Image1"));
    ASSERT_TRUE(panel && picture);
    // The grab is measured in device pixels while the widget positions are logical, hence the
    // factor below.
    const QImage shot = panel->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const QColor ground = panel->palette().color(QPalette::Window);
    constexpr int kPictureWidth = 484;
    const int left = picture->x() + (picture->width() - kPictureWidth) / 2;
    int edges = 0;
    for (int y = qRound(picture->y() * scale); y < qRound((picture->y() + picture->height()) * scale); ++y) {
        for (const int x : {left, left + kPictureWidth}) {
            // One device pixel on either side of the seam; the sides swap at the right edge. At
            // scale 2 a left edge at 10 compares columns 19 and 20, and the right edge at 494
            // compares 988 (outside) with 987 (inside).
            const QColor outside = shot.pixelColor(qRound(x * scale) - (x == left ? 1 : 0), y);
            const QColor inside = shot.pixelColor(qRound(x * scale) - (x == left ? 0 : 1), y);
            EXPECT_TRUE(testing::ColoursNear(outside, ground, 0)) << "x " << x << ", device row " << y;
            if (!testing::ColoursNear(inside, outside, 3)) ++edges;
        }
    }
    EXPECT_EQ(edges, 0);
}

}  // namespace
}  // namespace pulsegram
