/*
 * Adjusts a few answers of the desktop's style on their way to the widgets and leaves the rest as
 * they are. The gap between menu titles is answered outright; for item sizes and group box parts
 * the base style is asked first and its result is then changed. Group box captions need a second
 * look at the base style's own positions, since the shift depends on where that style put them. No
 * state is kept, so each answer follows from the arguments and the widget alone.
 */
#include "ui/common/desktop_style.h"

#include <QMenuBar>
#include <QStyleOptionComplex>
#include <algorithm>

namespace pulsegram {

int DesktopStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_MenuBarItemSpacing) return kMenuBarItemGap;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize DesktopStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // Null for other widgets and for a call without a widget; such items keep the base size.
    const auto* bar = qobject_cast<const QMenuBar*>(widget);
    // Equal minimum and maximum heights are how a fixed height shows on a widget. A bar free to
    // grow is left out, as its height follows from its items.
    if (type == CT_MenuBarItem && bar != nullptr && bar->minimumHeight() == bar->maximumHeight()) {
        // The bar's panel width and vertical margin lie both above and below the items. With a bar
        // 30 high, a panel width of 1 and a margin of 2, the margins are 2 * (1 + 2) = 6 and an
        // item becomes 24 high.
        const int margins =
            2 * (pixelMetric(PM_MenuBarPanelWidth, nullptr, bar) + pixelMetric(PM_MenuBarVMargin, nullptr, bar));
        // The larger height wins, so a bar fixed too low does not squeeze its titles.
        size.setHeight(std::max(size.height(), bar->height() - margins));
    }
    return size;
}

QRect DesktopStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                   const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control != CC_GroupBox) return rect;
    switch (subControl) {
        case SC_GroupBoxFrame:
        // Left, right and bottom move in by 4 while the top stays, so a frame 200 wide becomes 192
        // wide. The contents move in by the same amount, which keeps child widgets inside the
        // narrower frame.
        case SC_GroupBoxContents: return rect.adjusted(kGroupFrameInset, 0, -kGroupFrameInset, -kGroupFrameInset);
        case SC_GroupBoxLabel:
        // Label and check box move by the same distance, which keeps the space between them.
        case SC_GroupBoxCheckBox: return rect.translated(GroupCaptionShift(option, widget), 0);
        default: return rect;
    }
}

// How far the caption, with its check box, moves right so that it starts at the indent. A
// caption that the style already places there, or aligns elsewhere, stays.
int DesktopStyle::GroupCaptionShift(const QStyleOptionComplex* option, const QWidget* widget) const {
    const auto* groupBox = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // No horizontal flag at all counts as left, so only captions that are centred, right-aligned
    // or otherwise aligned stop here.
    if (groupBox == nullptr || (groupBox->textAlignment & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft) != 0) return 0;
    // The base class is named outright to get the unshifted place. Asking this class's own
    // subControlRect would come back here without end.
    int captionLeft = QProxyStyle::subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget).left();
    if (option->subControls.testFlag(SC_GroupBoxCheckBox))
        captionLeft =
            std::min(captionLeft, QProxyStyle::subControlRect(CC_GroupBox, option, SC_GroupBoxCheckBox, widget).left());
    // For a box at 0 the caption should start at 0 + 4 + 8 = 12. A caption at 9 moves by 3; one at
    // 20 would give -8, which becomes 0, so nothing moves left.
    return std::max(0, option->rect.left() + kGroupFrameInset + kGroupCaptionIndent - captionLeft);
}

}  // namespace pulsegram
