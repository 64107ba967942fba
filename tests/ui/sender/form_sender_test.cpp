/*
 * Drives a shown and activated form through clicks and keys, then checks its fields, its status
 * line, its log, the datagrams that arrive at a local UDP receiver, and the pixels it draws. A
 * sending test creates the receiver first, because SendTo copies the receiver's port into the form
 * before it clicks Send; the bytes are then read from the receiver and the logged row from the
 * table. The fixture builds a new form for each test, so no field or row carries over. The image
 * list test at the end needs no form.
 */
#include "ui/sender/form_sender.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <limits>

#include "config.h"
#include "support/controls.h"
#include "support/drawn_text.h"
#include "support/screen_artwork.h"
#include "support/udp_receiver.h"
#include "syslog/transport/syslog_sender.h"
#include "ui/about/form_about.h"
#include "ui/sender/auto_sender.h"
#include "ui/sender/image_action_list.h"
#include "ui/sender/log_table_model.h"
#include "ui/sender/log_table_view.h"
#include "ui/sender/main_menu.h"

namespace pulsegram {
namespace {

using testing::DrawsAsPlainText;
using testing::Find;

using testing::UdpReceiver;

// Takes the place of the browser for the shortcut test. QDesktopServices calls the slot by its
// name, "Open", through the meta-object, so the class needs Q_OBJECT and the name must match the
// one registered. As the class lives in a .cpp file, the generated .moc file is included at the
// end.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

// Where a group box draws its frame: from each edge inwards, the first pixel that differs from
// the background at that edge, along the middle row for the sides and along the column x for
// the top and bottom lines.
struct DrawnFrame {
    // All four are positions counted from the image's left or top edge, not distances from their
    // own edge. With three free pixels at the right of a box 592 wide, right is 588.
    int left;
    int top;
    int right;
    int bottom;
};

// The column x must be clear of the caption and of the controls, or the walk down or up stops at
// their pixels instead of the frame line.
DrawnFrame FrameOf(QGroupBox& group, int x) {
    const QImage shot = group.grab().toImage();
    // The bounds are tested before the pixel is read. If nothing differs, the walk ends one step
    // outside the image, so a missing frame gives -1 or the width or height, which the callers'
    // range checks can notice.
    const auto firstInward = [&shot](QPoint point, QPoint step) {
        const QRgb background = shot.pixel(point);
        while (shot.rect().contains(point) && shot.pixel(point) == background) point += step;
        return point;
    };
    const int middle = shot.height() / 2;
    // The order of the four values must follow the order of the fields in DrawnFrame, since they
    // are filled in by position.
    return {firstInward({0, middle}, {1, 0}).x(), firstInward({x, 0}, {0, 1}).y(),
            firstInward({shot.width() - 1, middle}, {-1, 0}).x(), firstInward({x, shot.height() - 1}, {0, -1}).y()};
}

// The leftmost column of the caption above the frame's top line.
int CaptionLeft(QGroupBox& group, int frameTop) {
    const QImage shot = group.grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    // Goes column by column, so the first pixel that differs is the leftmost one; going row by row
    // would find the topmost instead. The result is -1 when nothing is drawn above the frame.
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < frameTop; ++y)
            if (shot.pixel(x, y) != background) return x;
    return -1;
}

class FormSenderTest : public ::testing::Test {
protected:
    // Key and focus tests read QApplication::focusWidget(), which needs an active window. A fatal
    // failure here makes GoogleTest skip the test body.
    void SetUp() override {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    void SendTo(const UdpReceiver& receiver) {
        Find<QLineEdit>(form, "TntEditPort")->setText(QString::fromStdString(receiver.PortText()));
        QTest::mouseClick(Find<QPushButton>(form, "TntButtonSend"), Qt::LeftButton);
    }

    // Row 0 is the newest row. The log must hold at least one, so callers check RowCount() first.
    QStringList TopRow() const {
        const RowRef row = Find<LogTableView>(form, "TntListViewSend")->Row(0);
        QStringList texts;
        for (int column = 0; column < kLogColumnCount; ++column)
            texts << QString::fromUtf8(row.Text(static_cast<LogColumn>(column)));
        return texts;
    }

    TFormSender form;
};

TEST_F(FormSenderTest, StartsInItsDesignedState) {
    EXPECT_EQ(form.windowTitle(), "Velmora Pulsegram v2.0");
    EXPECT_EQ(form.size(), QSize(592, 585));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditIP")->text(), "127.0.0.1");
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditPort")->text(), "514");
    EXPECT_EQ(Find<QComboBox>(form, "ComboBoxFac")->currentText(), "Syslogd");
    EXPECT_EQ(Find<QComboBox>(form, "ComboBoxSev")->currentText(), "Debug");
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "MemoMsg")->toPlainText().isEmpty());
    EXPECT_EQ(Find<QPushButton>(form, "TntButtonSend")->text(), "SysLog Send");
    EXPECT_EQ(Find<QPushButton>(form, "TntButtonSend")->toolTip(), "Click to send one SysLog message...");
    EXPECT_EQ(Find<QPushButton>(form, "TntButtonClear")->text(), "Clear");
    EXPECT_EQ(Find<QPushButton>(form, "TntButtonClear")->toolTip(), "Clear the below message lists...");
    EXPECT_EQ(Find<AutoSender>(form, "TntGroupBoxScheduler")->title(), "Auto-Sender - Off");
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditInterval")->text(), "1000");
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditInterval")->toolTip(), "Auto-sender interval (ms)");
    EXPECT_TRUE(Find<QPushButton>(form, "TntButtonStart")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(form, "TntButtonStop")->isEnabled());
    EXPECT_EQ(Find<QGroupBox>(form, "TntGroupBox2")->title(), "Messages");
    EXPECT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 0);
    EXPECT_TRUE(Find<QLabel>(form, "StatusPanel0")->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>(form, "StatusPanel1")->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(form, "TntEditIP"));
    EXPECT_TRUE(form.IdSysLog().Active());
    EXPECT_TRUE(form.IdSysLog().BroadcastEnabled());
    EXPECT_EQ(form.IdSysLog().Host(), "127.0.0.1");
    EXPECT_EQ(form.IdSysLog().Port(), 514);
}

TEST_F(FormSenderTest, CombosListTheNamesInTheirDesignedOrderAndKeepTypedText) {
    // This order is part of the design and is not the order of the syslog codes: Kernel has code 0
    // in the standard but stands third here. A list index therefore must not be taken for a
    // facility code.
    const QStringList facilities = {"User Level",
                                    "Mail System",
                                    "Kernel",
                                    "System Daemon",
                                    "Security One",
                                    "Syslogd",
                                    "LPR",
                                    "NNTP",
                                    "UUCP",
                                    "Clock Daemon One",
                                    "Security Two",
                                    "FTP Daemon",
                                    "NTP",
                                    "Log Audit",
                                    "Log Alert",
                                    "Clock Daemon Two",
                                    "Local Use Zero",
                                    "Local Use One",
                                    "Local Use Two",
                                    "Local Use Three",
                                    "Local Use Four",
                                    "Local Use Five",
                                    "Local Use Six",
                                    "Local Use Seven"};
    const QStringList severities = {"Emergency", "Alert",  "Critical",      "Error",
                                    "Warning",   "Notice", "Informational", "Debug"};
    QStringList listedFacilities, listedSeverities;
    for (int i = 0; i < Find<QComboBox>(form, "ComboBoxFac")->count(); ++i)
        listedFacilities << Find<QComboBox>(form, "ComboBoxFac")->itemText(i);
    for (int i = 0; i < Find<QComboBox>(form, "ComboBoxSev")->count(); ++i)
        listedSeverities << Find<QComboBox>(form, "ComboBoxSev")->itemText(i);
    EXPECT_EQ(listedFacilities, facilities);
    EXPECT_EQ(listedSeverities, severities);

    // Selecting the preset text first lets the typed letters replace it instead of being added to
    // "Syslogd".
    Find<QComboBox>(form, "ComboBoxFac")->lineEdit()->selectAll();
    QTest::keyClicks(Find<QComboBox>(form, "ComboBoxFac")->lineEdit(), "sys");
    // By default an editable QComboBox completes what is typed and adds it to its list on Return.
    // Here "sys" must neither turn into "Syslogd" nor become a 25th entry.
    QTest::keyClick(Find<QComboBox>(form, "ComboBoxFac")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Find<QComboBox>(form, "ComboBoxFac")->currentText(), "sys");
    EXPECT_EQ(Find<QComboBox>(form, "ComboBoxFac")->count(), 24);
}

TEST_F(FormSenderTest, TabVisitsTheFieldsInOrderAndSkipsTheDisabledStop) {
    // SetUp leaves the focus on the address field, so the first Tab leads to the port and the
    // tenth closes the circle. The Stop button is not listed because it is disabled until the
    // auto-sender runs.
    const QList<QWidget*> expected = {
        Find<QLineEdit>(form, "TntEditPort"),        Find<QComboBox>(form, "ComboBoxFac"),
        Find<QComboBox>(form, "ComboBoxSev"),        Find<QPlainTextEdit>(form, "MemoMsg"),
        Find<QPushButton>(form, "TntButtonSend"),    Find<QPushButton>(form, "TntButtonClear"),
        Find<QLineEdit>(form, "TntEditInterval"),    Find<QPushButton>(form, "TntButtonStart"),
        Find<LogTableView>(form, "TntListViewSend"), Find<QLineEdit>(form, "TntEditIP")};
    for (QWidget* next : expected) {
        // The key goes to whatever holds the focus now, so each step starts where the one before
        // it ended, and one wrong stop shifts those after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box hands its focus to its line edit.
        EXPECT_TRUE(focus == next || focus->parentWidget() == next || next->focusProxy() == focus)
            << "expected " << next->objectName().toStdString() << ", got " << focus->objectName().toStdString();
    }
}

TEST_F(FormSenderTest, MemoTakesEnterAsLineBreakAndTabAsNextField) {
    Find<QPlainTextEdit>(form, "MemoMsg")->setFocus();
    QTest::keyClicks(Find<QPlainTextEdit>(form, "MemoMsg"), "one");
    QTest::keyClick(Find<QPlainTextEdit>(form, "MemoMsg"), Qt::Key_Return);
    QTest::keyClicks(Find<QPlainTextEdit>(form, "MemoMsg"), "two");
    EXPECT_EQ(Find<QPlainTextEdit>(form, "MemoMsg")->toPlainText(), "one\ntwo");
    // The Tab must move the focus on; a plain text edit left at its defaults would insert a tab
    // character instead.
    QTest::keyClick(Find<QPlainTextEdit>(form, "MemoMsg"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Find<QPushButton>(form, "TntButtonSend"));
}

TEST_F(FormSenderTest, SendPutsTheDatagramOnTheWireAndTheRowOnTop) {
    UdpReceiver receiver;
    Find<QComboBox>(form, "ComboBoxFac")->setCurrentText("Local Use Seven");
    Find<QComboBox>(form, "ComboBoxSev")->setCurrentText("Debug");
    // The two escaped bytes are one character in UTF-8, which shows that the text is sent in that
    // encoding and that the line break survives.
    Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText(QString::fromUtf8("line one\nline two \xC3\xA9"));
    SendTo(receiver);

    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram.has_value());
    const std::string& bytes = datagram->bytes;
    const std::string host = testing::SystemHostName();
    // The parts are "<191>" (5), the time stamp (15), a space, the host name, a space, and the
    // message: 9 bytes up to and with the line break, 9 for "line two " and 2 for the accented
    // letter, 20 together.
    ASSERT_EQ(bytes.size(), 5 + 15 + 1 + host.size() + 1 + 20);
    // The priority is facility times 8 plus severity: 23 * 8 + 7 = 191 for Local Use Seven and
    // Debug.
    EXPECT_EQ(bytes.substr(0, 5), "<191>");
    // Offset 20 is the end of the priority and the time stamp, 5 + 15.
    EXPECT_EQ(bytes.substr(20, 1 + host.size() + 1), " " + host + " ");
    EXPECT_EQ(bytes.substr(bytes.size() - 20), "line one\nline two \xC3\xA9");

    EXPECT_EQ(form.StatusText(), "SysLog message sent.");
    ASSERT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 1);
    const QStringList row = TopRow();
    // The first column holds the time of sending, which the test cannot know beforehand, so it is
    // just required to be filled.
    EXPECT_FALSE(row[0].isEmpty());
    EXPECT_EQ(row.mid(1),
              (QStringList{"127.0.0.1", QString::fromUtf8("line one\nline two \xC3\xA9"), "Local Use Seven", "Debug"}));

    // A second message shows the order: it must take row 0 and push the first one down.
    Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText("second");
    SendTo(receiver);
    ASSERT_TRUE(receiver.Receive().has_value());
    ASSERT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 2);
    EXPECT_EQ(TopRow()[2], "second");
}

TEST_F(FormSenderTest, FailedSendsShowTheErrorAndAddNoRow) {
    struct Case {
        QString destination;
        QString port;
        QString status;
    };
    // Its port goes into the host name case, so that the name is the one thing wrong there, and it
    // proves at the end that nothing was sent.
    UdpReceiver receiver;
    // Two texts that are no number, one number just past the largest port, 65535, and a host under
    // .invalid, a domain reserved for names that do not resolve.
    const Case cases[] = {
        {"127.0.0.1", "abc", "Sending SysLog Error : 'abc' is not a valid integer value"},
        {"127.0.0.1", "", "Sending SysLog Error : '' is not a valid integer value"},
        {"127.0.0.1", "65536", "Sending SysLog Error : Range check error"},
        {"no-such-host.invalid", QString::fromStdString(receiver.PortText()),
         "Sending SysLog Error : Socket Error # 11001\r\nHost not found."},
    };
    for (const Case& failure : cases) {
        Find<QLineEdit>(form, "TntEditIP")->setText(failure.destination);
        Find<QLineEdit>(form, "TntEditPort")->setText(failure.port);
        QTest::mouseClick(Find<QPushButton>(form, "TntButtonSend"), Qt::LeftButton);
        EXPECT_EQ(form.StatusText(), failure.status);
        // The rejected text must stay in the field, so that the user can correct it.
        EXPECT_EQ(Find<QLineEdit>(form, "TntEditPort")->text(), failure.port);
    }
    EXPECT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 0);
    // A datagram that should not come can only be waited for so long; 100 ms keeps the test short.
    // One wait after the loop covers the four cases, as an early datagram would still be queued.
    EXPECT_FALSE(receiver.Receive(std::chrono::milliseconds(100)).has_value());
    // StatusText() keeps the line break of the message, while the label shows a blank in its place
    // because the status bar has one line.
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel0")->text(),
              "Sending SysLog Error : Socket Error # 11001 Host not found.");
}

// The log keeps every row up to what an item view can count; a message sent past that is still
// sent, and the status says that the log did not take it.
TEST_F(FormSenderTest, AFullLogSaysSoAndClearMakesRoom) {
    UdpReceiver receiver;
    LogTableView& log = *Find<LogTableView>(form, "TntListViewSend");
    EXPECT_EQ(log.Model()->RowLimit(), static_cast<std::size_t>(std::numeric_limits<int>::max()));
    // The real limit, the largest int, is too high to reach in a test, so two rows stand for a
    // full log.
    log.Model()->SetRowLimit(2);
    for (int i = 0; i < 2; ++i) {
        SendTo(receiver);
        ASSERT_TRUE(receiver.Receive().has_value());
        EXPECT_EQ(form.StatusText(), "SysLog message sent.");
    }
    // The third send finds the log full: the datagram must still arrive, but the count stays at 2
    // and the status gains its second sentence.
    SendTo(receiver);
    EXPECT_TRUE(receiver.Receive().has_value());
    EXPECT_EQ(log.RowCount(), 2u);
    EXPECT_EQ(form.StatusText(), "SysLog message sent. Log full at 2 rows: Clear it to log more.");

    QTest::mouseClick(Find<QPushButton>(form, "TntButtonClear"), Qt::LeftButton);
    // Clear has emptied the address too, so without this line the next send would have no
    // destination.
    Find<QLineEdit>(form, "TntEditIP")->setText("127.0.0.1");
    SendTo(receiver);
    ASSERT_TRUE(receiver.Receive().has_value());
    EXPECT_EQ(log.RowCount(), 1u);
    EXPECT_EQ(form.StatusText(), "SysLog message sent.");
}

TEST_F(FormSenderTest, ClearEmptiesTheLogAndResetsThreeFields) {
    UdpReceiver receiver;
    Find<QPlainTextEdit>(form, "MemoMsg")->setPlainText("to be cleared");
    // A choice other than the preset, so that the check below can tell "left alone" from "reset to
    // the preset".
    Find<QComboBox>(form, "ComboBoxFac")->setCurrentText("NTP");
    SendTo(receiver);
    ASSERT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 1);

    QTest::mouseClick(Find<QPushButton>(form, "TntButtonClear"), Qt::LeftButton);
    EXPECT_EQ(Find<LogTableView>(form, "TntListViewSend")->RowCount(), 0);
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditIP")->text(), "");
    // The field held the receiver's port, so 514 here shows that Clear put the preset back.
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditPort")->text(), "514");
    EXPECT_EQ(Find<QPlainTextEdit>(form, "MemoMsg")->toPlainText(), "");
    EXPECT_EQ(Find<QComboBox>(form, "ComboBoxFac")->currentText(), "NTP");
    EXPECT_EQ(Find<QLineEdit>(form, "TntEditInterval")->text(), "1000");
    EXPECT_EQ(form.StatusText(), "Messages clean.");
}

TEST_F(FormSenderTest, ShortcutsWorkFromInsideTheMemoAndTheCombos) {
    UrlRecorder recorder;
    // While this handler is registered, https addresses go to the recorder and no browser opens.
    // It has to be removed again before the recorder goes out of scope.
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    const QString site = QStringLiteral("https://") + config::kWebSite;
    for (QWidget* origin :
         QList<QWidget*>{Find<QPlainTextEdit>(form, "MemoMsg"), Find<QComboBox>(form, "ComboBoxSev")->lineEdit()}) {
        // Emptied for each origin, so that the comparison sees the three addresses of this round
        // alone.
        recorder.urls.clear();
        origin->setFocus();
        QTest::keyClick(origin, Qt::Key_F12);
        QTest::keyClick(origin, Qt::Key_F11);
        QTest::keyClick(origin, Qt::Key_F10);
        // The recorder keeps the order of the calls, so this also ties each key to its page: F12
        // to the manual, F11 to the home page, F10 to the questions.
        EXPECT_EQ(recorder.urls,
                  (QList<QUrl>{QUrl(site + "/manual/pulsegram.html"), QUrl(site), QUrl(site + "/faq.html")}));
    }
    QDesktopServices::unsetUrlHandler("https");
    // The function keys must not leave any text behind in the memo they were pressed in.
    EXPECT_TRUE(Find<QPlainTextEdit>(form, "MemoMsg")->toPlainText().isEmpty());
}

TEST_F(FormSenderTest, F9ShowsOneAboutWindowThatEscDoesNotClose) {
    Find<QPlainTextEdit>(form, "MemoMsg")->setFocus();
    QTest::keyClick(Find<QPlainTextEdit>(form, "MemoMsg"), Qt::Key_F9);
    TFormAbout* about = form.findChild<TFormAbout*>();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    // The second F9 goes to whatever has the focus by then. The window already exists, so the same
    // object must be found again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(form.findChild<TFormAbout*>(), about);
    // findChild returns a single match and would hide a second window, so the visible ones are
    // counted among the top-level widgets.
    int aboutWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TFormAbout*>(window) && window->isVisible()) ++aboutWindows;
    EXPECT_EQ(aboutWindows, 1);

    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_TRUE(about->isVisible());

    // OK hides the window and does not delete it: the pointer stays valid, and the next F9 shows
    // the same object again.
    QTest::mouseClick(about->TntButtonOK, Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
    QTest::keyClick(Find<QLineEdit>(form, "TntEditIP"), Qt::Key_F9);
    EXPECT_EQ(form.findChild<TFormAbout*>(), about);
    EXPECT_TRUE(about->isVisible());
    QTest::mouseClick(about->TntButtonOK, Qt::LeftButton);
}

TEST_F(FormSenderTest, CtrlQEndsTheEventLoopWithExitCodeZero) {
    // The key has to be pressed from inside the running event loop, since a quit asked for before
    // exec() has no effect. A timer of 0 ms fires as soon as the loop starts.
    QTimer::singleShot(
        0, &form, [this] { QTest::keyClick(Find<QPlainTextEdit>(form, "MemoMsg"), Qt::Key_Q, Qt::ControlModifier); });
    // A guard against hanging: if Ctrl+Q does nothing, the loop ends after 5 s with code 7 and the
    // check fails. With the form as its context, the timer is dropped together with the form and
    // cannot end the loop of a later test.
    QTimer::singleShot(5000, &form, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(FormSenderTest, MenusListTheCommandsWithTheirShortcutsAndImages) {
    const QList<QAction*> menus = Find<QMenuBar>(form, "ActionMainMenuBar")->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&SysLog");
    EXPECT_EQ(menus[1]->text(), "&About");
    QStringList items;
    // Separators are written as "-", so that one comparison covers texts, shortcuts, grouping and
    // order.
    for (QAction* item : menus[1]->menu()->actions())
        items << (item->isSeparator() ? "-" : item->text() + " " + item->shortcut().toString());
    EXPECT_EQ(items, (QStringList{"&Pulsegram Help Page F12", "-", "&Velmora Home Page F11", "&FAQ Page F10", "-",
                                  "&About... F9"}));
    ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), "&Close");
    EXPECT_EQ(menus[0]->menu()->actions()[0]->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(Find<QAction>(form, "ActionClose")->toolTip(), "Close the application...");
    EXPECT_EQ(Find<QAction>(form, "ActionHomePage")->toolTip(), "Open Orvanta home page...");
    EXPECT_EQ(Find<QAction>(form, "ActionFAQPage")->toolTip(), "Open the Q&&A web page...");
    EXPECT_EQ(Find<QAction>(form, "ActionHomePage")->property("category").toString(), "Help");
    EXPECT_EQ(Find<QAction>(form, "ActionClose")->property("category").toString(), "Window");
    // The caption property is kept apart from the text that the menu shows, and it has no "&" for
    // an access key.
    EXPECT_EQ(Find<QAction>(form, "ActionHelp")->property("caption").toString(), "Pulsegram Help");
    EXPECT_EQ(Find<QAction>(form, "ActionHomePage")->property("caption").toString(), "Orvanta Home Page");
    // With the application as its context a shortcut also works while another window of the
    // program, such as the about window, is active; the default context is the window alone.
    for (QAction* action :
         {Find<QAction>(form, "ActionClose"), Find<QAction>(form, "ActionHelp"), Find<QAction>(form, "ActionHomePage"),
          Find<QAction>(form, "ActionFAQPage"), Find<QAction>(form, "ActionAbout")})
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << action->objectName().toStdString();
}

TEST_F(FormSenderTest, MenuTitlesFillTheBarThreePixelsApartAndTheirMenusOpenBelowIt) {
    QMenuBar& bar = *Find<QMenuBar>(form, "ActionMainMenuBar");
    ASSERT_EQ(bar.height(), 26);
    const QList<QAction*> menus = bar.actions();
    ASSERT_EQ(menus.size(), 2);
    const QRect titles[] = {bar.actionGeometry(menus[0]), bar.actionGeometry(menus[1])};
    // QRect::right() is the last column inside the rectangle, so one more is taken off: a title
    // over columns 0 to 49 and the next from 53 are 53 - 49 - 1 = 3 apart.
    EXPECT_EQ(titles[1].left() - titles[0].right() - 1, 3);

    // Drawn: the letters of each title sit in the middle of the bar, with nothing under them.
    // Ink is what differs from the empty bar at the right end of the same row, where the style
    // draws the bar's own edge.
    const QImage shot = bar.grab().toImage();
    for (const QRect& title : titles) {
        EXPECT_EQ(title.top(), 0);
        EXPECT_EQ(title.height(), bar.height());
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = title.left(); x <= title.right(); ++x) {
                if (shot.pixel(x, y) == shot.pixel(shot.width() - 1, y)) continue;
                // The top is set once, at the first row with ink, while the bottom moves on with
                // each further one, so the two end as the first and last inked rows. Both stay -1
                // if the title draws nothing.
                if (top < 0) top = y;
                bottom = y;
            }
        }
        ASSERT_GE(top, 0);
        // For a bar 26 high the middle is 12.5. Ink from row 8 to row 17 hits it exactly, and a
        // centre between 10 and 15 passes, which leaves room for fonts whose letters are not
        // symmetrical.
        EXPECT_NEAR((top + bottom) / 2.0, (bar.height() - 1) / 2.0, 2.5) << "ink from " << top << " to " << bottom;
    }

    QTest::mouseClick(&bar, Qt::LeftButton, {}, titles[0].center());
    QMenu* sysLog = menus[0]->menu();
    ASSERT_TRUE(QTest::qWaitFor([sysLog] { return sysLog->isVisible(); }));
    EXPECT_EQ(sysLog->geometry().topLeft(), bar.mapToGlobal(QPoint(titles[0].left(), bar.height())));
    // An open popup menu takes the mouse and keyboard input, so it is closed before the test ends.
    sysLog->hide();
}

TEST_F(FormSenderTest, GroupBoxesDrawTheirFramesInsideTheirRegionsWithTheControlsEvenlyInside) {
    auto* messageGroup = Find<QGroupBox>(form, "TntGroupBox1");
    auto* scheduler = Find<QGroupBox>(form, "TntGroupBoxScheduler");
    auto* messages = Find<QGroupBox>(form, "TntGroupBox2");
    // The two upper boxes share the width of the form: 394 + 3 + 195 = 592, with three pixels
    // between them.
    EXPECT_EQ(messageGroup->geometry(), QRect(0, 0, 394, 242));
    EXPECT_EQ(scheduler->geometry(), QRect(397, 0, 195, 242));
    EXPECT_EQ(messages->width(), 592);

    // The gap between two rows of fields is the gap everywhere between a frame and what it holds.
    const QRect ip = Find<QLineEdit>(form, "TntEditIP")->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. The distance is
    // measured and not written as a number, so the checks below follow the layout if its spacing
    // changes.
    const int gap = Find<QLineEdit>(form, "TntEditPort")->geometry().top() - ip.bottom() - 1;
    ASSERT_GT(gap, 0);

    struct Case {
        QGroupBox* group;
        QWidget* topControl;
    };
    // Pairs each box with the control directly below its top line, the one whose distance from the
    // frame is measured.
    const Case cases[] = {
        {messageGroup, Find<QLineEdit>(form, "TntEditIP")},
        {scheduler, Find<QLineEdit>(form, "TntEditInterval")},
        {messages, Find<LogTableView>(form, "TntListViewSend")},
    };
    for (const Case& c : cases) {
        const std::string name = c.group->objectName().toStdString();
        // Probed right of the caption and of the fields.
        const DrawnFrame frame = FrameOf(*c.group, c.group->width() - 12);
        // Three pixels must stay free on each side. The last column of a box is width - 1, so the
        // right line may lie at width - 4 at most, and likewise for the bottom.
        EXPECT_GE(frame.left, 3) << name << ": the frame touches the edge";
        EXPECT_LE(frame.right, c.group->width() - 4) << name << ": the frame touches the edge";
        EXPECT_LE(frame.bottom, c.group->height() - 4) << name << ": the frame touches the edge";
        // A caption that draws nothing gives -1 and fails here too.
        EXPECT_GT(CaptionLeft(*c.group, frame.top), frame.left + 2) << name << ": the caption is not indented";
        // Direct children only, because their geometry is relative to the box. A deeper child,
        // such as the viewport of the table, counts from its own parent and could not be compared
        // with the frame.
        for (const QWidget* control : c.group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect box = control->geometry();
            EXPECT_TRUE(box.left() > frame.left && box.right() < frame.right && box.top() > frame.top &&
                        box.bottom() < frame.bottom)
                << control->objectName().toStdString() << " crosses the frame of " << name;
        }
        EXPECT_EQ(c.topControl->geometry().top() - frame.top - 1, gap) << name;
    }
    // The table alone fills its box, so for it the other three sides are measured as well.
    const QRect table = Find<LogTableView>(form, "TntListViewSend")->geometry();
    const DrawnFrame frame = FrameOf(*messages, messages->width() - 12);
    EXPECT_EQ(table.left() - frame.left - 1, gap);
    EXPECT_EQ(frame.right - table.right() - 1, gap);
    EXPECT_EQ(frame.bottom - table.bottom() - 1, gap);
}

TEST_F(FormSenderTest, StatusShowsThePortTextAsTypedNotAsMarkup) {
    // Markup that a label with automatic format detection would draw as bold or large text, and
    // entities that it would decode. The error message quotes the port as typed, so such text
    // reaches the status label.
    for (const QString port : {"<b>12</b>", "<font size=7>12</font>", "&lt;12&gt; &amp;"}) {
        Find<QLineEdit>(form, "TntEditPort")->setText(port);
        QTest::mouseClick(Find<QPushButton>(form, "TntButtonSend"), Qt::LeftButton);
        const QString status = "Sending SysLog Error : '" + port + "' is not a valid integer value";
        ASSERT_EQ(form.StatusText(), status);
        EXPECT_TRUE(DrawsAsPlainText(*Find<QLabel>(form, "StatusPanel0"), status, false));
    }
}

TEST_F(FormSenderTest, EnterAndReturnPressTheFocusedButtonAndNoOtherControl) {
    UdpReceiver receiver;
    Find<QLineEdit>(form, "TntEditPort")->setText(QString::fromStdString(receiver.PortText()));
    struct Case {
        const char* control;
        Qt::Key key;
        QString status;  // empty: no button was pressed
    };
    // The order matters. Start comes before Stop because Stop is disabled until the auto-sender
    // runs, and Clear comes last because it resets the address and port that Send needs.
    const Case cases[] = {
        {"TntEditIP", Qt::Key_Return, ""},
        {"TntEditPort", Qt::Key_Enter, ""},
        {"TntEditInterval", Qt::Key_Return, ""},
        {"TntButtonSend", Qt::Key_Return, "SysLog message sent."},
        {"TntButtonSend", Qt::Key_Enter, "SysLog message sent."},
        {"TntButtonStart", Qt::Key_Enter, "Auto-Sender - On."},
        {"TntButtonStop", Qt::Key_Return, "Auto-Sender - Off."},
        {"TntButtonClear", Qt::Key_Return, "Messages clean."},
    };
    for (const Case& c : cases) {
        // Emptied before each key, so that a message left from the case before cannot pass for the
        // result of this one.
        form.SetStatusText(QString());
        QWidget* control = Find<QWidget>(form, c.control);
        control->setFocus();
        QTest::keyClick(control, c.key);
        EXPECT_EQ(form.StatusText(), c.status) << c.control << " " << c.key;
    }
    // The two Send cases account for two datagrams. A third would mean that a key in another field
    // had sent too, or that the auto-sender had sent between its Start and Stop.
    EXPECT_TRUE(receiver.Receive().has_value());
    EXPECT_TRUE(receiver.Receive().has_value());
    EXPECT_FALSE(receiver.Receive(std::chrono::milliseconds(100)).has_value());
}

// Runs as started and again at QT_SCALE_FACTOR=2, where the images are those drawn for it.
TEST(ImageActionListTest, HoldsEightImagesOf16PixelsWithTransparency) {
    const ImageActionList images;
    ASSERT_EQ(images.Pixmaps().size(), 8);
    for (const QPixmap& image : images.Pixmaps()) {
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16));
        EXPECT_EQ(image.devicePixelRatio(), testing::StartedScaleFactor());
        // The logical size stays 16 by 16 while the pixels grow with the density: at a scale of 2
        // the image must hold 32 by 32 of its own.
        EXPECT_EQ(image.size(), QSize(16, 16) * testing::StartedScaleFactor());
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

}  // namespace
}  // namespace pulsegram

#include "form_sender_test.moc"
