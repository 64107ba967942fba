#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QRectF>

class QPainter;

namespace pulsegram::artwork {

// The product's colours: a deep navy ground, a bright signal cyan for the
// pulse, and a warm coral for the moment the pulse peaks.
namespace colour {
inline const QColor kNavy{0x0B, 0x23, 0x3F};
inline const QColor kDeepBlue{0x12, 0x3E, 0x6E};
inline const QColor kBlue{0x1E, 0x6F, 0xBF};
inline const QColor kCyan{0x2B, 0xC4, 0xEA};
inline const QColor kCoral{0xF2, 0x5F, 0x4C};
inline const QColor kMist{0xC9, 0xDC, 0xEE};
}  // namespace colour

QFont BrandFont(qreal pixelSize, QFont::Weight weight, qreal letterSpacingPercent = 100);

// An image of `size` logical pixels with `scale` device pixels to each, cleared to transparent
// where the format has alpha; a painter on it draws in logical pixels.
QImage Canvas(QSize size, int scale, QImage::Format format);

// One heartbeat: flat, a small P wave, the sharp QRS spike, a T wave, flat.
// Spans `box` from left to right with its rest line at the box's middle.
QPainterPath PulsePath(const QRectF& box);
// The pulse cut down to its one spike, so that it still reads at 16 pixels.
QPainterPath SpikePath(const QRectF& box);

// Strokes a pulse line with a soft glow under it.
void DrawGlowingPulse(QPainter& painter, const QPainterPath& pulse, const QColor& colour, qreal width);

// A paper plane flying up and to the right, fitted into `box`.
void DrawPaperPlane(QPainter& painter, const QRectF& box);

// The product mark: a round blue badge crossed by a white pulse spike, measured for a square
// `box`. Kept apart from the painting so that the scalable icon shows the same picture.
struct Badge {
    explicit Badge(const QRectF& box);
    QRectF disc;
    QLinearGradient fill;
    QPen rim;
    // A soft light on the upper half gives the disc some depth.
    QRectF lightDisc;
    QRadialGradient light;
    QPainterPath spike;
    QPen spikePen;
};

void DrawBadge(QPainter& painter, const QRectF& box);

}  // namespace pulsegram::artwork
