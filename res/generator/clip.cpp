#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <stdexcept>

#include "artwork.h"
#include "avi_writer.h"
#include "brand.h"
#include "ui/widgets/avi_clip.h"

namespace pulsegram::artwork {

namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 56;
constexpr int kFrames = 13;
constexpr std::uint32_t kMicroSecondsPerFrame = 83333;  // 12 frames a second

// A pulse runs across the ring: the trace is written from left to right, its
// head glowing, and when the spike crosses the ring a wave rings out. The last
// frame, which stays on screen, is the finished mark.
QImage Frame(int index) {
    const qreal progress = index / qreal(kFrames - 1);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The widget draws this colour transparent; the first frame's top-left
    // pixel carries it, so nothing may be drawn into that corner.
    image.fill(colour::kButtonFace);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF centre(30, 28);
    const qreal radius = 20;
    const qreal spike = qMax(0.0, 1 - qAbs(progress - 0.5) * 4);  // 1 while the spike is inside the ring
    if (spike > 0) {
        const qreal wave = radius + 2 + 5 * (1 - spike);
        QColor ring = colour::kCyan;
        ring.setAlphaF(static_cast<float>(0.55 * spike));
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, wave, wave);
    }

    QRadialGradient face(centre - QPointF(6, 8), radius * 1.6);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(0xD9, 0xEA, 0xF8));
    painter.setPen(QPen(colour::kBlue, 2.5));
    painter.setBrush(face);
    painter.drawEllipse(centre, radius, radius);

    const QRectF trace(4, 12, 52, 32);
    const qreal head = trace.left() + progress * trace.width();
    painter.save();
    painter.setClipRect(QRectF(0, 0, head + 0.5, kHeight));
    QLinearGradient ink(trace.left(), 0, trace.right(), 0);
    ink.setColorAt(0, colour::kDeepBlue);
    ink.setColorAt(1, colour::kBlue);
    painter.setPen(QPen(QBrush(ink), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(PulsePath(trace));
    painter.restore();

    if (index < kFrames - 1) {
        // Where the trace is being written now.
        const QPainterPath pulse = PulsePath(trace);
        qreal y = centre.y();
        for (qreal t = 0; t <= 1; t += 0.002) {
            const QPointF at = pulse.pointAtPercent(t);
            if (at.x() >= head) {
                y = at.y();
                break;
            }
        }
        QRadialGradient glow(QPointF(head, y), 6);
        glow.setColorAt(0, QColor(0xF2, 0x5F, 0x4C, 200));
        glow.setColorAt(1, QColor(0xF2, 0x5F, 0x4C, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(head, y), 6, 6);
        painter.setBrush(colour::kCoral);
        painter.drawEllipse(QPointF(head, y), 1.8, 1.8);
    }
    painter.end();
    return image;
}

}  // namespace

void WriteClip(const QString& path) {
    AviVideo video;
    video.width = kWidth;
    video.height = kHeight;
    video.microSecondsPerFrame = kMicroSecondsPerFrame;
    for (int i = 0; i < kFrames; ++i) {
        const QImage frame = Frame(i).convertToFormat(QImage::Format_ARGB32);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            pixels.insert(pixels.end(), line, line + kWidth);
        }
        video.frames.push_back(EncodeRgbFrame(kWidth, kHeight, pixels, 24, RowOrder::BottomUp));
    }
    SaveAvi(path.toStdString(), video);
}

void WriteClipPreview(const QString& clip_path, const QString& folder) {
    const AviClip clip = AviClip::Load(clip_path.toStdString());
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
