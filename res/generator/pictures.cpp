#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "artwork.h"
#include "brand.h"

namespace pulsegram::artwork {

namespace {

// Faint oscilloscope squares behind the pulse.
void DrawGrid(QPainter& painter, const QRect& area, int step, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1));
    for (int x = area.left() + step / 2; x < area.right(); x += step) painter.drawLine(x, area.top(), x, area.bottom());
    for (int y = area.top() + step / 2; y < area.bottom(); y += step) painter.drawLine(area.left(), y, area.right(), y);
    painter.restore();
}

// Radio waves spreading from `centre` over the angles [from, from + span] in degrees.
void DrawWaves(QPainter& painter, QPointF centre, qreal first_radius, qreal gap, int count, int from, int span,
               QColor colour, qreal width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const qreal radius = first_radius + gap * i;
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * (1.0f - static_cast<float>(i) / static_cast<float>(count + 1)));
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from * 16, span * 16);
    }
    painter.restore();
}

// A glowing pulse that fades in from the left, and out to the right unless
// something carries it on there.
void DrawTrace(QPainter& painter, const QRectF& box, const QColor& colour, qreal width, bool fade_out) {
    QImage layer(painter.device()->width(), painter.device()->height(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        DrawGlowingPulse(p, PulsePath(box), colour, width);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(box.left(), 0, box.right(), 0);
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(0.25, QColor(0, 0, 0, 255));
        fade.setColorAt(fade_out ? 0.7 : 1, QColor(0, 0, 0, 255));
        if (fade_out) fade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(layer.rect(), fade);
    }
    painter.drawImage(0, 0, layer);
}

}  // namespace

QImage Splash() {
    QImage image(473, 337, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(0, 0, image.width(), image.height());
    ground.setColorAt(0, colour::kNavy);
    ground.setColorAt(1, colour::kDeepBlue);
    painter.fillRect(image.rect(), ground);
    QRadialGradient halo(QPointF(300, 112), 230);
    halo.setColorAt(0, QColor(0x2B, 0xC4, 0xEA, 60));
    halo.setColorAt(1, QColor(0x2B, 0xC4, 0xEA, 0));
    painter.fillRect(image.rect(), halo);
    DrawGrid(painter, image.rect(), 24, QColor(255, 255, 255, 12));

    // The pulse runs into a paper plane that carries the message away.
    const QRectF trace(-20, 53, 372, 96);
    const QRectF plane(trace.right() - 1, trace.center().y() - 0.46 * 50, 62, 50);
    DrawWaves(painter, plane.topRight() + QPointF(-6, 10), 30, 15, 4, -60, 100, QColor(0x2B, 0xC4, 0xEA, 120), 2);
    DrawTrace(painter, trace, colour::kCyan, 3, false);
    DrawPaperPlane(painter, plane);

    painter.setPen(colour::kMist);
    QFont spaced = BrandFont(13, QFont::DemiBold);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    painter.setFont(spaced);
    painter.drawText(QPointF(34, 200), "VELMORA");

    const QFont name = BrandFont(54, QFont::Bold, 97);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(30, 252), "Pulsegram");
    const qreal name_end = 30 + QFontMetricsF(name).horizontalAdvance("Pulsegram");

    painter.setFont(BrandFont(22, QFont::Bold));
    painter.setPen(colour::kCoral);
    painter.drawText(QPointF(name_end + 10, 252), "v2.0");

    painter.setFont(BrandFont(14, QFont::Normal));
    painter.setPen(colour::kMist);
    painter.drawText(QPointF(35, 282), "Syslog messages, sent on a pulse.");

    painter.fillRect(QRectF(0, image.height() - 4, image.width(), 4), colour::kCyan);
    painter.setPen(QColor(0xC9, 0xDC, 0xEE, 150));
    painter.setFont(BrandFont(11, QFont::Normal));
    painter.drawText(QRectF(30, 300, image.width() - 60, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     "RFC 3164  \u00B7  UDP");
    painter.drawText(QRectF(30, 300, image.width() - 60, 24), Qt::AlignRight | Qt::AlignVCenter, "Version 2.0");
    return image;
}

QImage Banner() {
    QImage image(484, 145, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The edges melt into the window's button face around the picture.
    painter.fillRect(image.rect(), colour::kButtonFace);
    QRadialGradient light(QPointF(242, 72), 260);
    light.setColorAt(0, QColor(255, 255, 255));
    light.setColorAt(0.7, QColor(0xF8, 0xFB, 0xFE));
    light.setColorAt(1, colour::kButtonFace);
    painter.fillRect(image.rect(), light);
    DrawGrid(painter, image.rect(), 16, QColor(0x1E, 0x6F, 0xBF, 14));

    // Only rows 42 to 102 show in the main window: everything that names the
    // product stays inside them.
    const qreal middle = 72;
    DrawWaves(painter, QPointF(500, middle), 40, 24, 5, 150, 60, QColor(0x1E, 0x6F, 0xBF, 45), 1.5);
    DrawTrace(painter, QRectF(370, middle - 22, 130, 44), colour::kCyan, 2.5, true);
    DrawBadge(painter, QRectF(18, middle - 22, 44, 44));

    const QFont light_font = BrandFont(29, QFont::Normal, 97);
    const QFont bold_font = BrandFont(29, QFont::Bold, 97);
    const qreal baseline = middle + 10;
    painter.setFont(light_font);
    painter.setPen(colour::kNavy);
    painter.drawText(QPointF(72, baseline), "Velmora");
    const qreal x = 72 + QFontMetricsF(light_font).horizontalAdvance("Velmora ");
    painter.setFont(bold_font);
    painter.setPen(colour::kBlue);
    painter.drawText(QPointF(x, baseline), "Pulsegram");

    painter.setFont(BrandFont(11, QFont::Normal));
    painter.setPen(QColor(0x4A, 0x63, 0x80));
    painter.drawText(QRectF(0, 112, image.width(), 20), Qt::AlignCenter,
                     "Syslog messages over UDP  \u00B7  Version 2.0");
    return image;
}

}  // namespace pulsegram::artwork
