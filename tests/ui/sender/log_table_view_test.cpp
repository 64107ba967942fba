/*
 * Tests the log table on its own, together with its model and header, without the form around it.
 * A row first enters the model through InsertRowAtTop and reaches the view later, when
 * AnnounceNewRows runs, either called directly or by the table itself once per frame; the
 * fixture's Insert does both steps at once. Texts are then read back through the model in the
 * order shown, while colours, images and focus frames are read from grabbed pixels or from a style
 * that records drawing calls. Sorting, selection and hints are driven by clicks and keys or by
 * calling the handlers.
 */
#include "ui/sender/log_table_view.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/collation_locale.h"
#include "support/drawn_text.h"
#include "ui/sender/log_header_view.h"
#include "ui/sender/log_table_model.h"

namespace pulsegram {
namespace {

// Set up when the tests run, after the application object has set the locale from the
// environment.
const ::testing::Environment* const kLocale = ::testing::AddGlobalTestEnvironment(new CollationLocale);

// The background expected at position 1; positions 0 and 2 have the plain one of the palette.
constexpr QRgb kTint = qRgb(183, 183, 255);

// An image list whose images can be told apart on screen.
QList<QPixmap> TestImages() {
    QList<QPixmap> images;
    for (int i = 0; i < 8; ++i) {
        QPixmap image(16, 16);
        // Hues 40 degrees apart run from 0 to 280, short of the full circle at 360, so no two of
        // the eight images share a colour.
        image.fill(QColor::fromHsv(i * 40, 255, 200));
        images.push_back(image);
    }
    return images;
}

// Notes every focus frame a widget asks its style to draw.
class FocusFrameSpy : public QProxyStyle {
public:
    // Passes each call on after noting it, so the widget still looks as it would without the spy.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) frames.push_back(option->rect);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Mutable because drawPrimitive is const in QStyle and yet has to record.
    mutable std::vector<QRect> frames;
};

// The texts stand in column order: time, address, message, facility, severity. The facility is
// fixed, as no test here depends on it.
LogRow MakeRow(std::string caption, std::string ip, std::string message, std::string severity = "Debug") {
    return LogRow{{std::move(caption), std::move(ip), std::move(message), "Syslogd", std::move(severity)}};
}

class LogTableViewTest : public ::testing::Test {
protected:
    LogTableViewTest() : view_(TestImages()) {
        view_.resize(600, 300);
        view_.show();
        // An EXPECT, because the ASSERT macros return from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    // Announces the row at once, so that a test can look at it without waiting for the next frame.
    void Insert(const LogRow& row) {
        view_.InsertRowAtTop(row);
        view_.Model()->AnnounceNewRows();
    }

    std::vector<std::string> ShownColumn(int column) const {
        std::vector<std::string> texts;
        // Counts the rows that the model has announced; rows still waiting are not in the result.
        for (int row = 0; row < view_.Model()->rowCount(); ++row)
            texts.push_back(view_.Model()->data(view_.Model()->index(row, column)).toString().toStdString());
        return texts;
    }

    QPoint HeaderPoint(int column) const {
        const QHeaderView* header = view_.Header();
        // Takes the logical column number, so the point still hits the right caption after a
        // column has been dragged elsewhere.
        return {header->sectionViewportPosition(column) + 10, header->height() / 2};
    }

    void ClickHeader(int column) {
        QTest::mouseClick(view_.Header()->viewport(), Qt::LeftButton, {}, HeaderPoint(column));
    }

    QPoint RowPoint(int row) const { return view_.RowRect(row).center(); }

    QImage Screen() { return view_.viewport()->grab().toImage(); }

    LogTableView view_;
};

TEST_F(LogTableViewTest, ModelKeepsItsContractThroughInsertsSortsAndClear) {
    // Watches the model's signals and indexes from here on and aborts the program at the first
    // breach of the item model rules.
    QAbstractItemModelTester tester(view_.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.9", "one"));
    // These two rows are left unannounced on purpose: the sorts and the Clear that follow must
    // keep the model's signals consistent while rows are waiting.
    view_.InsertRowAtTop(MakeRow("1/1/2025 10:00:01", "127.0.0.10", "two"));
    view_.InsertRowAtTop(MakeRow("1/1/2025 10:00:02", "127.0.0.11", "three"));
    view_.TntListViewSendColumnClick(1);
    view_.TntListViewSendColumnClick(2);
    view_.Clear();
    Insert(MakeRow("1/1/2025 10:00:03", "127.0.0.5", "four"));
    EXPECT_EQ(view_.Model()->rowCount(), 1);
}

TEST_F(LogTableViewTest, NewRowsReachTheViewTogetherOncePerFrame) {
    QSignalSpy inserted(view_.Model(), &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 3; ++i) view_.InsertRowAtTop(MakeRow("1/1/2025 10:00:0" + std::to_string(i), "127.0.0.5", "m"));
    // The two counts differ here: RowCount() covers the rows taken in, the model's rowCount()
    // those it has announced, still none.
    EXPECT_EQ(view_.RowCount(), 3u);
    EXPECT_EQ(view_.Model()->rowCount(), 0);

    ASSERT_TRUE(inserted.wait(1000));
    ASSERT_EQ(inserted.count(), 1);
    // The arguments are the first and last new row: one signal for rows 0 to 2 instead of three
    // signals for one row each.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(ShownColumn(0),
              (std::vector<std::string>{"1/1/2025 10:00:02", "1/1/2025 10:00:01", "1/1/2025 10:00:00"}));
}

TEST_F(LogTableViewTest, ColumnClickSortsAndPutsTheTriangleRightOfTheCaption) {
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.9", "one"));
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.5", "two"));
    Insert(MakeRow("1/1/2025 10:00:02", "127.0.0.10", "three"));

    ClickHeader(1);
    EXPECT_EQ(ShownColumn(1), (std::vector<std::string>{"127.0.0.10", "127.0.0.5", "127.0.0.9"}));
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(view_.Header()->Item(column), (HeaderItem{column == 1 ? 0x5800 : 0x4000, 6})) << column;

    // A second click on the same column turns the order round, and the image index in its header
    // item changes from 6 to 7.
    ClickHeader(1);
    EXPECT_EQ(ShownColumn(1), (std::vector<std::string>{"127.0.0.9", "127.0.0.5", "127.0.0.10"}));
    EXPECT_EQ(view_.Header()->Item(1), (HeaderItem{0x5800, 7}));

    // Image 7 shows in the "IP" section, right of the caption; image 6 is nowhere.
    const QImage header = view_.Header()->grab().toImage();
    const QColor descending = TestImages()[7].toImage().pixelColor(8, 8);
    const QColor ascending = TestImages()[6].toImage().pixelColor(8, 8);
    int descendingAt = -1;
    bool ascendingSeen = false;
    // Scans the middle row of the header. The test images are of one colour, so a single matching
    // pixel is enough to find one, and the first match gives its left edge.
    for (int x = 0; x < header.width(); ++x) {
        if (header.pixelColor(x, header.height() / 2) == descending && descendingAt < 0) descendingAt = x;
        if (header.pixelColor(x, header.height() / 2) == ascending) ascendingSeen = true;
    }
    const int ipStart = view_.Header()->sectionViewportPosition(1);
    // Leaves out the margin before the caption, so this is the least the caption can reach; the
    // image must start beyond it.
    const int captionEnd = ipStart + view_.Header()->fontMetrics().horizontalAdvance(QStringLiteral("IP"));
    EXPECT_GT(descendingAt, captionEnd);
    EXPECT_LT(descendingAt, ipStart + view_.Header()->sectionSize(1));
    EXPECT_FALSE(ascendingSeen);
}

TEST_F(LogTableViewTest, ADraggedColumnSortsByItsOwnKey) {
    Insert(MakeRow("1/1/2025 10:00:00", "1.0.0.1", "one", "Notice"));
    Insert(MakeRow("1/1/2025 10:00:01", "2.0.0.1", "two", "Alert"));
    // Moves the severity column to the far left. Its logical number stays 4, and sorting and
    // header marks must go by that number, not by the place on screen.
    view_.Header()->moveSection(view_.Header()->visualIndex(4), 0);
    ASSERT_EQ(view_.Header()->logicalIndexAt(HeaderPoint(4)), 4);

    ClickHeader(4);
    EXPECT_EQ(ShownColumn(4), (std::vector<std::string>{"Alert", "Notice"}));
    EXPECT_EQ(view_.Header()->Item(4), (HeaderItem{0x5800, 6}));
    EXPECT_EQ(view_.Header()->Item(0), (HeaderItem{0x4000, 6}));
    // After an ascending sort the flag is set: it tells the direction of the next click on this
    // column, not of the last one.
    EXPECT_TRUE(view_.SortState().SortDescending[4]);
}

TEST_F(LogTableViewTest, RowColoursFollowThePosition) {
    const auto backgroundOf = [&](int row) {
        // Right end of the "Message" cell, clear of its text.
        const QHeaderView* header = view_.Header();
        const int x = header->sectionViewportPosition(2) + header->sectionSize(2) - 6;
        return Screen().pixel(x, view_.RowRect(row).center().y());
    };
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.5", "old"));
    view_.setFocus();
    const QRgb window = view_.palette().color(QPalette::Base).rgb();
    EXPECT_EQ(backgroundOf(0), window);

    // The new row pushes "old" from position 0 to 1, and "old" takes on the tint there: the colour
    // belongs to the position and does not travel with the row.
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.5", "new"));
    EXPECT_EQ(backgroundOf(0), window);
    EXPECT_EQ(backgroundOf(1), kTint);
    EXPECT_EQ(view_.Model()->data(view_.Model()->index(1, 2)).toString(), QStringLiteral("old"));
    EXPECT_EQ(view_.TntListViewSendCustomDrawItem(1).color().rgb(), kTint);
    // There is no row at position 2 yet; the colour is worked out from the number alone.
    EXPECT_EQ(view_.TntListViewSendCustomDrawItem(2).color().rgb(), window);
}

TEST_F(LogTableViewTest, DoubleClickPutsTheWrappedRowIntoTheHintAndSwitchesHintsOn) {
    EXPECT_EQ(view_.HintText(), QStringLiteral("Double Click to show the message"));
    EXPECT_FALSE(view_.HintsOn());

    // Nothing selected: nothing changes.
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, QPoint(20, 200));
    EXPECT_EQ(view_.HintText(), QStringLiteral("Double Click to show the message"));
    EXPECT_FALSE(view_.HintsOn());

    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.1", std::string(60, 'm')));
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.1", "hello"));
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, RowPoint(1));
    EXPECT_EQ(view_.SelectedRow(), 1);
    // The hint leaves out the time and ends each part with a line break. The 60 letters are cut
    // after 39, which leaves 21 for the second line.
    EXPECT_EQ(view_.HintText(), QString::fromStdString("127.0.0.1\r\n" + std::string(39, 'm') + "\r\n" +
                                                       std::string(21, 'm') + "\r\nSyslogd\r\nDebug\r\n"));
    EXPECT_TRUE(view_.HintsOn());
}

TEST_F(LogTableViewTest, TheHintShowsTheRowsTextsAsTypedNotAsMarkup) {
    Insert(MakeRow("1/1/2025 10:00:00", "<b>127.0.0.1</b>", "<event><id>7</id></event> &amp; x\n\ny"));
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, RowPoint(0));
    ASSERT_TRUE(view_.HintsOn());

    const QPoint at = RowPoint(0);
    // The tool tip event is sent directly, so the test does not depend on how long a pointer must
    // rest. The event needs the position both in the viewport and on the screen.
    QHelpEvent rest(QEvent::ToolTip, at, view_.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view_.viewport(), &rest);
    QLabel* tip = nullptr;
    // Qt shows a tool tip in a top-level label of this name, which is the way to get at what is
    // drawn.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("qtooltip_label") && window->isVisible())
            tip = qobject_cast<QLabel*>(window);
    ASSERT_NE(tip, nullptr);
    // A tool tip of plain text is drawn without word wrap.
    EXPECT_TRUE(testing::DrawsAsPlainText(*tip, view_.HintText(), false));
    // The tip belongs to the application and not to the table, so it would otherwise remain for
    // the next test.
    QToolTip::hideText();
}

TEST_F(LogTableViewTest, ACellsTextAndImageStayInsideItsColumnHoweverNarrow) {
    // A message of one letter, which no eliding makes shorter.
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.1", "B"));
    QHeaderView& header = *view_.Header();
    // Reads position and width from the header at each call, so it finds the neighbour again after
    // narrowing has moved it to the left.
    const auto cell = [&](int column) {
        const QRect row = view_.RowRect(0);
        // Without the grid lines at its right and bottom.
        return Screen().copy(header.sectionViewportPosition(column), row.top(), header.sectionSize(column) - 1,
                             row.height() - 1);
    };
    // The row image stands in "DateTime", and "Message" is the column that the window narrows.
    for (const LogColumn narrowed : {LogColumn::DateTime, LogColumn::Message}) {
        const int column = ColumnNumber(narrowed);
        // Taken at full width. The neighbours, the address and facility columns, keep their own
        // widths, so a changed pixel later means that something was drawn across the border.
        const QImage neighbour = cell(column + 1);
        const int width = header.sectionSize(column);
        for (const int narrow : {0, 3, 8}) {
            header.resizeSection(column, narrow);
            EXPECT_EQ(cell(column + 1), neighbour) << "column " << column << " at " << narrow << " pixels";
        }
        // Back to the old width, so that the second column is tested with the first one as it was.
        header.resizeSection(column, width);
    }
}

TEST_F(LogTableViewTest, TheFocusShowsAsTheStylesFocusFrame) {
    FocusFrameSpy spy;
    // setStyle does not take ownership, and the spy, a local object, dies before the fixture's
    // table. The style is therefore reset at the end of the test.
    view_.setStyle(&spy);
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.9", "one"));
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.10", "two"));
    view_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view_));
    // The frames drawn by the paints that a step brings about.
    const auto framesAfter = [&](const std::function<void()>& step) {
        // Earlier frames are dropped, then the step runs, and processEvents delivers the repaints
        // that it asked for; without that the list would still be empty.
        spy.frames.clear();
        step();
        QCoreApplication::processEvents();
        return spy.frames;
    };

    // A click below the rows gives the focus and selects nothing: the frame goes round the list.
    const QPoint belowTheRows(20, view_.viewport()->height() - 3);
    EXPECT_EQ(framesAfter([&] { QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, belowTheRows); }),
              std::vector<QRect>{view_.viewport()->rect()});
    ASSERT_TRUE(view_.hasFocus());

    // With a row selected, round that row, inside its grid lines.
    const auto isAroundRow1 = [&](const std::vector<QRect>& frames) {
        const QRect row = view_.RowRect(1);
        // Exactly one frame, which must lie within the row and may fall one pixel short in height
        // and width, the room for the grid lines.
        return frames.size() == 1 && row.contains(frames[0]) && frames[0].height() >= row.height() - 1 &&
               frames[0].width() >= view_.viewport()->width() - 1;
    };
    EXPECT_TRUE(isAroundRow1(framesAfter([&] {
        // Nothing is selected yet, so the first Down goes to row 0 and the second to row 1.
        QTest::keyClick(&view_, Qt::Key_Down);
        QTest::keyClick(&view_, Qt::Key_Down);
    })));
    ASSERT_EQ(view_.SelectedRow(), 1);

    // The frame goes and comes with the focus.
    EXPECT_TRUE(framesAfter([&] { view_.clearFocus(); }).empty());
    EXPECT_TRUE(isAroundRow1(framesAfter([&] { view_.setFocus(Qt::TabFocusReason); })));
    view_.setStyle(nullptr);
}

TEST_F(LogTableViewTest, SelectionStaysOnItsRowThroughInsertsAndSorts) {
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.9", "one"));
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.10", "two"));
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, RowPoint(1));
    ASSERT_EQ(view_.SelectedRow(), 1);

    Insert(MakeRow("1/1/2025 10:00:02", "127.0.0.11", "three"));
    EXPECT_EQ(view_.SelectedRow(), 2);
    view_.TntListViewSendColumnClick(1);
    // As text, ascending, the addresses end in .10, .11, .9, so the selected row "one" is last. It
    // was already at 2 after the insert, so the next sort, which brings it to 0, is the one that
    // shows it being followed.
    EXPECT_EQ(view_.SelectedRow(), 2);
    view_.TntListViewSendColumnClick(1);
    EXPECT_EQ(view_.SelectedRow(), 0);
    EXPECT_EQ(view_.Model()->data(view_.Model()->index(0, 2)).toString(), QStringLiteral("one"));

    // Clicking below the rows clears the selection.
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, QPoint(20, view_.viewport()->height() - 3));
    EXPECT_EQ(view_.SelectedRow(), std::nullopt);
}

TEST_F(LogTableViewTest, ClearRemovesRowsOnlyAndTheNextClickContinuesTheColumnsAlternation) {
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.9", "one"));
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.10", "two"));
    view_.TntListViewSendColumnClick(1);
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, RowPoint(0));
    const QString hint = view_.HintText();
    ASSERT_TRUE(view_.HintsOn());

    view_.Clear();
    EXPECT_EQ(view_.RowCount(), 0u);
    EXPECT_EQ(view_.Model()->rowCount(), 0);
    // The header mark, the hint and the sort direction outlive the rows; Clear touches none of
    // them.
    EXPECT_EQ(view_.Header()->Item(1), (HeaderItem{0x5800, 6}));
    EXPECT_EQ(view_.HintText(), hint);
    EXPECT_TRUE(view_.HintsOn());
    EXPECT_TRUE(view_.SortState().SortDescending[1]);

    Insert(MakeRow("1/1/2025 10:00:02", "127.0.0.9", "three"));
    Insert(MakeRow("1/1/2025 10:00:03", "127.0.0.10", "four"));
    view_.TntListViewSendColumnClick(1);
    // The click before the Clear sorted ascending, so this one sorts descending, although these
    // rows have not been sorted before.
    EXPECT_EQ(ShownColumn(1), (std::vector<std::string>{"127.0.0.9", "127.0.0.10"}));
    EXPECT_EQ(view_.Header()->Item(1), (HeaderItem{0x5800, 7}));
}

TEST_F(LogTableViewTest, TheTableTakesRowsUpToItsLimit) {
    LogTableModel& model = *view_.Model();
    EXPECT_EQ(model.RowLimit(), LogTableModel::kMaxRows);
    EXPECT_EQ(LogTableModel::kMaxRows, static_cast<std::size_t>(std::numeric_limits<int>::max()));
    model.SetRowLimit(3);
    EXPECT_TRUE(view_.InsertRowAtTop(MakeRow("1/1/2025 10:00:00", "127.0.0.1", "one")));
    // One row is in, and 1 + 3 would pass the limit of 3: the whole batch is refused, not cut to
    // fit. Two copies fill the table exactly.
    EXPECT_FALSE(model.InsertCopiesAtTop(MakeRow("1/1/2025 10:00:01", "127.0.0.1", "two"), 3));
    EXPECT_TRUE(model.InsertCopiesAtTop(MakeRow("1/1/2025 10:00:01", "127.0.0.1", "two"), 2));
    EXPECT_FALSE(view_.InsertRowAtTop(MakeRow("1/1/2025 10:00:02", "127.0.0.1", "three")));
    model.AnnounceNewRows();
    EXPECT_EQ(ShownColumn(2), (std::vector<std::string>{"two", "two", "one"}));
    view_.Clear();
    EXPECT_TRUE(view_.InsertRowAtTop(MakeRow("1/1/2025 10:00:02", "127.0.0.1", "three")));
}

// A day of the auto-sender at 1 ms is 86.4 million rows. At a hundred million, with rows so tall
// that the first and the last are more pixels apart than an int counts, the table scrolls to the
// last row and back, gives the last row's hint, sorts with the selection kept, and takes a row on
// top.
TEST_F(LogTableViewTest, AHundredMillionRowsScrollSortHintAndTakeARowOnTop) {
    constexpr int kRows = 100'000'000;
    QFont font = view_.font();
    // Makes the rows tall enough to pass the int range: from 22 pixels a row, 100 million rows are
    // 2.2 billion pixels, above 2,147,483,647.
    font.setPixelSize(30);
    view_.setFont(font);
    LogTableModel& model = *view_.Model();
    ASSERT_TRUE(model.InsertRowAtTop(MakeRow("12/05/25 00:00:00", "127.0.0.1", "first")));
    // With the row before it and the one after it, kRows - 2 copies make exactly kRows.
    ASSERT_TRUE(model.InsertCopiesAtTop(MakeRow("12/05/25 00:00:01", "127.0.0.1", "middle"), kRows - 2));
    ASSERT_TRUE(model.InsertRowAtTop(MakeRow("12/05/25 00:00:02", "127.0.0.9", "last")));
    model.AnnounceNewRows();
    ASSERT_EQ(model.rowCount(), kRows);
    const int height = view_.viewport()->height();
    const int rowHeight = view_.RowRect(0).height();
    // Widened before multiplying, as the product itself would overflow an int.
    ASSERT_GT(qint64{kRows} * rowHeight, qint64{std::numeric_limits<int>::max()});
    EXPECT_GE(view_.RowRect(kRows - 1).top(), height) << "the last row lies below, not wrapped around above";

    QScrollBar& bar = *view_.verticalScrollBar();
    // The bar counts rows, not pixels, which keeps its range inside an int. With a viewport of 280
    // and rows of 40, seven rows fit and the maximum is kRows - 7.
    const int pageRows = height / rowHeight;
    EXPECT_EQ(bar.maximum(), kRows - pageRows);
    QTest::keyClick(view_.viewport(), Qt::Key_End);
    ASSERT_EQ(view_.SelectedRow(), kRows - 1);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_LE(view_.RowRect(0).bottom(), 0) << "the first row lies above, not wrapped around below";
    const QRect last = view_.RowRect(kRows - 1);
    EXPECT_TRUE(view_.viewport()->rect().contains(last)) << "the last row is in sight";
    // RowAt must undo RowRect even at the far end, where positions computed from the top of the
    // table would overflow.
    EXPECT_EQ(view_.RowAt(last.center().y()), kRows - 1);
    EXPECT_FALSE(Screen().isNull());
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, last.center());
    // The last row is the one inserted first, since each insert goes on top.
    EXPECT_EQ(view_.HintText(), QStringLiteral("127.0.0.1\r\nfirst\r\nSyslogd\r\nDebug\r\n"));
    // Paging down from the last row must stay there and not run past the end.
    QTest::keyClick(view_.viewport(), Qt::Key_PageDown);
    EXPECT_EQ(view_.SelectedRow(), kRows - 1);

    bar.setValue(0);
    EXPECT_EQ(view_.RowAt(view_.RowRect(0).center().y()), 0);
    EXPECT_EQ(view_.Model()->data(view_.Model()->index(0, 2)).toString(), QStringLiteral("last"));
    EXPECT_GE(view_.RowRect(kRows - 1).top(), height);
    EXPECT_FALSE(Screen().isNull());

    // "first" < "last" < "middle": the selected row, "first", comes to the top.
    ClickHeader(ColumnNumber(LogColumn::Message));
    EXPECT_EQ(view_.SelectedRow(), 0);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("first"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("last"));
    EXPECT_EQ(model.data(model.index(kRows - 1, 2)).toString(), QStringLiteral("middle"));

    Insert(MakeRow("12/05/25 00:00:03", "127.0.0.1", "newest"));
    EXPECT_EQ(model.rowCount(), kRows + 1);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("newest"));
    // The new row goes on top although the table is sorted, and the selection moves down by one
    // with its row.
    EXPECT_EQ(view_.SelectedRow(), 1);
    view_.Clear();
    EXPECT_EQ(view_.RowCount(), 0u);
}

TEST_F(LogTableViewTest, MessageTakesTheRestOfTheWidthAndIpStaysAt80) {
    const QHeaderView* header = view_.Header();
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(header->sectionSize(1), 80);
    EXPECT_EQ(header->sectionSize(3), 100);
    EXPECT_EQ(header->sectionSize(4), 80);
    // The four other columns take 100 + 80 + 100 + 80 = 360 pixels.
    EXPECT_EQ(header->sectionSize(2), view_.viewport()->width() - 360);
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);

    view_.resize(800, 300);
    // Lets pending layout and resize events run before the widths are read again.
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(2), view_.viewport()->width() - 360);
}

TEST_F(LogTableViewTest, TheRowUnderTheRestingPointerBecomesSelected) {
    Insert(MakeRow("1/1/2025 10:00:00", "127.0.0.9", "one"));
    Insert(MakeRow("1/1/2025 10:00:01", "127.0.0.10", "two"));
    QTest::mouseMove(view_.viewport(), RowPoint(1));
    // The selection comes some time after the pointer stops, so the test polls for up to 2 s.
    // qWait keeps the event loop running meanwhile, which the table needs to notice the resting
    // pointer.
    QElapsedTimer waited;
    waited.start();
    while (view_.SelectedRow() != 1 && waited.elapsed() < 2000) QTest::qWait(20);
    EXPECT_EQ(view_.SelectedRow(), 1);
}

}  // namespace
}  // namespace pulsegram
