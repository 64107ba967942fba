/*
 * Checks that pictures and clips with an "@2x" twin are chosen by screen density while keeping the
 * logical size of the named file. One fixture calls the file lookup with explicit ratios; the
 * other drives the two controls at the scale factor the process was started with. The plain and
 * "@2x" files differ in colour, so a single pixel tells which one was loaded.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "clip_samples.h"
#include "generator/avi_writer.h"
#include "support/screen_artwork.h"
#include "ui/widgets/animation_control.h"
#include "ui/widgets/picture_control.h"
#include "ui/widgets/picture_files.h"

namespace pulsegram {
namespace {

// Background of the clip frames, which AnimationControl is expected to report as its transparent
// colour.
constexpr QRgb kKey = 0xFF123456;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

class ScaledFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both pic files measure 4 x 3 logical pixels, as 8 x 6 at ratio 2 is the same size. The
        // lone file has no twin and exercises the fallback. A failed write ends the test before
        // its body runs.
        ASSERT_TRUE(Write("pic.png", QSize(4, 3), kRed));
        ASSERT_TRUE(Write("pic@2x.png", QSize(8, 6), kBlue));
        ASSERT_TRUE(Write("lone.png", QSize(4, 3), kRed));
    }

    bool Write(const QString& name, QSize size, QRgb colour) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(folder_.filePath(name));
    }

    QTemporaryDir folder_;
};

TEST_F(ScaledFilesTest, PicksTheDensestFileTheRatioCanUse) {
    struct Case {
        const char* file;
        qreal ratio;
        const char* picked;
        qreal pickedRatio;
    };
    // A ratio of 1.25 already takes the "@2x" file, and 3 takes it too because nothing denser
    // exists. Ratios up to 1 keep the named file.
    const Case cases[] = {
        {"pic.png", 1, "pic.png", 1},    {"pic.png", 0.5, "pic.png", 1},  {"pic.png", 1.25, "pic@2x.png", 2},
        {"pic.png", 2, "pic@2x.png", 2}, {"pic.png", 3, "pic@2x.png", 2}, {"lone.png", 2, "lone.png", 1},
    };
    for (const Case& c : cases) {
        const ScaledFile file = FindScaledFile(folder_.filePath(c.file), c.ratio);
        EXPECT_EQ(file.path, folder_.filePath(c.picked)) << c.file << " at " << c.ratio;
        EXPECT_EQ(file.devicePixelRatio, c.pickedRatio) << c.file << " at " << c.ratio;

        const QPixmap picture = LoadScaledPixmap(folder_.filePath(c.file), c.ratio);
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(4, 3)) << c.file << " at " << c.ratio;
        EXPECT_EQ(picture.toImage().pixel(0, 0), c.pickedRatio > 1 ? kBlue : kRed) << c.file << " at " << c.ratio;
    }
}

// Runs as started and again at QT_SCALE_FACTOR=2: the controls show the files drawn for the
// screen's density at the logical size of the named ones.
class ScreenDensityTest : public ::testing::Test {
protected:
    // The expectations below are derived from scale_, so a run whose application has another ratio
    // must stop here.
    void SetUp() override { ASSERT_EQ(qGuiApp->devicePixelRatio(), scale_); }

    QString Path(const char* name) const { return folder_.filePath(name); }

    // A clip of two frames of the key colour with one pixel of `colour` at (1, 1).
    void WriteClip(const char* name, int side, QRgb colour) const {
        testing::Pixels frame(static_cast<std::size_t>(side * side), kKey);
        // Index side + 1 is row 1, column 1: with a side of 6 that is pixel 7. The side must be at
        // least 2.
        frame[static_cast<std::size_t>(side + 1)] = colour;
        SaveAvi(Path(name).toStdString(), testing::Rgb24Clip(side, side, {frame, frame}));
    }

    const qreal scale_ = testing::StartedScaleFactor();
    QTemporaryDir folder_;
};

TEST_F(ScreenDensityTest, PictureControlShowsThePictureDrawnForTheScreen) {
    QImage one(40, 20, QImage::Format_RGB32);
    one.fill(kRed);
    ASSERT_TRUE(one.save(Path("picture.png")));
    QImage two(80, 40, QImage::Format_RGB32);
    two.fill(kBlue);
    ASSERT_TRUE(two.save(Path("picture@2x.png")));

    PictureControl control(Path("picture.png"));
    control.resize(60, 30);
    const QImage shot = control.grab().toImage();
    // The lookup below multiplies by scale_, so it would hit wrong pixels if the grab had another
    // ratio.
    ASSERT_EQ(shot.devicePixelRatio(), scale_);
    const QRgb shown = scale_ > 1 ? kBlue : kRed;
    // Maps a logical point to its first device pixel: at scale 2, (49, 24) is read at (98, 48).
    const auto at = [&](int x, int y) { return shot.pixel(QPoint(x, y) * scale_); };
    // The picture covers logical pixels 10 to 49 and 5 to 24, centred.
    EXPECT_EQ(at(10, 5), shown);
    // The last pixel inside; the four checks that follow probe just outside the left, right, top
    // and bottom edges.
    EXPECT_EQ(at(49, 24), shown);
    EXPECT_NE(at(9, 15), shown);
    EXPECT_NE(at(50, 15), shown);
    EXPECT_NE(at(30, 4), shown);
    EXPECT_NE(at(30, 25), shown);
}

TEST_F(ScreenDensityTest, AnimationControlPlaysTheClipDrawnForTheScreenAtTheClipsSize) {
    WriteClip("clip.avi", 6, kRed);
    WriteClip("clip@2x.avi", 12, kBlue);
    QWidget parent;
    parent.resize(6, 8);
    AnimationControl control(&parent);
    control.SetFileName(Path("clip.avi"));
    control.Open();

    // Equal limits mean that opening the clip fixes the control's width.
    EXPECT_EQ(control.minimumWidth(), 6);
    EXPECT_EQ(control.maximumWidth(), 6);
    EXPECT_EQ(control.sizeHint(), QSize(6, 6));
    const QImage frame = control.CurrentImage();
    // Density of the chosen file, not of the screen: a scale of 1.5 would still give 2, and a 12 x
    // 12 frame.
    const int density = scale_ > 1 ? 2 : 1;
    EXPECT_EQ(frame.devicePixelRatio(), density);
    EXPECT_EQ(frame.size(), QSize(6, 6) * density);
    EXPECT_EQ(control.TransparentColor(), kKey);

    // Drawn pixel for pixel: the dot is one device pixel, not a logical one.
    control.setGeometry(0, 0, 6, 8);  // frame drawn from logical (0, 1)
    const QImage shot = parent.grab().toImage();
    // The control is two logical pixels taller than the frame, which leaves one above it, or
    // density device pixels. With the dot at (1, 1) in the frame, that gives (1, 3) at density 2
    // and (1, 2) at density 1.
    const QPoint dot(1, 1 + density);
    EXPECT_EQ(shot.pixel(dot), density > 1 ? kBlue : kRed);
    EXPECT_NE(shot.pixel(dot + QPoint(1, 0)), shot.pixel(dot));
    EXPECT_NE(shot.pixel(dot + QPoint(0, 1)), shot.pixel(dot));
}

TEST_F(ScreenDensityTest, AnimationControlFallsBackToTheNamedClip) {
    WriteClip("clip.avi", 6, kRed);
    AnimationControl control;
    control.SetFileName(Path("clip.avi"));
    control.Open();
    // Holds on a denser screen as well: the image keeps the ratio of the file it came from.
    EXPECT_EQ(control.CurrentImage().devicePixelRatio(), 1);
    EXPECT_EQ(control.CurrentImage().pixel(1, 1), kRed);
    EXPECT_EQ(control.maximumWidth(), 6);
}

}  // namespace
}  // namespace pulsegram
