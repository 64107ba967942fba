/*
 * Supplies the shared look of the artwork: a font, blank canvases, the pulse and spike lines, a
 * paper plane and the round badge. Shapes are laid out as shares of the caller's box, so one set
 * of numbers serves many sizes. The path functions only build geometry; the drawing functions work
 * between save and restore, so the caller's pen and brush survive. A badge is first measured into
 * a Badge, and DrawBadge then paints from it.
 */
#include "brand.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <span>

namespace pulsegram::artwork {

QFont BrandFont(qreal pixelSize, QFont::Weight weight, qreal letterSpacingPercent) {
    QFont font("DejaVu Sans");
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    // Without hinting, glyph outlines keep their proportions, so text holds its layout when the
    // canvas scale changes.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setLetterSpacing(QFont::PercentageSpacing, letterSpacingPercent);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage Canvas(QSize size, int scale, QImage::Format format) {
    QImage image(size * scale, format);
    image.setDevicePixelRatio(scale);
    // A format without alpha is left unfilled, so the caller must paint the whole area itself.
    if (image.hasAlphaChannel()) image.fill(Qt::transparent);
    return image;
}

namespace {

// A polyline through `points` given as shares of the box: x of its width, y of
// its height from the top.
QPainterPath Polyline(const QRectF& box, std::span<const QPointF> points) {
    const auto at = [&box](QPointF p) {
        return QPointF(box.left() + p.x() * box.width(), box.top() + p.y() * box.height());
    };
    // The first point starts the path, so `points` must not be empty.
    QPainterPath path(at(points.front()));
    for (const QPointF& p : points.subspan(1)) path.lineTo(at(p));
    return path;
}

}  // namespace

QPainterPath PulsePath(const QRectF& box) {
    // Small y is up: in a box 100 wide and 50 high, {0.49, 0.02} lands at x 49, y 1, the top of
    // the spike.
    static constexpr QPointF kPoints[] = {
        {0.00, 0.50}, {0.30, 0.50}, {0.34, 0.42}, {0.38, 0.50}, {0.44, 0.50}, {0.49, 0.02},
        {0.55, 0.98}, {0.60, 0.50}, {0.66, 0.50}, {0.72, 0.36}, {0.78, 0.50}, {1.00, 0.50},
    };
    return Polyline(box, kPoints);
}

QPainterPath SpikePath(const QRectF& box) {
    static constexpr QPointF kPoints[] = {
        {0.00, 0.56}, {0.26, 0.56}, {0.40, 0.06}, {0.58, 0.94}, {0.72, 0.56}, {1.00, 0.56},
    };
    return Polyline(box, kPoints);
}

void DrawGlowingPulse(QPainter& painter, const QPainterPath& pulse, const QColor& colour, qreal width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // The strokes narrow from 7.4 to 2.6 times the width and overlap, so four layers of 7% build
    // up to about 25% beside the line, while the outer edge stays at 7%.
    for (int i = 4; i >= 1; --i) {
        QColor glow = colour;
        glow.setAlphaF(0.07f);
        painter.setPen(QPen(glow, width * (1 + 1.6 * i), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(pulse);
    }
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(pulse);
    painter.restore();
}

void DrawPaperPlane(QPainter& painter, const QRectF& box) {
    const auto at = [&box](qreal x, qreal y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    const QPointF nose = at(1.0, 0.0);
    // Splash uses the same 0.46 to level the tail with the pulse's rest line, so change both
    // together.
    const QPointF tail = at(0.0, 0.46);
    const QPointF fold = at(0.36, 0.62);
    const QPointF keel = at(0.50, 1.0);
    const QPointF notch = at(0.40, 0.74);

    painter.save();
    painter.setPen(Qt::NoPen);
    QPainterPath upper;
    upper.moveTo(nose);
    upper.lineTo(tail);
    upper.lineTo(fold);
    upper.closeSubpath();
    QLinearGradient upperFill(tail, nose);
    upperFill.setColorAt(0, QColor(0xE6, 0xF1, 0xFB));
    upperFill.setColorAt(1, Qt::white);
    painter.setBrush(upperFill);
    painter.drawPath(upper);

    QPainterPath lower;
    lower.moveTo(nose);
    lower.lineTo(fold);
    lower.lineTo(keel);
    lower.closeSubpath();
    painter.setBrush(QColor(0xB4, 0xCC, 0xE4));
    painter.drawPath(lower);

    QPainterPath under;
    under.moveTo(fold);
    under.lineTo(notch);
    under.lineTo(keel);
    under.closeSubpath();
    painter.setBrush(QColor(0x86, 0xA6, 0xC8));
    painter.drawPath(under);
    painter.restore();
}

Badge::Badge(const QRectF& box) {
    const qreal size = box.width();
    disc = box.adjusted(size * 0.03, size * 0.03, -size * 0.03, -size * 0.03);
    fill = QLinearGradient(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, colour::kCyan);
    fill.setColorAt(0.55, colour::kBlue);
    fill.setColorAt(1, colour::kDeepBlue);
    rim = QPen(colour::kNavy, qMax(1.0, size / 64));
    lightDisc = disc.adjusted(size * 0.04, size * 0.04, -size * 0.04, -size * 0.04);
    // Centred 20% down with a radius of 60%, the light fades out at 80% of the disc's height.
    light = QRadialGradient(QPointF(disc.center().x(), disc.top() + disc.height() * 0.2), disc.width() * 0.6);
    light.setColorAt(0, QColor(255, 255, 255, 90));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    const QRectF trace(disc.left() + disc.width() * 0.08, disc.top() + disc.height() * 0.2, disc.width() * 0.84,
                       disc.height() * 0.6);
    spike = SpikePath(trace);
    // The floor keeps a small spike visible: a 16-pixel box would give 0.88 and gets 1.3, while
    // 256 gives about 14.
    spikePen = QPen(Qt::white, qMax(1.3, size * 0.055), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawBadge(QPainter& painter, const QRectF& box) {
    const Badge badge(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(badge.rim);
    painter.setBrush(badge.fill);
    painter.drawEllipse(badge.disc);
    // Otherwise the rim pen would outline the light too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.light);
    painter.drawEllipse(badge.lightDisc);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(badge.spikePen);
    painter.drawPath(badge.spike);
    painter.restore();
}

}  // namespace pulsegram::artwork
