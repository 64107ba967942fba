/*
 * Drives a real About window next to a plain main window and checks its caption, layout, text,
 * focus and closing against fixed values. The fixture shows the main window first and waits until
 * it is active; a test that needs the About window on screen then shows it and waits again,
 * because focus follows activation. Checks of fixed properties read the window without showing it.
 * Geometry, picture and caret checks need it shown, since they rest on finished layout, a native
 * window or the focus.
 */
#include "ui/about/form_about.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QWindow>
#include <vector>

#include "config.h"
#include "support/screen_artwork.h"
#include "support/window_frame.h"

namespace pulsegram {
namespace {

class FormAboutTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so every test starts with an active
    // main window.
    void SetUp() override {
        mainWindow.setGeometry(20, 20, 300, 200);
        mainWindow.show();
        ASSERT_TRUE(BecomesActive(mainWindow));
    }

    void ShowAbout() {
        about->ShowAndRaise();
        ASSERT_TRUE(BecomesActive(*about));
    }

    // Waits for the activation to reach the widgets, which moves the focus.
    static bool BecomesActive(const QWidget& window) {
        // Runs the event loop while it polls and gives up with false after Qt's default timeout.
        // Comparing once without the loop would miss an activation that the window system reports
        // later.
        return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
    }

    // Declared before the About window, whose constructor takes it by reference; members are built
    // in this order.
    QWidget mainWindow;
    TFormAbout* const about = new TFormAbout(mainWindow);
};

TEST_F(FormAboutTest, HasTheDesignedCaptionFrameAndFixedClientSize) {
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About..."));
    ExpectNoTitleBarButtons(*about, Qt::Dialog);
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::WindowTitleHint));
    // Equal minimum and maximum sizes are what make the client size fixed.
    EXPECT_EQ(about->minimumSize(), QSize(484, 401));
    EXPECT_EQ(about->maximumSize(), QSize(484, 401));
    EXPECT_EQ(about->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(about->font().pointSize(), 8);
}

TEST_F(FormAboutTest, IsATransientDialogThatLeavesTheMainWindowUsable) {
    // The native window handles compared below exist only once a window has been created, so the
    // showing comes first.
    ShowAbout();
    EXPECT_EQ(about->windowHandle()->type(), Qt::Dialog);
    EXPECT_EQ(about->windowHandle()->transientParent(), mainWindow.windowHandle());
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A click on the main window takes the focus there, and the About window stays shown.
    auto* field = new QLineEdit(&mainWindow);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    field->show();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "typed");
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
    EXPECT_TRUE(about->isVisible());
}

// The three regions fill the client area without gap or overlap: 151 + 41 = 192 is where the memo
// starts, and 192 + 209 = 401 is the full height.
TEST_F(FormAboutTest, RegionsStackPictureStripAndMemo) {
    ShowAbout();
    EXPECT_EQ(about->size(), QSize(484, 401));
    EXPECT_EQ(about->TntImage1->geometry(), QRect(0, 0, 484, 151));
    EXPECT_EQ(about->TntPanel4->geometry(), QRect(0, 151, 484, 41));
    EXPECT_EQ(about->TntMemo1->geometry(), QRect(0, 192, 484, 209));
    // Mapped to window coordinates, so the check holds whatever widget the button sits in. It
    // starts 8 below the top of the strip and, as 41 - 8 - 25 = 8, ends 8 above its bottom.
    const QRect button(about->TntButtonOK->mapTo(about, QPoint(0, 0)), about->TntButtonOK->size());
    EXPECT_EQ(button, QRect(374, 151 + 8, 75, 25));
    EXPECT_EQ(about->TntButtonOK->text(), QStringLiteral("OK"));
}

// The banner is shown pixel for pixel, from the file drawn for the screen's density, centred:
// 151 - 145 leaves three rows above it and three below, which continue its plain edge.
TEST_F(FormAboutTest, BannerPictureIsCentredAtItsNaturalSizeWithItsEdgeContinuedAround) {
    ShowAbout();
    const qreal scale = testing::StartedScaleFactor();
    const QPixmap picture = about->TntImage1->pixmap();
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(484, 145));
    EXPECT_EQ(picture.devicePixelRatio(), scale);
    // The file is read again in raw pixels, apart from the label's pixmap, to give an independent
    // reference. At scale 1 it must measure 484 by 145 pixels, at scale 2 968 by 290.
    const QImage file(scale > 1 ? QStringLiteral(":/res/banner@2x.jpg") : QStringLiteral(":/res/banner.jpg"));
    ASSERT_EQ(file.size(), (QSizeF(484, 145) * scale).toSize());

    // Both sides of the comparison below are brought to one format, because QImage equality also
    // depends on the format.
    const QImage shot = about->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.devicePixelRatio(), scale);
    // The three rows above the banner in device pixels: 3 at scale 1, 6 at scale 2.
    const int top = qRound(3 * scale);
    EXPECT_EQ(shot.copy(0, top, file.width(), file.height()), file.convertToFormat(QImage::Format_RGB32));
    const QColor edge = file.pixelColor(0, 0);
    // The banner covers rows 3 to 147, so these are the outermost and one inner row of each
    // margin. The points are logical and are multiplied by the scale to reach device pixels.
    for (const int y : {0, 2, 148, 150})
        EXPECT_TRUE(testing::ColoursNear(shot.pixelColor(QPoint(240, y) * scale), edge, 2)) << "row " << y;
}

TEST_F(FormAboutTest, MemoIsReadOnlyWithAVerticalScrollBarAndSoftBevel) {
    const QPlainTextEdit& memo = *about->TntMemo1;
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(memo.frameShadow(), QFrame::Sunken);
}

TEST_F(FormAboutTest, MemoHoldsTheCopyrightLineAndTwelveNumberedSections) {
    const QTextDocument& text = *about->TntMemo1->document();
    EXPECT_EQ(
        text.firstBlock().text(),
        QStringLiteral("Copyright © 2004-2026 %1. All rights reserved.").arg(QString::fromUtf8(config::kCompany)));

    // Matches a number, a dot, a space and a capital at the start of a paragraph; text such as
    // "3.1 Scope" is no section start, because a digit follows the dot.
    const QRegularExpression sectionStart(QStringLiteral("^(\\d+)\\. [A-Z]"));
    std::vector<int> sections;
    for (QTextBlock line = text.firstBlock(); line.isValid(); line = line.next()) {
        const QRegularExpressionMatch match = sectionStart.match(line.text());
        if (match.hasMatch()) sections.push_back(match.captured(1).toInt());
    }
    // Comparing the whole list catches a missing, repeated or misplaced section, which a count
    // alone could let through.
    EXPECT_EQ(sections, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(FormAboutTest, MemoWrapsTheParagraphsAtItsWidth) {
    ShowAbout();
    QPlainTextEdit& memo = *about->TntMemo1;
    ASSERT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(memo.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    int wrappedParagraphs = 0;
    for (QTextBlock line = memo.document()->firstBlock(); line.isValid(); line = line.next()) {
        // Line breaks stand only between paragraphs, which a blank line separates.
        if (!line.text().isEmpty() && line.next().isValid()) {
            EXPECT_TRUE(line.next().text().isEmpty()) << line.text().toStdString();
        }
        // The plain text layout works lazily, so a paragraph that has not been on screen may have
        // no lines yet. Without this call the line count and widths below could be those of an
        // empty layout.
        layout->ensureBlockLayout(line);
        for (int i = 0; i < line.layout()->lineCount(); ++i)
            EXPECT_LE(line.layout()->lineAt(i).naturalTextWidth(), memo.viewport()->width());
        if (line.layout()->lineCount() > 1) ++wrappedParagraphs;
    }
    // Every numbered section and the opening paragraph are longer than a line.
    EXPECT_GE(wrappedParagraphs, 13);
}

TEST_F(FormAboutTest, FirstShowingIsCentredOnTheScreenWithTheFocusInTheMemo) {
    ShowAbout();
    ExpectCentredOnScreen(about->geometry(), *about->screen());
    EXPECT_EQ(QApplication::focusWidget(), about->TntMemo1);
}

TEST_F(FormAboutTest, TabOrderIsMemoThenOk) {
    std::vector<QWidget*> tabOrder;
    // The focus chain is a ring through all child widgets, so the walk ends when it is back at the
    // window. Widgets that Tab does not stop at are filtered out.
    for (QWidget* w = about->nextInFocusChain(); w != about; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) tabOrder.push_back(w);
    }
    EXPECT_EQ(tabOrder, (std::vector<QWidget*>{about->TntMemo1, about->TntButtonOK}));

    // The read-only memo takes no Tab characters, so Tab moves on.
    ShowAbout();
    QTest::keyClick(about->TntMemo1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), about->TntButtonOK);
    // The second Tab wraps round from the last stop to the first, which shows that the ring holds
    // nothing else.
    QTest::keyClick(about->TntButtonOK, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), about->TntMemo1);
}

TEST_F(FormAboutTest, OkHidesWithoutDestroyingAndGivesTheFocusBackToTheMainWindow) {
    ShowAbout();
    // Turns null if the click destroys the window, so the assertion stops the test before the raw
    // pointer is used again.
    const QPointer<TFormAbout> alive(about);
    QTest::mouseClick(about->TntButtonOK, Qt::LeftButton);
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(BecomesActive(mainWindow));
}

TEST_F(FormAboutTest, ShowingAgainWhileVisibleOnlyBringsItToTheFront) {
    ShowAbout();
    about->move(60, 50);
    // Takes the activation away first; otherwise the wait in the next showing would succeed at
    // once and prove nothing about raising.
    mainWindow.activateWindow();
    ASSERT_TRUE(BecomesActive(mainWindow));
    ShowAbout();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->pos(), QPoint(60, 50));
}

TEST_F(FormAboutTest, PositionScrollAndFocusSurviveOkAndShowingAgain) {
    ShowAbout();
    about->move(40, 30);
    QScrollBar& scroll = *about->TntMemo1->verticalScrollBar();
    // A scroll bar clamps its value to the maximum, so a shorter text would leave it somewhere
    // other than 25.
    ASSERT_GT(scroll.maximum(), 25);
    scroll.setValue(25);
    // The memo lays its text out as it scrolls, which renumbers the scroll bar's lines; the
    // text at the top of the memo is what must stay.
    const auto topOfMemo = [this] { return about->TntMemo1->cursorForPosition(QPoint(0, 0)).position(); };
    const int top = topOfMemo();
    // Proves that the text really moved; with a top position of 0 the comparison after reopening
    // would also pass for a memo that had been reset.
    ASSERT_GT(top, 0);
    // The mouse click also moves the focus to the button, which is why the button is expected to
    // have it at the end.
    QTest::mouseClick(about->TntButtonOK, Qt::LeftButton);
    ASSERT_FALSE(about->isVisible());

    ShowAbout();
    EXPECT_EQ(about->pos(), QPoint(40, 30));
    EXPECT_EQ(topOfMemo(), top);
    EXPECT_EQ(QApplication::focusWidget(), about->TntButtonOK);
}

TEST_F(FormAboutTest, FocusInTheMemoStaysThereAcrossAHide) {
    ShowAbout();
    // Called directly instead of clicked, so the focus is still in the memo when the window hides.
    about->TntButtonOKClick();
    ShowAbout();
    EXPECT_EQ(QApplication::focusWidget(), about->TntMemo1);
}

TEST_F(FormAboutTest, MemoShowsTheFocusWithItsCaret) {
    // A caret that does not blink is on in every picture.
    const int flashTime = QApplication::cursorFlashTime();
    // The flash time belongs to the whole application, so the old value is put back once both
    // pictures are taken.
    QApplication::setCursorFlashTime(0);
    ShowAbout();
    ASSERT_EQ(QApplication::focusWidget(), about->TntMemo1);
    // Grabs the viewport alone, which leaves out the frame and scroll bar, whose look may also
    // change with the focus.
    const QImage focused = about->TntMemo1->viewport()->grab().toImage();
    about->TntButtonOK->setFocus();
    const QImage unfocused = about->TntMemo1->viewport()->grab().toImage();
    QApplication::setCursorFlashTime(flashTime);

    // The pictures differ only in the caret: a thin upright bar at the start of the text.
    QRect changed;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty()) << "the focus does not show";
    EXPECT_LE(changed.width(), 3);
    EXPECT_GE(changed.height(), about->TntMemo1->fontMetrics().ascent());
    EXPECT_LT(changed.left(), 10);

    // Arrow keys move the caret through the read-only text.
    about->TntMemo1->setFocus();
    // Qt's read-only text edits scroll on this key and leave the cursor at 0 unless keyboard
    // selection is turned on, so a position above 0 shows that it is.
    QTest::keyClick(about->TntMemo1, Qt::Key_Down);
    EXPECT_GT(about->TntMemo1->textCursor().position(), 0);
}

TEST_F(FormAboutTest, OnlyEnterOrSpaceOnTheFocusedOkButtonClosesTheWindow) {
    struct Case {
        const char* name;
        bool onButton;
        Qt::Key key;
        bool staysVisible;
    };
    const Case cases[] = {
        {"Esc in the memo", false, Qt::Key_Escape, true},   {"Esc on OK", true, Qt::Key_Escape, true},
        {"Enter in the memo", false, Qt::Key_Return, true}, {"Enter on OK", true, Qt::Key_Return, false},
        {"Space on OK", true, Qt::Key_Space, false},
    };
    ShowAbout();
    const QString text = about->TntMemo1->toPlainText();
    for (const Case& c : cases) {
        // Reopens the window after a case that closed it: Space on OK can be tried only because
        // this undoes the close by Enter.
        ShowAbout();
        QWidget* target = c.onButton ? static_cast<QWidget*>(about->TntButtonOK) : about->TntMemo1;
        target->setFocus();
        QTest::keyClick(target, c.key);
        EXPECT_EQ(about->isVisible(), c.staysVisible) << c.name;
        // Guards against keys that edit instead of closing, such as Enter adding a line to the
        // memo.
        EXPECT_EQ(about->TntMemo1->toPlainText(), text) << c.name;
    }
}

TEST_F(FormAboutTest, KeepsTheOkHintButNeverShowsIt) {
    ShowAbout();
    QPushButton& ok = *about->TntButtonOK;
    EXPECT_EQ(ok.toolTip(), QStringLiteral("Click to close..."));
    const QPoint centre = ok.rect().center();
    // Sends the event Qt itself delivers after the pointer has rested on a widget, so the test
    // need not wait for the hover delay.
    QHelpEvent hover(QEvent::ToolTip, centre, ok.mapToGlobal(centre));
    QApplication::sendEvent(&ok, &hover);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(FormAboutTest, LeavesTheMainWindowsApplicationShortcutsWorking) {
    const QKeySequence shortcuts[] = {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::Key_F9),
                                      QKeySequence(Qt::Key_F10), QKeySequence(Qt::Key_F11), QKeySequence(Qt::Key_F12)};
    ShowAbout();
    // Both focus holders are tried because the focused widget is offered a key before shortcuts
    // are and can claim it for itself.
    for (QWidget* focus : {static_cast<QWidget*>(about->TntMemo1), static_cast<QWidget*>(about->TntButtonOK)}) {
        for (const QKeySequence& shortcut : shortcuts) {
            // A new action and spy for each pair start the count at zero and keep one key's result
            // from leaking into the next.
            QAction action(&mainWindow);
            action.setShortcut(shortcut);
            action.setShortcutContext(Qt::ApplicationShortcut);
            mainWindow.addAction(&action);
            QSignalSpy triggered(&action, &QAction::triggered);
            focus->setFocus();
            // A key sequence can hold several chords; the first is split into key and modifiers,
            // Ctrl+Q into Q and Control.
            QTest::keyClick(focus, shortcut[0].key(), shortcut[0].keyboardModifiers());
            EXPECT_EQ(triggered.count(), 1)
                << shortcut.toString().toStdString() << " on " << focus->metaObject()->className();
            mainWindow.removeAction(&action);
        }
    }
}

}  // namespace
}  // namespace pulsegram
