/*
 * These tests write small AVI files into a temporary folder and play them through the animation
 * control. They cover opening, a single run through the frames, recovery from unreadable files and
 * the transparent key colour. Each frame differs in a few known pixels, so a frame can be
 * recognised by its image as well as by its number. Playback advances only while the test
 * processes events, which is why the tests wait with event loops.
 */
#include "ui/widgets/animation_control.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "clip_samples.h"
#include "generator/avi_writer.h"
#include "ui/widgets/avi_clip.h"

namespace pulsegram {
namespace {

using testing::Pixels;

// Colours are 0xAARRGGBB with full alpha, so they can be compared directly with the values that
// QImage::pixel returns.
constexpr std::uint32_t kKey = 0xFF123456;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr int kWidth = 6;
constexpr int kHeight = 4;

// Frame i (from 0) is the key colour with one red pixel at column i of row 1.
std::vector<Pixels> MovingDotFrames(int count) {
    std::vector<Pixels> frames;
    for (int i = 0; i < count; ++i) {
        Pixels frame(kWidth * kHeight, kKey);
        // Pixels are stored row by row from the top, so adding kWidth skips row 0: i = 4 gives
        // index 10, which is pixel (4, 1). The count must not exceed kWidth, or the dot would run
        // on into row 2. Index 0 always keeps the key colour.
        frame[static_cast<std::size_t>(kWidth + i)] = kRed;
        frames.push_back(frame);
    }
    return frames;
}

class AnimationControlTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return folder_.filePath(name); }

    // Writing a name again replaces the earlier clip at the same path, which the bad clip test
    // relies on.
    QString WriteClip(const char* name, const AviVideo& video) const {
        SaveAvi(Path(name).toStdString(), video);
        return Path(name);
    }

    QString WriteMovingDot(const char* name, int frames, std::uint32_t microSecondsPerFrame) const {
        AviVideo video = testing::Rgb24Clip(kWidth, kHeight, MovingDotFrames(frames));
        video.microSecondsPerFrame = microSecondsPerFrame;
        return WriteClip(name, video);
    }

    // Declared before the control, so it is destroyed after it and the files outlast their user.
    QTemporaryDir folder_;
    AnimationControl control_;
};

TEST_F(AnimationControlTest, OpenSelectsTheWholeClipAndTakesItsWidth) {
    control_.SetFileName(WriteMovingDot("five.avi", 5, 50000));
    control_.Open();
    EXPECT_TRUE(control_.IsOpen());
    EXPECT_FALSE(control_.IsPlaying());
    // Frame numbers start at 1, while the frames built above count from 0.
    EXPECT_EQ(control_.StartFrame(), 1);
    EXPECT_EQ(control_.StopFrame(), 5);
    EXPECT_EQ(control_.CurrentFrame(), 1);
    EXPECT_EQ(control_.minimumWidth(), kWidth);
    EXPECT_EQ(control_.maximumWidth(), kWidth);

    control_.SetFileName(WriteMovingDot("three.avi", 3, 50000));
    // Setting another file name closes the open clip; the new one is read only by the next Open.
    EXPECT_FALSE(control_.IsOpen());
    control_.Open();
    EXPECT_EQ(control_.StopFrame(), 3);
}

TEST_F(AnimationControlTest, PlayRunsOnceThroughEveryFrameAndStopsOnTheLast) {
    control_.SetFileName(WriteMovingDot("dot.avi", 5, 20000));
    // Play opens the clip itself when that has not been done yet.
    control_.Play();
    ASSERT_TRUE(control_.IsOpen());

    std::vector<int> shown = {control_.CurrentFrame()};
    // Ten seconds is far more than the 5 frames of 20 ms need. It keeps a clip that never stops
    // from hanging the test, and the check after the loop then fails.
    const QDeadlineTimer deadline(10000);
    while (control_.IsPlaying() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Only changes are recorded, so repeated readings of one frame collapse, while a skipped
        // or repeated frame would show up in the list.
        if (control_.CurrentFrame() != shown.back()) shown.push_back(control_.CurrentFrame());
    }

    EXPECT_FALSE(control_.IsPlaying());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
    // Five more frame times pass, enough to reveal a clip that loops or returns to its first
    // frame.
    QTest::qWait(100);
    EXPECT_EQ(control_.CurrentFrame(), 5);
    EXPECT_EQ(control_.CurrentImage().pixel(4, 1), kRed);

    // Once the clip has stopped at its end, Play starts over from frame 1.
    control_.Play();
    EXPECT_TRUE(control_.IsPlaying());
    EXPECT_EQ(control_.CurrentFrame(), 1);
}

TEST_F(AnimationControlTest, PlayWhilePlayingDoesNotRestart) {
    // At 200 ms a frame, frame 2 stays current long enough for the second Play to be checked
    // before frame 3 is due.
    control_.SetFileName(WriteMovingDot("slow.avi", 5, 200000));
    control_.Play();
    ASSERT_TRUE(QTest::qWaitFor([this] { return control_.CurrentFrame() == 2; }, 5000));
    control_.Play();
    EXPECT_EQ(control_.CurrentFrame(), 2);
    EXPECT_TRUE(control_.IsPlaying());
}

struct BadClip {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Writes the file at `path`, or leaves it missing.
    void (*write)(const std::string& path);
};

class AnimationControlBadClipTest : public AnimationControlTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(AnimationControlBadClipTest, FailedOpenStaysClosedAndPlayTriesAgain) {
    const QString path = Path("clip.avi");
    GetParam().write(path.toStdString());
    // A failed Open must leave the width alone, so it is compared with the value from before.
    const int widthBefore = control_.width();
    control_.SetFileName(path);

    EXPECT_THROW(control_.Open(), AviError);
    EXPECT_FALSE(control_.IsOpen());
    EXPECT_EQ(control_.width(), widthBefore);
    EXPECT_THROW(control_.Play(), AviError);
    EXPECT_FALSE(control_.IsOpen());
    EXPECT_FALSE(control_.IsPlaying());

    // A good clip now replaces the bad one at the same path. The file name is not set again, so
    // Play has to retry the file and not remember the failure.
    WriteMovingDot("clip.avi", 3, 20000);
    control_.Play();
    EXPECT_TRUE(control_.IsOpen());
    EXPECT_TRUE(control_.IsPlaying());
}

std::vector<std::uint8_t> ValidBytes() { return BuildAvi(testing::Rgb24Clip(kWidth, kHeight, MovingDotFrames(3))); }

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(QString::fromStdString(path));
    // A fatal assertion returns only from this helper, and it needs a function that returns void.
    // The file is closed when it goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Clips, AnimationControlBadClipTest,
                         ::testing::Values(BadClip{"Missing", [](const std::string&) {}},
                                           BadClip{"Truncated",
                                                   [](const std::string& path) {
                                                       std::vector<std::uint8_t> bytes = ValidBytes();
                                                       // Half the bytes keep the start of the file intact,
                                                       // so the damage shows only when the reader runs out
                                                       // of data.
                                                       bytes.resize(bytes.size() / 2);
                                                       WriteBytes(path, bytes);
                                                   }},
                                           // The stream format claims more bytes than its list holds.
                                           BadClip{"LyingSize",
                                                   [](const std::string& path) {
                                                       std::vector<std::uint8_t> bytes = ValidBytes();
                                                       const auto strf =
                                                           std::search(bytes.begin(), bytes.end(), "strf", "strf" + 4);
                                                       // The four bytes after a RIFF chunk's tag hold its
                                                       // size. Filling them with 0x7F claims 0x7F7F7F7F
                                                       // bytes, about 2 GB, in a file of a few hundred or
                                                       // thousand bytes.
                                                       std::fill(strf + 4, strf + 8, std::uint8_t{0x7F});
                                                       WriteBytes(path, bytes);
                                                   }}),
                         [](const ::testing::TestParamInfo<BadClip>& sample) {
                             return std::string(sample.param.name);
                         });

// The colour of the first frame's top-left pixel is not drawn in any frame:
// the parent's background shows through it. The frame is centred.
TEST_F(AnimationControlTest, FirstTopLeftColourShowsTheParentBackground) {
    // Differs from every colour in the clip, so finding it in the grabbed image proves that the
    // background shows through.
    constexpr QRgb kParent = 0xFFFF00FF;
    Pixels first(kWidth * kHeight, kKey);
    // The bottom row comes first in the file; its colour must not be taken for the key.
    std::fill(first.end() - kWidth, first.end(), kGreen);
    first[static_cast<std::size_t>(kWidth + 2)] = kRed;
    Pixels second(kWidth * kHeight, kKey);
    // The second frame has another colour in the top-left corner. If the key were taken anew from
    // each frame, blue would turn transparent and the real key colour would be drawn.
    second[0] = kBlue;
    AviVideo video = testing::Rgb24Clip(kWidth, kHeight, {first, second});
    video.microSecondsPerFrame = 20000;

    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kParent));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(kWidth + 10, kHeight + 6);
    AnimationControl control(&parent);
    control.SetFileName(WriteClip("key.avi", video));
    control.Open();
    // The control is 10 high and the frame 4, so centring leaves (10 - 4) / 2 = 3 rows above it.
    control.setGeometry(5, 0, kWidth, kHeight + 6);  // frame drawn from (5, 3)
    EXPECT_EQ(control.TransparentColor(), kKey);

    QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixel(5, 3), kParent);
    EXPECT_EQ(shot.pixel(5 + 2, 3 + 1), kRed);
    // The last row of the frame, y = 6, must be drawn green; had the key come from the file's
    // first stored row, it would be transparent.
    EXPECT_EQ(shot.pixel(5, 3 + kHeight - 1), kGreen);

    control.Play();
    ASSERT_TRUE(QTest::qWaitFor([&control] { return !control.IsPlaying(); }, 5000));
    // After playback the second and last frame stays on show.
    shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixel(5, 3), kBlue);
    // This pixel was red in the first frame and has the key colour in the second, so the
    // background must return and no trace of the earlier frame may remain.
    EXPECT_EQ(shot.pixel(5 + 2, 3 + 1), kParent);
}

}  // namespace
}  // namespace pulsegram
