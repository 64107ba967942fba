#pragma once

#include <QProxyStyle>

namespace pulsegram {

// The desktop's own style (the default style, which QProxyStyle takes when given none), with the
// few measures the windows are designed with. Everything it draws is the desktop style's
// drawing; only these sizes and places change:
// - the gap between the menu bar's top-level items;
// - a menu bar given a fixed height taller than its items makes each item as tall as the bar,
//   so the titles sit centred, the highlight spans the bar and a menu opens at its bottom edge;
// - a group box draws its frame a little inside its edges and its caption indented, so boxes
//   docked edge to edge, and against the window's edge, keep their frames apart.
class DesktopStyle : public QProxyStyle {
public:
    static constexpr int kMenuBarItemGap = 3;
    static constexpr int kGroupFrameInset = 4;
    // From the frame's left edge to the caption's.
    static constexpr int kGroupCaptionIndent = 8;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;

private:
    int GroupCaptionShift(const QStyleOptionComplex* option, const QWidget* widget) const;
};

}  // namespace pulsegram
