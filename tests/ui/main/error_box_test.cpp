/*
 * Throws from a widget's mouse handler and checks that the error appears in a critical message box
 * and that the program carries on. The click does not return while the modal box is open, so a
 * timer queued beforehand reads the box and closes it from inside.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "support/drawn_text.h"

namespace pulsegram {
namespace {

class FailingButton : public QWidget {
public:
    void SetMessage(std::string message) { message_ = std::move(message); }

protected:
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error(message_); }

private:
    std::string message_;
};

TEST(ErrorBoxTest, AnEscapedErrorIsShownTitledWithTheApplicationAndTheLoopGoesOn) {
    struct Case {
        std::string message;
        QString shown;
    };
    // The shown text is the message with a full stop added.
    const Case cases[] = {
        {"Interval out of reach", "Interval out of reach."},
        // Text the user typed may reach the message; it shows as typed, not as markup.
        {"'<b>12</b>' &amp; <font size=7>x</font>", "'<b>12</b>' &amp; <font size=7>x</font>."},
    };
    FailingButton button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    for (const Case& c : cases) {
        button.SetMessage(c.message);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool drawnAsPlainText = false;
        // Must be queued before the click: it fires in the event loop of the open box, and without
        // its accept the click would never return. The captured locals outlive it for the same
        // reason.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            drawnAsPlainText = testing::DrawsAsPlainText(*label, text, label->wordWrap());
            box->accept();
        });
        QTest::mouseClick(&button, Qt::LeftButton);

        EXPECT_EQ(title, "Velmora Pulsegram");
        EXPECT_EQ(text, c.shown);
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_TRUE(drawnAsPlainText) << c.message;
        EXPECT_TRUE(button.isVisible());
    }
}

}  // namespace
}  // namespace pulsegram
