#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <functional>

#include "artwork.h"
#include "brand.h"

namespace pulsegram::artwork {

namespace {

// Faint oscilloscope squares over `area`.
void DrawGrid(QPainter& painter, const QRectF& area, qreal step, const QColor& colour) {
    painter.save();
    painter.setPen(QPen(colour, 1));
    for (qreal x = area.left() + step / 2; x < area.right(); x += step) {
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    for (qreal y = area.top() + step / 2; y < area.bottom(); y += step) {
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter.restore();
}

// Draws `draw` on a layer of the painter's device that `mask` (a brush whose alpha is the share
// to keep) then fades, so that the drawing melts into what lies under it.
void DrawFaded(QPainter& painter, const std::function<void(QPainter&)>& draw, const QBrush& mask) {
    const auto* device = static_cast<const QImage*>(painter.device());
    QImage layer(device->size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(device->devicePixelRatio());
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints());
        draw(p);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(QRectF(QPointF(), layer.deviceIndependentSize()), mask);
    }
    painter.drawImage(QPointF(), layer);
}

// Radio waves spreading from `centre` over the angles [from, from + span] in degrees.
void DrawWaves(QPainter& painter, QPointF centre, qreal firstRadius, qreal gap, int count, int from, int span,
               QColor colour, qreal width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const qreal radius = firstRadius + gap * i;
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * (1.0f - static_cast<float>(i) / static_cast<float>(count + 1)));
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from * 16, span * 16);
    }
    painter.restore();
}

// Draws `text` with its ink centred on `centreX`; a spaced font's advance ends in a space that
// is not ink.
void DrawCentred(QPainter& painter, const QFont& font, const QColor& colour, qreal centreX, qreal baseline,
                 const QString& text) {
    const QFontMetricsF metrics(font);
    const qreal trailing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    const qreal width = metrics.horizontalAdvance(text) - trailing;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(centreX - width / 2, baseline), text);
}

}  // namespace

QImage Splash(int scale) {
    constexpr QSize kSize(473, 337);
    const QRectF area(QPointF(), kSize);
    QImage image = Canvas(kSize, scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(0, 0, kSize.width(), kSize.height());
    ground.setColorAt(0, colour::kNavy);
    ground.setColorAt(1, colour::kDeepBlue);
    painter.fillRect(area, ground);
    QRadialGradient halo(QPointF(290, 112), 230);
    halo.setColorAt(0, QColor(0x2B, 0xC4, 0xEA, 60));
    halo.setColorAt(1, QColor(0x2B, 0xC4, 0xEA, 0));
    painter.fillRect(area, halo);
    DrawGrid(painter, area, 24, QColor(255, 255, 255, 12));

    // The pulse runs into a paper plane that carries the message away; its waves end well
    // inside the picture.
    const QRectF trace(-20, 53, 352, 96);
    const QRectF plane(trace.right() - 1, trace.center().y() - 0.46 * 50, 62, 50);
    DrawWaves(painter, plane.topRight() + QPointF(-6, 10), 30, 13, 3, -60, 100, QColor(0x2B, 0xC4, 0xEA, 120), 2);
    QLinearGradient fadeIn(trace.left(), 0, trace.right(), 0);
    fadeIn.setColorAt(0, QColor(0, 0, 0, 0));
    fadeIn.setColorAt(0.25, QColor(0, 0, 0, 255));
    DrawFaded(
        painter, [&trace](QPainter& p) { DrawGlowingPulse(p, PulsePath(trace), colour::kCyan, 3); }, fadeIn);
    DrawPaperPlane(painter, plane);

    QFont spaced = BrandFont(13, QFont::DemiBold);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    painter.setFont(spaced);
    painter.setPen(colour::kMist);
    painter.drawText(QPointF(34, 200), "VELMORA");

    const QFont name = BrandFont(54, QFont::Bold, 97);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(30, 252), "Pulsegram");
    const qreal nameEnd = 30 + QFontMetricsF(name).horizontalAdvance("Pulsegram");

    painter.setFont(BrandFont(22, QFont::Bold));
    painter.setPen(colour::kCoral);
    painter.drawText(QPointF(nameEnd + 10, 252), "v2.0");

    painter.setFont(BrandFont(14, QFont::Normal));
    painter.setPen(colour::kMist);
    painter.drawText(QPointF(35, 282), "Syslog messages, sent on a pulse.");

    painter.fillRect(QRectF(0, kSize.height() - 4, kSize.width(), 4), colour::kCyan);
    painter.setPen(QColor(0xC9, 0xDC, 0xEE, 150));
    painter.setFont(BrandFont(11, QFont::Normal));
    const QRectF footer(30, 300, kSize.width() - 60, 24);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, "RFC 3164  \u00B7  UDP");
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, "Version 2.0");
    return image;
}

QImage Banner(int scale) {
    constexpr QSize kSize(484, 145);
    const QRectF area(QPointF(), kSize);
    // The main window shows rows 42 to 102, the About window all of them.
    const QPointF middle(kSize.width() / 2.0, 72);
    QImage image = Canvas(kSize, scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Everything fades out at least 16 pixels from the edges, so that the edges are the plain
    // ground and stay so through the JPEG's 16-pixel blocks: the windows fill the space around
    // the picture and behind the clip with that ground.
    painter.fillRect(area, colour::kNavy);
    // A soft blue stage behind the name, with the oscilloscope grid showing on it only.
    QTransform stage;
    stage.translate(middle.x(), middle.y());
    stage.scale(kSize.width() / 2.0 - 30, kSize.height() / 2.0 - 20);
    QRadialGradient glow(QPointF(0, 0), 1);
    glow.setColorAt(0, QColor(0x1E, 0x6F, 0xBF, 120));
    glow.setColorAt(1, QColor(0x1E, 0x6F, 0xBF, 0));
    QBrush glowBrush(glow);
    glowBrush.setTransform(stage);
    painter.fillRect(area, glowBrush);
    QRadialGradient gridShare(QPointF(0, 0), 1);
    gridShare.setColorAt(0, QColor(0, 0, 0, 255));
    gridShare.setColorAt(0.55, QColor(0, 0, 0, 110));
    gridShare.setColorAt(1, QColor(0, 0, 0, 0));
    QBrush gridMask(gridShare);
    gridMask.setTransform(stage);
    DrawFaded(
        painter, [&area](QPainter& p) { DrawGrid(p, area, 12, QColor(0x2B, 0xC4, 0xEA, 40)); }, gridMask);

    QFont company = BrandFont(10, QFont::DemiBold);
    company.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    DrawCentred(painter, company, colour::kCyan, middle.x(), 58, "VELMORA");
    DrawCentred(painter, BrandFont(30, QFont::Bold, 97), Qt::white, middle.x(), 90, "Pulsegram");

    // Above and below the rows the main window shows, for the About window: the product mark,
    // which the main window shows in the clip beside the picture, and a line of what it does.
    DrawBadge(painter, QRectF(middle.x() - 12, 16, 24, 24));
    DrawCentred(painter, BrandFont(11, QFont::Normal), colour::kMist, middle.x(), 120,
                "Syslog messages over UDP  \u00B7  Version 2.0");
    return image;
}

}  // namespace pulsegram::artwork
