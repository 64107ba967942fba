/*
 * Draws the small pictures: eight action images for ImageList and the badge at a given pixel size
 * for ApplicationIcon. Draw16 makes the canvas, runs one drawing function in a fixed 16 by 16
 * space and converts the result, so those functions need not know the scale. They leave their last
 * pen and brush set, which works because each picture gets its own painter.
 */
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

#include "artwork.h"
#include "brand.h"

namespace pulsegram::artwork {

namespace {

// The drawing functions use literal coordinates for a side of 16, so changing this alone would not
// resize them.
constexpr int kSide = 16;

QImage Draw16(const std::function<void(QPainter&)>& draw, int scale) {
    QImage image = Canvas(QSize(kSide, kSide), scale, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Ending the painter finishes the drawing before the image is converted from premultiplied to
    // plain alpha.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void GlossySphere(QPainter& painter) {
    const QRectF ball(1, 1, 14, 14);
    QRadialGradient fill(QPointF(6, 5.5), 10, QPointF(5.5, 4.5));
    fill.setColorAt(0, QColor(0xA8, 0xDC, 0xFF));
    fill.setColorAt(0.45, QColor(0x2E, 0x86, 0xDE));
    fill.setColorAt(1, QColor(0x0B, 0x35, 0x7A));
    painter.setPen(QPen(QColor(0x0A, 0x2E, 0x66), 1));
    painter.setBrush(fill);
    // Half of the 1-wide pen falls outside the ellipse, so the inset of 0.5 puts the outer edge
    // exactly on `ball`.
    painter.drawEllipse(ball.adjusted(0.5, 0.5, -0.5, -0.5));
    QLinearGradient shine(0, 2, 0, 7.5);
    shine.setColorAt(0, QColor(255, 255, 255, 230));
    shine.setColorAt(1, QColor(255, 255, 255, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawEllipse(QRectF(4, 2.2, 8, 5));
}

void OpenBook(QPainter& painter) {
    // The cover under the pages.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x5E, 0x66, 0x70));
    QPolygonF cover({{0.5, 4.5}, {8, 6}, {15.5, 4.5}, {15.5, 14}, {8, 15.5}, {0.5, 14}});
    painter.drawPolygon(cover);
    const QPolygonF left({{1.5, 3}, {8, 4.5}, {8, 14}, {1.5, 12.5}});
    const QPolygonF right({{8, 4.5}, {14.5, 3}, {14.5, 12.5}, {8, 14}});
    QLinearGradient paper(0, 3, 0, 14);
    paper.setColorAt(0, QColor(0xF4, 0xF5, 0xF7));
    paper.setColorAt(1, QColor(0xC9, 0xCD, 0xD3));
    painter.setPen(QPen(QColor(0x7A, 0x80, 0x88), 0.8));
    painter.setBrush(paper);
    painter.drawPolygon(left);
    painter.drawPolygon(right);
    painter.setPen(QPen(QColor(0x9A, 0xA0, 0xA8), 0.9));
    for (int i = 0; i < 3; ++i) {
        // The lines sit at 6.5, 8.7 and 10.9; each drops 0.9 over 3.8 towards the spine, close to
        // the slope of the page edges.
        const qreal y = 6.5 + 2.2 * i;
        painter.drawLine(QPointF(3, y - 0.7), QPointF(6.8, y + 0.2));
        painter.drawLine(QPointF(9.2, y + 0.2), QPointF(13, y - 0.7));
    }
}

void OpenHand(QPainter& painter) {
    QPainterPath hand;
    hand.addRoundedRect(QRectF(4, 7.5, 8.5, 7.5), 2.5, 2.5);
    const qreal tops[] = {3.2, 1.5, 2.0, 3.6};
    // Fingers differ in their tops but all end at y 9.5: the second starts at 1.5 and is 8 high.
    for (int i = 0; i < 4; ++i) hand.addRoundedRect(QRectF(4 + 2.15 * i, tops[i], 2.2, 9.5 - tops[i]), 1.1, 1.1);
    QPainterPath thumb;
    thumb.moveTo(5, 13);
    thumb.lineTo(1.3, 8.6);
    thumb.cubicTo(0.6, 7.6, 2.1, 6.6, 2.9, 7.4);
    thumb.lineTo(5.5, 10);
    thumb.closeSubpath();
    hand = hand.united(thumb).simplified();
    QLinearGradient skin(2, 2, 13, 14);
    skin.setColorAt(0, QColor(0xFF, 0xE0, 0xBD));
    skin.setColorAt(1, QColor(0xEE, 0xB0, 0x78));
    painter.setPen(QPen(QColor(0x9C, 0x62, 0x32), 0.9));
    painter.setBrush(skin);
    painter.drawPath(hand);
    painter.setPen(QPen(QColor(0xC8, 0x8A, 0x55), 0.7));
    // Starts at 1 because the creases lie between fingers, at x 6.15, 8.3 and 10.45.
    for (int i = 1; i < 4; ++i) painter.drawLine(QPointF(4 + 2.15 * i, 6.5), QPointF(4 + 2.15 * i, 9));
}

void RedBlackRing(QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xD7, 0x26, 0x2B), 3));
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // The red stroke covers radii 4 to 7 and this one 2 to 4, so they meet without a gap and the
    // middle stays transparent.
    painter.setPen(QPen(QColor(0x16, 0x16, 0x18), 2));
    painter.drawEllipse(QRectF(5, 5, 6, 6));
    painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right: this highlight
    // runs from 100 to 160 degrees, at the upper left.
    painter.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 60 * 16);
}

void QuestionMark(QPainter& painter) {
    QPainterPath mark;
    const QFont font = BrandFont(16, QFont::Black);
    mark.addText(0, 0, font, "?");
    const QRectF bounds = mark.boundingRect();
    // Centres the ink itself, not the font's advance: bounds centred on (5, -6) would move by (3,
    // 14).
    mark.translate(8 - bounds.center().x(), 8 - bounds.center().y());
    QLinearGradient fill(0, 1, 0, 15);
    fill.setColorAt(0, QColor(0x4F, 0xA8, 0xF5));
    fill.setColorAt(1, QColor(0x10, 0x4C, 0xB0));
    painter.setPen(QPen(QColor(0x0A, 0x2F, 0x72), 0.8));
    painter.setBrush(fill);
    painter.drawPath(mark);
}

void PurpleSwirl(QPainter& painter) {
    const auto at = [](qreal turn) {
        // 3.3 pi is 1.65 turns; subtracting the sine makes them anticlockwise, as y grows
        // downwards.
        const qreal angle = turn * 3.3 * M_PI;
        const qreal radius = 0.6 + turn * 6.4;
        return QPointF(8 + radius * qCos(angle), 8 - radius * qSin(angle));
    };
    QPainterPath spiral(at(0));
    for (int step = 1; step <= 120; ++step) spiral.lineTo(at(step / 120.0));
    QLinearGradient ink(2, 2, 14, 14);
    ink.setColorAt(0, QColor(0xC0, 0x84, 0xF2));
    ink.setColorAt(1, QColor(0x5B, 0x1F, 0x9E));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(ink), 2.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(spiral);
}

void HollowTriangle(QPainter& painter, bool up) {
    // Coordinates ending in .5 centre the 1-wide pen on a pixel row, so at scale 1 the base is one
    // sharp line.
    const qreal tip = up ? 4.5 : 11.5;
    const qreal base = up ? 11.5 : 4.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x6A, 0x6A, 0x6A), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolygon(QPolygonF({{3.5, base}, {12.5, base}, {8, tip}}));
}

}  // namespace

QImage ApplicationIcon(int size) {
    // Here `size` counts real pixels, with no device pixel ratio.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawBadge(painter, QRectF(0, 0, size, size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::array<QImage, 8> ImageList(int scale) {
    // The order matters: WriteArtwork names each file by its index, so the sphere becomes action_0
    // and the downward triangle action_7.
    return {Draw16(GlossySphere, scale),
            Draw16(OpenBook, scale),
            Draw16(OpenHand, scale),
            Draw16(RedBlackRing, scale),
            Draw16(QuestionMark, scale),
            Draw16(PurpleSwirl, scale),
            Draw16([](QPainter& p) { HollowTriangle(p, true); }, scale),
            Draw16([](QPainter& p) { HollowTriangle(p, false); }, scale)};
}

}  // namespace pulsegram::artwork
