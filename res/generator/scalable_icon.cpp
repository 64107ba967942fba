/*
 * Builds the application icon as SVG text from the shapes, gradients and pens of a Badge.
 * ScalableApplicationIcon lays the badge out in a square, defines its two gradients and then draws
 * two ellipses and a polyline, the ellipses naming the gradients by id. The helpers turn Qt values
 * into attribute text and return whole fragments, so the result is one concatenation with no XML
 * writer behind it. Nothing is escaped, which holds because only numbers, colours and fixed words
 * go in.
 */
#include <QByteArray>
#include <QGradient>

#include "artwork.h"
#include "brand.h"

namespace pulsegram::artwork {

namespace {

// Six significant digits keep the text short and the file the same on every run.
QByteArray Number(qreal value) { return QByteArray::number(value, 'g', 6); }

// Gives #rrggbb without the alpha, which Stops writes as an attribute of its own.
QByteArray Colour(const QColor& colour) { return colour.name(QColor::HexRgb).toLatin1(); }

QByteArray Stops(const QGradient& gradient) {
    QByteArray out;
    for (const QGradientStop& stop : gradient.stops()) {
        out += "   <stop offset=\"" + Number(stop.first) + "\" stop-color=\"" + Colour(stop.second) + "\"";
        // An opaque stop leaves the attribute out, since SVG takes a missing stop-opacity as 1.
        if (stop.second.alpha() != 255) out += " stop-opacity=\"" + Number(stop.second.alphaF()) + "\"";
        out += "/>\n";
    }
    return out;
}

// SVG wants a centre and radii where Qt has a box: one at 16,16 of 224 by 224 gives cx and cy 128,
// rx and ry 112. The caller's paint goes in as ready attributes.
QByteArray Ellipse(const QRectF& box, const QByteArray& paint) {
    const QPointF centre = box.center();
    return " <ellipse cx=\"" + Number(centre.x()) + "\" cy=\"" + Number(centre.y()) + "\" rx=\"" +
           Number(box.width() / 2) + "\" ry=\"" + Number(box.height() / 2) + "\" " + paint + "/>\n";
}

// The spike is a polyline, so its path holds move-to and line-to elements only.
QByteArray PathData(const QPainterPath& path) {
    QByteArray out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        // A move to 10,20 and a line to 30,5 give "M10,20 L30,5".
        if (!out.isEmpty()) out += ' ';
        out += (element.isMoveTo() ? "M" : "L") + Number(element.x) + "," + Number(element.y);
    }
    return out;
}

}  // namespace

QByteArray ScalableApplicationIcon() {
    constexpr int kSide = 256;
    const Badge badge(QRectF(0, 0, kSide, kSide));
    const QByteArray side = QByteArray::number(kSide);
    const QLinearGradient& fill = badge.fill;
    const QRadialGradient& light = badge.light;
    // Later elements paint over earlier ones, so disc, light and spike must keep this order. With
    // userSpaceOnUse the gradients' coordinates are those of the viewBox, the same as the shapes'.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side +
           "\">\n"
           " <defs>\n"
           "  <linearGradient id=\"fill\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
           Number(fill.start().x()) + "\" y1=\"" + Number(fill.start().y()) + "\" x2=\"" +
           Number(fill.finalStop().x()) + "\" y2=\"" + Number(fill.finalStop().y()) + "\">\n" + Stops(fill) +
           "  </linearGradient>\n"
           "  <radialGradient id=\"light\" gradientUnits=\"userSpaceOnUse\" cx=\"" +
           Number(light.center().x()) + "\" cy=\"" + Number(light.center().y()) + "\" r=\"" + Number(light.radius()) +
           "\">\n" + Stops(light) +
           "  </radialGradient>\n"
           " </defs>\n" +
           Ellipse(badge.disc, "fill=\"url(#fill)\" stroke=\"" + Colour(badge.rim.color()) + "\" stroke-width=\"" +
                                   Number(badge.rim.widthF()) + "\"") +
           Ellipse(badge.lightDisc, "fill=\"url(#light)\"") + " <path d=\"" + PathData(badge.spike) +
           "\" fill=\"none\" stroke=\"" + Colour(badge.spikePen.color()) + "\" stroke-width=\"" +
           Number(badge.spikePen.widthF()) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
           "</svg>\n";
}

}  // namespace pulsegram::artwork
