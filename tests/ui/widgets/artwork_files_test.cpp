#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "support/screen_artwork.h"
#include "ui/widgets/avi_clip.h"

namespace pulsegram {
namespace {

// The artwork in res/ as the generator drew it: every picture also drawn at twice its size for
// screens of twice the density, under Qt's @2x name.
QString ResFile(const QString& name) { return QDir(QStringLiteral(PULSEGRAM_SOURCE_DIR "/res")).filePath(name); }

QString At2x(const QString& name) {
    const QFileInfo file(name);
    return file.path() + "/" + file.completeBaseName() + "@2x." + file.suffix();
}

TEST(ArtworkFilesTest, EveryPictureHasItsDesignedSizeAndAnAt2xFileOfTwiceThat) {
    struct Case {
        QString name;
        QSize size;
    };
    std::vector<Case> cases = {{"splash.jpg", QSize(473, 337)}, {"banner.jpg", QSize(484, 145)}};
    for (int i = 0; i < 8; ++i) cases.push_back({QString("images/action_%1.png").arg(i), QSize(16, 16)});
    for (const Case& c : cases) {
        const QImage one(ResFile(c.name));
        const QImage two(ResFile(At2x(c.name)));
        EXPECT_EQ(one.size(), c.size) << c.name.toStdString();
        EXPECT_EQ(two.size(), c.size * 2) << c.name.toStdString();
        EXPECT_EQ(one.hasAlphaChannel(), two.hasAlphaChannel()) << c.name.toStdString();
    }
}

TEST(ArtworkFilesTest, TheAt2xClipHasFramesOfTwiceTheSizeAtTheSameCountAndRate) {
    const AviClip one = AviClip::Load(ResFile("velmora.avi").toStdString());
    const AviClip two = AviClip::Load(ResFile("velmora@2x.avi").toStdString());
    EXPECT_EQ(one.Width(), 60);
    EXPECT_EQ(one.Height(), 56);
    EXPECT_EQ(two.Width(), 2 * one.Width());
    EXPECT_EQ(two.Height(), 2 * one.Height());
    EXPECT_EQ(two.FrameCount(), one.FrameCount());
    EXPECT_EQ(two.MicroSecondsPerFrame(), one.MicroSecondsPerFrame());
}

// The main window shows the banner beside the clip on a panel of the banner's edge colour, and
// draws the clip's background transparent: the three meet without an edge only when the
// banner's edges are all of one colour and the clip's background is that colour.
TEST(ArtworkFilesTest, TheBannersEdgesAreOneColourAndTheClipsBackgroundIsIt) {
    for (const QString& size : {QString(), QString("@2x")}) {
        const QImage banner(ResFile("banner" + size + ".jpg"));
        ASSERT_FALSE(banner.isNull()) << size.toStdString();
        const QColor ground = banner.pixelColor(0, 0);
        int mismatches = 0;
        QPoint first;
        const auto check = [&](int x, int y) {
            if (!testing::ColoursNear(banner.pixelColor(x, y), ground, 2) && mismatches++ == 0) first = QPoint(x, y);
        };
        for (int y = 0; y < banner.height(); ++y) {
            check(0, y);
            check(banner.width() - 1, y);
        }
        for (int x = 0; x < banner.width(); ++x) {
            check(x, 0);
            check(x, banner.height() - 1);
        }
        EXPECT_EQ(mismatches, 0) << "banner" << size.toStdString() << ", first at " << first.x() << ", " << first.y();

        const AviClip clip = AviClip::Load(ResFile("velmora" + size + ".avi").toStdString());
        const QColor background = QColor::fromRgb(clip.Frame(0).front());
        EXPECT_TRUE(testing::ColoursNear(background, ground, 2))
            << "clip " << background.name().toStdString() << ", banner " << ground.name().toStdString();
    }
}

}  // namespace
}  // namespace pulsegram
