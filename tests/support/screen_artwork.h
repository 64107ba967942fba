#pragma once

#include <QColor>
#include <QtGlobal>
#include <cstdlib>

namespace pulsegram::testing {

// The scale factor the tests were started with. CTest runs the tests that show artwork once as
// they are and once more with QT_SCALE_FACTOR=2, where they must see the artwork drawn for
// screens of twice the density.
inline qreal StartedScaleFactor() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

// Whether two colours differ by at most `tolerance` in each channel: a JPEG picture holds colours
// close to those drawn, not equal to them.
inline bool ColoursNear(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace pulsegram::testing
