#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace pulsegram {
namespace {

class FailingButton : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("Interval out of reach"); }
};

TEST(ErrorBoxTest, AnEscapedErrorIsShownTitledWithTheApplicationAndTheLoopGoesOn) {
    FailingButton button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(title, "Velmora Pulsegram");
    EXPECT_EQ(text, "Interval out of reach.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(button.isVisible());
}

}  // namespace
}  // namespace pulsegram
