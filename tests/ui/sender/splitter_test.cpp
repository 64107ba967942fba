/*
 * These tests drag the two bars of the sender form with synthetic mouse events and check how the
 * neighbouring regions share the space afterwards. The fixture shows a real form and waits until
 * it is exposed, because the expected pixel sizes come from its finished layout. A drag is a
 * press, a move and a release in the bar's own coordinates. Sizes are read after events are
 * processed, so that pending layout work is done.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QTest>

#include "support/controls.h"
#include "ui/sender/auto_sender.h"
#include "ui/sender/form_sender.h"
#include "ui/widgets/plain_splitter.h"

namespace pulsegram {
namespace {

using testing::Find;

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.show();
        // A failed assertion here ends the setup as fatal, so the test body is skipped and does
        // not measure a form without a layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Presses the bar, moves it by delta along its drag direction and leaves it pressed.
    static void PressAndMove(PlainSplitter* bar, int delta, Qt::Orientation orientation) {
        const QPoint start = bar->rect().center();
        // The orientation names the way the bar lies, not the way it moves: a horizontal bar is
        // dragged along y and a vertical one along x.
        const QPoint end = orientation == Qt::Horizontal ? start + QPoint(0, delta) : start + QPoint(delta, 0);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(bar, end);
    }

    static void Drag(PlainSplitter* bar, int delta, Qt::Orientation orientation) {
        PressAndMove(bar, delta, orientation);
        // The centre can be computed again because the bar keeps its place until the release, so
        // this gives the same end point as the move.
        const QPoint start = bar->rect().center();
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier,
                            orientation == Qt::Horizontal ? start + QPoint(0, delta) : start + QPoint(delta, 0));
        QApplication::processEvents();
    }

    TFormSender form;
};

TEST_F(SplitterTest, DraggingTheHorizontalBarMovesHeightBetweenTheRegionsOnRelease) {
    const QSize windowSize = form.size();
    const int messagesHeight = Find<QGroupBox>(form, "TntGroupBox2")->height();
    ASSERT_EQ(Find<QWidget>(form, "TntPanel1")->height(), 242);

    PressAndMove(Find<PlainSplitter>(form, "Splitter2"), 40, Qt::Horizontal);
    EXPECT_EQ(Find<QWidget>(form, "TntPanel1")->height(), 242) << "sizes change only on release";
    QTest::mouseRelease(Find<PlainSplitter>(form, "Splitter2"), Qt::LeftButton, Qt::NoModifier,
                        Find<PlainSplitter>(form, "Splitter2")->rect().center() + QPoint(0, 40));
    QApplication::processEvents();

    EXPECT_EQ(Find<QWidget>(form, "TntPanel1")->height(), 282);
    // What the panel gains the message group loses: 242 + 40 = 282 above, 40 less here, and the
    // window keeps its size.
    EXPECT_EQ(Find<QGroupBox>(form, "TntGroupBox2")->height(), messagesHeight - 40);
    EXPECT_EQ(form.size(), windowSize);
}

TEST_F(SplitterTest, SizedRegionSnapsShutAndFillingRegionKeepsThirtyPixels) {
    struct Case {
        int delta;
        int panelHeight;
    };
    // Measured once while the panel is 242 high; the loop restores that height before each case,
    // so the value holds for all of them.
    const int messagesHeight = Find<QGroupBox>(form, "TntGroupBox2")->height();
    const Case cases[] = {
        {-212, 0},                                          // 30 px left: snaps shut
        {-211, 31},                                         // 31 px stays
        {messagesHeight + 500, 242 + messagesHeight - 30},  // the log keeps 30 px
    };
    for (const Case& c : cases) {
        // Each drag starts from 242 again, since the case before it may have left the panel at 0.
        // The drag has to change the height even though it was fixed here.
        Find<QWidget>(form, "TntPanel1")->setFixedHeight(242);
        QApplication::processEvents();
        Drag(Find<PlainSplitter>(form, "Splitter2"), c.delta, Qt::Horizontal);
        EXPECT_EQ(Find<QWidget>(form, "TntPanel1")->height(), c.panelHeight) << c.delta;
    }
}

TEST_F(SplitterTest, EscCancelsADrag) {
    PressAndMove(Find<PlainSplitter>(form, "Splitter2"), 60, Qt::Horizontal);
    // The key goes to the bar while the button is still down. The release that follows, 60 pixels
    // away, must then not apply the drag.
    QTest::keyClick(Find<PlainSplitter>(form, "Splitter2"), Qt::Key_Escape);
    QTest::mouseRelease(Find<PlainSplitter>(form, "Splitter2"), Qt::LeftButton, Qt::NoModifier,
                        Find<PlainSplitter>(form, "Splitter2")->rect().center() + QPoint(0, 60));
    QApplication::processEvents();
    EXPECT_EQ(Find<QWidget>(form, "TntPanel1")->height(), 242);
}

TEST_F(SplitterTest, DraggingTheVerticalBarLeftWidensTheAutoSender) {
    ASSERT_EQ(Find<AutoSender>(form, "TntGroupBoxScheduler")->width(), 195);
    Drag(Find<PlainSplitter>(form, "Splitter1"), -50, Qt::Vertical);
    EXPECT_EQ(Find<AutoSender>(form, "TntGroupBoxScheduler")->width(), 245);
    // The bar's right edge plus the new width of 245 equals the panel's width, so the auto sender
    // still ends at the panel's right edge.
    EXPECT_EQ(Find<PlainSplitter>(form, "Splitter1")->x() + Find<PlainSplitter>(form, "Splitter1")->width() + 245,
              Find<QWidget>(form, "TntPanel1")->width());
    // Dragging right narrows it: 245 - 220 leaves 25, which is within the 30 pixel limit, so it
    // snaps to 0.
    Drag(Find<PlainSplitter>(form, "Splitter1"), 220, Qt::Vertical);
    EXPECT_EQ(Find<AutoSender>(form, "TntGroupBoxScheduler")->width(), 0);
}

}  // namespace
}  // namespace pulsegram
