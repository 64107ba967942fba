#include <QDir>
#include <QPainter>
#include <QRadialGradient>
#include <stdexcept>

#include "artwork.h"
#include "brand.h"
#include "generator/avi_writer.h"
#include "ui/widgets/avi_clip.h"

namespace pulsegram::artwork {

namespace {

constexpr QSize kSize(60, 56);
constexpr int kFrames = 13;
constexpr std::uint32_t kMicroSecondsPerFrame = 83333;  // 12 frames a second

// 0 before frame `from`, 1 from frame `to` on, easing out in between.
qreal Phase(int frame, qreal from, qreal to) {
    const qreal t = qBound(0.0, (frame - from) / (to - from), 1.0);
    return 1 - (1 - t) * (1 - t);
}

// The y of the path where it first reaches `x`.
qreal HeightAt(const QPainterPath& path, qreal x) {
    for (qreal t = 0; t <= 1; t += 0.001) {
        const QPointF at = path.pointAtPercent(t);
        if (at.x() >= x) return at.y();
    }
    return path.currentPosition().y();
}

// The product mark beats once. The first frame, which shows until the clip first plays, and the
// last, which stays on screen after it, are the mark as the application icon shows it; between
// them its pulse dims and is written again from left to right behind a glowing head, and when
// the spike has passed, a ring goes out from the badge.
QImage Frame(int index, int scale) {
    QImage image = Canvas(kSize, scale, QImage::Format_RGB32);
    // The widget draws the colour of the first frame's top-left pixel transparent, and the
    // window fills the space around the banner picture with that picture's ground: the frames
    // are drawn on that ground, so that their soft edges blend into it.
    image.fill(colour::kNavy);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const Badge badge(QRectF(8, 6, 44, 44));
    const QPointF centre = badge.disc.center();
    const bool atRest = index == 0 || index == kFrames - 1;

    const qreal ring = Phase(index, 6, kFrames - 1);
    if (!atRest && ring > 0) {
        const qreal radius = badge.disc.width() / 2 + 1 + 5 * ring;
        QColor wave = colour::kCyan;
        wave.setAlphaF(static_cast<float>(0.8 * (1 - ring)));
        painter.setPen(QPen(wave, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    }

    painter.setPen(badge.rim);
    painter.setBrush(badge.fill);
    painter.drawEllipse(badge.disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.light);
    painter.drawEllipse(badge.lightDisc);
    painter.setBrush(Qt::NoBrush);

    const QRectF bounds = badge.spike.boundingRect();
    const qreal written = atRest ? 1.0 : Phase(index, 1, kFrames - 3);
    const qreal head = bounds.left() + written * (bounds.width() + 1);
    QPen dim = badge.spikePen;
    dim.setColor(QColor(255, 255, 255, 70));
    for (const auto& [pen, part] : {std::pair{dim, QRectF(head, 0, kSize.width(), kSize.height())},
                                    std::pair{badge.spikePen, QRectF(0, 0, head, kSize.height())}}) {
        painter.save();
        painter.setClipRect(part);
        painter.setPen(pen);
        painter.drawPath(badge.spike);
        painter.restore();
    }
    if (!atRest && written < 1) {
        const QPointF at(head, HeightAt(badge.spike, head));
        QRadialGradient glow(at, 6);
        glow.setColorAt(0, QColor(0xF2, 0x5F, 0x4C, 230));
        glow.setColorAt(1, QColor(0xF2, 0x5F, 0x4C, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(at, 6, 6);
        painter.setBrush(Qt::white);
        painter.drawEllipse(at, 1.6, 1.6);
    }
    painter.end();
    return image;
}

}  // namespace

void WriteClip(const QString& path, int scale) {
    const QSize size = kSize * scale;
    AviVideo video;
    video.width = size.width();
    video.height = size.height();
    video.microSecondsPerFrame = kMicroSecondsPerFrame;
    for (int i = 0; i < kFrames; ++i) {
        const QImage frame = Frame(i, scale).convertToFormat(QImage::Format_ARGB32);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            pixels.insert(pixels.end(), line, line + size.width());
        }
        video.frames.push_back(EncodeRgbFrame(size.width(), size.height(), pixels, 24, RowOrder::BottomUp));
    }
    SaveAvi(path.toStdString(), video);
}

void WriteClipPreview(const QString& clipPath, const QString& folder) {
    const AviClip clip = AviClip::Load(clipPath.toStdString());
    QDir().mkpath(folder);
    for (int i = 0; i < clip.FrameCount(); ++i) {
        const std::vector<std::uint32_t>& pixels = clip.Frame(i);
        QImage image(clip.Width(), clip.Height(), QImage::Format_ARGB32);
        for (int y = 0; y < clip.Height(); ++y) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * clip.Width(), clip.Width(),
                        reinterpret_cast<QRgb*>(image.scanLine(y)));
        }
        const QString name = QDir(folder).filePath(QString("frame-%1.png").arg(i + 1, 2, 10, QChar('0')));
        if (!image.save(name)) throw std::runtime_error("Cannot write " + name.toStdString());
    }
}

}  // namespace pulsegram::artwork
