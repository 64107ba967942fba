/*
 * Tests the store of log rows, the sorting by a click on a column, and the text of a row's hint.
 * Rows enter a RowStore at the front and are read back by position. A click reads the column's
 * flag in LogSortState, sorts by it, flips it and returns the header items to show. Columns count
 * from the caption at 0 and sort keys from the first subitem, so a key is its column minus 1 and
 * the caption has key -1. The random test compares a click with two stable sorts worked out
 * separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "logic/log_hint.h"
#include "logic/log_sort.h"
#include "logic/row_store.h"
#include "row_order.h"
#include "support/collation_locale.h"

namespace pulsegram {
namespace {

// Registered while statics are initialised, as this file has no main to do it in. GoogleTest owns
// the environment and runs its SetUp before the first test, so tests that set no locale themselves
// rely on this one.
const ::testing::Environment* const kLocale = ::testing::AddGlobalTestEnvironment(new CollationLocale);

LogRow MakeRow(std::string caption, std::string ip, std::string message, std::string facility = "Syslogd",
               std::string severity = "Debug") {
    return LogRow{{std::move(caption), std::move(ip), std::move(message), std::move(facility), std::move(severity)}};
}

// Lists one key's texts from the top row down. The strings are copies, so a list stays valid when
// the rows are sorted or cleared afterwards.
std::vector<std::string> Column(const RowStore& rows, int key) {
    std::vector<std::string> texts;
    for (std::size_t position = 0; position < rows.Size(); ++position)
        texts.emplace_back(rows.Row(position).KeyText(key));
    return texts;
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(RowStoreTest, KeepsRowsNewestFirstWithAllTheirTexts) {
    RowStore rows;
    const std::string longMessage(3 << 20, 'x');  // longer than a chunk of the arena
    rows.PushFront(MakeRow("1/2/2025 10:00:00", "127.0.0.1", "first"));
    rows.PushFront(MakeRow("1/2/2025 10:00:01", "host.example", longMessage, "Kernel", "Alert"));
    rows.PushFront(MakeRow("1/2/2025 10:00:02", "127.0.0.10", std::string(200, 'y')));

    ASSERT_EQ(rows.Size(), 3u);
    EXPECT_EQ(Column(rows, SortKey(LogColumn::DateTime)),
              (std::vector<std::string>{"1/2/2025 10:00:02", "1/2/2025 10:00:01", "1/2/2025 10:00:00"}));
    const RowRef middle = rows.Row(1);
    EXPECT_EQ(middle.SubItemCount(), 4u);
    EXPECT_EQ(middle.Text(LogColumn::Ip), "host.example");
    EXPECT_EQ(middle.Text(LogColumn::Message), longMessage);
    EXPECT_EQ(middle.Text(LogColumn::Facility), "Kernel");
    EXPECT_EQ(middle.Text(LogColumn::Severity), "Alert");
    EXPECT_EQ(rows.Row(0).Text(LogColumn::Message), std::string(200, 'y'));
    EXPECT_EQ(rows.Row(2).Text(LogColumn::Message), "first");

    rows.Clear();
    EXPECT_EQ(rows.Size(), 0u);
    // A cleared store must take rows again, and position 0 must be the new row with nothing left
    // of the old ones.
    rows.PushFront(MakeRow("after", "a", "b"));
    EXPECT_EQ(rows.Row(0).Caption(), "after");
}

TEST(RowStoreTest, AMissingSubItemReadsAsTheEmptyText) {
    RowStore rows;
    const std::string_view two[] = {"127.0.0.1", "hello"};
    rows.PushFront("caption", two);
    const RowRef row = rows.Row(0);
    // The caption is not counted, so the valid subitems are 0 and 1. Subitem 2 and key 3 lie past
    // the end and read as empty text instead of failing.
    EXPECT_EQ(row.SubItemCount(), 2u);
    EXPECT_EQ(row.SubItem(1), "hello");
    EXPECT_EQ(row.SubItem(2), "");
    EXPECT_EQ(row.KeyText(3), "");
}

// A key of -1 means the caption. The expected sign is that of the final result, with the direction
// already applied, so a descending case holds the opposite of the locale's order.
struct CompareCase {
    const char* name;
    std::string text1;
    std::string text2;
    int key;
    bool descending;
    int expectedSign;
};

class CompareRowsTest : public ::testing::TestWithParam<CompareCase> {};

// Puts text at the key's place of a row whose other texts are fixed.
LogRow RowWithKeyText(int key, const std::string& text) {
    LogRow row = MakeRow("1/1/2025 00:00:01", "127.0.0.1", "message");
    row.texts[key + 1] = text;
    return row;
}

TEST_P(CompareRowsTest, OrdersByTheKeyTextInTheColumnsDirection) {
    const CompareCase& c = GetParam();
    RowStore rows;
    // The second text goes in first, because each push takes position 0: the row with the first
    // text ends up at 0 and the other at 1.
    rows.PushFront(RowWithKeyText(c.key, c.text2));
    rows.PushFront(RowWithKeyText(c.key, c.text1));
    const RowRef row1 = rows.Row(0);
    const RowRef row2 = rows.Row(1);
    LogSortState state;
    // Flags are indexed by column and not by key, hence the + 1: key -1 uses flag 0.
    state.SortDescending[c.key + 1] = c.descending;

    EXPECT_EQ(Sign(state.CompareRows(&row1, &row2, c.key)), c.expectedSign);
    EXPECT_EQ(Sign(state.CompareRows(&row2, &row1, c.key)), -c.expectedSign);
    // The comparison itself records that it took place and in which direction. A later click on an
    // empty table takes its image from this record.
    EXPECT_TRUE(state.SortEverCompared);
    EXPECT_EQ(state.LastSortAscending, !c.descending);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareRowsTest,
                         ::testing::Values(
                             // strcmp would put "Banana" first; the locale does not.
                             CompareCase{"LocaleNotByteOrder", "apple", "Banana", 1, false, -1},
                             CompareCase{"Descending", "apple", "Banana", 1, true, 1},
                             CompareCase{"CaseMatters", "debug", "Debug", 3, false, -1},
                             CompareCase{"IpAsText", "127.0.0.10", "127.0.0.9", 0, false, -1},
                             CompareCase{"DateTimeAsText", "12/1/2025 08:00:00", "9/30/2025 08:00:00", -1, false, -1},
                             CompareCase{"AccentAfterPlainLetter", "resume", "r\xC3\xA9sum\xC3\xA9", 1, false, -1},
                             CompareCase{"EqualAscending", "Syslogd", "Syslogd", 2, false, 0},
                             CompareCase{"EqualDescending", "Syslogd", "Syslogd", 2, true, 0},
                             CompareCase{"EmptyFirst", "", "Debug", 3, false, -1}),
                         [](const ::testing::TestParamInfo<CompareCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(CompareRowsMissingTest, MissingSubItemComparesAsEmptyText) {
    RowStore rows;
    const std::string_view two[] = {"127.0.0.1", "hello"};
    rows.PushFront("a", two);
    rows.PushFront(MakeRow("b", "127.0.0.1", "hello", "Syslogd", "Debug"));
    const RowRef full = rows.Row(0);
    const RowRef shortRow = rows.Row(1);
    LogSortState state;
    // The short row has no subitem 3 and counts as empty there, so "Debug" comes after it. Below,
    // key 2 is missing on both sides and the two empty texts are equal.
    EXPECT_GT(state.CompareRows(&full, &shortRow, 3), 0);
    EXPECT_EQ(state.CompareRows(&shortRow, &shortRow, 2), 0);
}

TEST(CompareRowsMissingTest, MissingRowComparesEqualAndChangesNothing) {
    RowStore rows;
    rows.PushFront(MakeRow("a", "b", "c"));
    const RowRef row = rows.Row(0);
    LogSortState state;
    state.SortDescending[1] = true;
    // With a null on either side the result is 0 and nothing is recorded: SortEverCompared stays
    // false, as if no comparison had been made.
    EXPECT_EQ(state.CompareRows(nullptr, &row, 0), 0);
    EXPECT_EQ(state.CompareRows(&row, nullptr, 0), 0);
    EXPECT_FALSE(state.SortEverCompared);
    EXPECT_FALSE(state.LastSortAscending);
}

// Header items of a click that showed image on the clicked column.
HeaderItems Indicator(int sortedColumn, int image) {
    // The format alone tells the clicked column from the others; the image is the same in all
    // items. Both formats are those of left-aligned columns.
    HeaderItems items{};
    for (int i = 0; i < kLogColumnCount; ++i) items[i] = HeaderItem{i == sortedColumn ? 0x5800 : 0x4000, image};
    return items;
}

class ColumnClickTest : public ::testing::Test {
protected:
    void AddRow(std::string ip, std::string severity) {
        // The row count before the push becomes the last digit of the time, so rows added to an
        // empty table get 00:00:00, 00:00:01 and so on. One digit is enough for ten rows.
        rows_.PushFront(MakeRow("1/1/2025 00:00:0" + std::to_string(rows_.Size()), std::move(ip), "m", "Syslogd",
                                std::move(severity)));
    }
    RowStore rows_;
    LogSortState state_;
};

TEST_F(ColumnClickTest, EachColumnAlternatesByItself) {
    AddRow("127.0.0.10", "Notice");
    AddRow("127.0.0.9", "Alert");
    AddRow("127.0.0.5", "Debug");

    // The flag of column 1 is false, so this click sorts ascending with image 6 and leaves the
    // flag true. The click on column 4 does not touch it, and the next click on column 1 therefore
    // sorts descending with image 7.
    EXPECT_EQ(ClickColumn(state_, rows_, 1), Indicator(1, 6));
    EXPECT_EQ(Column(rows_, 0), (std::vector<std::string>{"127.0.0.10", "127.0.0.5", "127.0.0.9"}));

    EXPECT_EQ(ClickColumn(state_, rows_, 4), Indicator(4, 6));
    EXPECT_EQ(Column(rows_, 3), (std::vector<std::string>{"Alert", "Debug", "Notice"}));

    EXPECT_EQ(ClickColumn(state_, rows_, 1), Indicator(1, 7));
    EXPECT_EQ(Column(rows_, 0), (std::vector<std::string>{"127.0.0.9", "127.0.0.5", "127.0.0.10"}));

    EXPECT_EQ(ClickColumn(state_, rows_, 1), Indicator(1, 6));
    // Column 1 was clicked three times and column 4 once. Both counts are odd, so both flags end
    // up true.
    EXPECT_EQ(state_.SortDescending, (std::array<bool, 5>{false, true, false, false, true}));
}

TEST_F(ColumnClickTest, TablesOfFewerThanTwoRowsFlipTheFlagWithoutComparing) {
    // Nothing has been compared yet, so there is no direction to show and the click returns no
    // header items. The flag flips all the same, here for an empty table and below for a single
    // row.
    EXPECT_EQ(ClickColumn(state_, rows_, 2), std::nullopt);
    AddRow("127.0.0.5", "Debug");
    EXPECT_EQ(ClickColumn(state_, rows_, 3), std::nullopt);
    EXPECT_FALSE(state_.SortEverCompared);
    EXPECT_EQ(state_.SortDescending, (std::array<bool, 5>{false, false, true, true, false}));

    // The flipped flag makes the first real sort of that column descending.
    AddRow("127.0.0.10", "Alert");
    EXPECT_EQ(ClickColumn(state_, rows_, 2), Indicator(2, 7));
}

TEST_F(ColumnClickTest, AnEmptyTableShowsTheDirectionOfTheLastComparisonOnTheClickedColumn) {
    AddRow("127.0.0.5", "Debug");
    AddRow("127.0.0.10", "Alert");
    ASSERT_EQ(ClickColumn(state_, rows_, 4), Indicator(4, 6));
    rows_.Clear();
    // An empty table compares nothing, so the image repeats the ascending sort recorded before
    // Clear. The click on column 4 also gets image 6, although its flag asks for descending by
    // then. The flags still flip: column 0 to true, column 4 back to false.
    EXPECT_EQ(ClickColumn(state_, rows_, 0), Indicator(0, 6));
    EXPECT_EQ(ClickColumn(state_, rows_, 4), Indicator(4, 6));
    EXPECT_TRUE(state_.SortDescending[0]);
    EXPECT_FALSE(state_.SortDescending[4]);
}

TEST_F(ColumnClickTest, ARowAddedAfterASortGoesToTheTop) {
    AddRow("127.0.0.9", "Debug");
    AddRow("127.0.0.10", "Debug");
    ClickColumn(state_, rows_, 1);
    AddRow("127.0.0.11", "Debug");
    EXPECT_EQ(Column(rows_, 0), (std::vector<std::string>{"127.0.0.11", "127.0.0.10", "127.0.0.9"}));
}

// The alignment adds 0, 1 or 2 to 0x4000, and the sorted column gets 0x5800 instead when
// left-aligned. The image is passed through for unsorted columns too.
TEST(ShowSortIndicatorTest, FormatOfSortedAndOtherColumns) {
    EXPECT_EQ(ShowSortIndicator(ColumnAlignment::Left, 7, true), (HeaderItem{0x5800, 7}));
    EXPECT_EQ(ShowSortIndicator(ColumnAlignment::Left, 6, false), (HeaderItem{0x4000, 6}));
    EXPECT_EQ(ShowSortIndicator(ColumnAlignment::Right, 6, false), (HeaderItem{0x4001, 6}));
    EXPECT_EQ(ShowSortIndicator(ColumnAlignment::Center, 6, false), (HeaderItem{0x4002, 6}));
}

// Texts built from few pieces, so that equal texts, long shared beginnings, case and
// punctuation differences, accents and characters only the locale's keys can read all meet.
std::string RandomText(std::mt19937& random) {
    static const std::vector<std::string> ascii{"a",
                                                "A",
                                                "b",
                                                "B",
                                                "z",
                                                "e",
                                                "E",
                                                " ",
                                                "-",
                                                ".",
                                                ":",
                                                "/",
                                                "\t",
                                                "0",
                                                "9",
                                                "10",
                                                "ss",
                                                "n",
                                                "l",
                                                "Auto message number 000",
                                                "auto message number 000",
                                                "12/05/25 ",
                                                "Syslogd"};
    static const std::vector<std::string> other{"\xC3\xA9", "\xC3\x89", "\xC3\x9F",     "\xC3\xB1",
                                                "\xC2\xB7", "\xD0\x99", "\xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC",
                                                "\xC3"};
    std::string text;
    // Zero to six pieces, so about one text in seven is empty. The remainder of the generator's
    // output is used because the standard fixes that output but not the results of its
    // distributions, so the sequence of texts is the same with every standard library.
    const std::size_t count = random() % 7;
    for (std::size_t i = 0; i < count; ++i) {
        // Mostly ASCII, as log rows are.
        const std::vector<std::string>& pieces = random() % 4 != 0 ? ascii : other;
        text += pieces[random() % pieces.size()];
    }
    return text;
}

std::string StrxfrmKey(std::string_view text) {
    // A string_view need not end in a zero byte, which strxfrm requires, so the text is copied
    // first.
    const std::string terminated(text);
    std::string key(std::strxfrm(nullptr, terminated.c_str(), 0) + 1, '\0');
    key.resize(std::strxfrm(key.data(), terminated.c_str(), key.size()));
    return key;
}

class SortRowsTest : public ::testing::TestWithParam<const char*> {};

// The column click against two references: a stable sort through CompareRows, and one by the
// platform's own keys.
TEST_P(SortRowsTest, EqualsStableSortsThroughCompareRowsAndByKeys) {
    // Set before anything is sorted, because the clicks and both references must read the same
    // locale.
    const ScopedLocale locale(GetParam());
    // The fixed seed lets a failure be repeated.
    std::mt19937 random(20250101);
    RowStore rows;
    for (int i = 0; i < 3000; ++i)
        rows.PushFront(MakeRow(RandomText(random), RandomText(random), RandomText(random), RandomText(random),
                               RandomText(random)));

    // The rows are not reset between clicks, so each sort starts from the order the last one left.
    // Rows with equal texts thus meet in changing orders, which puts the stability of the sort to
    // the test.
    for (int column = 0; column < kLogColumnCount; ++column) {
        for (int click = 0; click < 2; ++click) {
            SCOPED_TRACE("column " + std::to_string(column) + ", click " + std::to_string(click));
            const int key = column - 1;
            const bool descending = click == 1;
            // Both references are worked out before the click, which reorders the rows. They hold
            // row ids, so they can still be matched with the rows afterwards.
            const std::vector<RowStore::RowId> byCompareRows = OrderByCompareRows(rows, column, descending);
            std::vector<RowStore::RowId> byKeys = RowIds(rows);
            std::stable_sort(byKeys.begin(), byKeys.end(), [&](RowStore::RowId a, RowStore::RowId b) {
                const std::string key1 = StrxfrmKey(rows.RowOf(a).KeyText(key));
                const std::string key2 = StrxfrmKey(rows.RowOf(b).KeyText(key));
                // Descending swaps the operands and does not negate the result. Equal keys are
                // then not less either way, so they keep their earlier order in both directions,
                // and the predicate stays a valid strict ordering.
                return descending ? key2 < key1 : key1 < key2;
            });

            // A new state with the flag already set stands for a column on its first or second
            // click, since a click sorts by the flag it finds.
            LogSortState fast;
            fast.SortDescending[column] = descending;
            ClickColumn(fast, rows, column);

            ASSERT_TRUE(InOrder(rows, byCompareRows, key));
            ASSERT_TRUE(InOrder(rows, byKeys, key));
            EXPECT_EQ(fast.LastSortAscending, !descending);
            EXPECT_TRUE(fast.SortEverCompared);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SortRowsTest, ::testing::Values("en_US.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the hyphen and the dot of the locale's name rule it out.
                             return std::string(param.param[0] == 'C' ? "C" : "EnUsUtf8");
                         });

// A shorter result is the beginning of a longer one, which the expected texts build on:
// Letters(51) is Letters(50) and then y, since 50 % 26 is 24. The changing letters also make a
// lost or doubled byte visible.
std::string Letters(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

struct WrapCase {
    const char* name;
    std::string text;
    std::string expected;
};

class WrapHintTextTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapHintTextTest, CutsFiftyByteLines) { EXPECT_EQ(WrapHintText(GetParam().text), GetParam().expected); }

const std::string kTypical = "127.0.0.1\r\nhello\r\nSyslogd\r\nDebug\r\n";
// 89 bytes: 11 for the address and its line break, 60 letters and 2 for their break, then 9 and 7.
// Line breaks already in the text do not restart the count, so the cut at 50 falls after 50 - 11 =
// 39 letters. The other 39 bytes fit in one piece.
const std::string kSixtyLetters = "127.0.0.1\r\n" + Letters(60) + "\r\nSyslogd\r\nDebug\r\n";
const std::string kEAcute = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";

// A break is put in only where text follows, so 50 bytes stay whole and 100 get a single break. A
// cut does not split a UTF-8 character but moves in front of it: two bytes after 49 letters would
// end at 51, so the line ends at 49, and three bytes after 48 letters move it to 48. Two bytes
// after 48 letters end exactly at 50 and stay on the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapHintTextTest,
    ::testing::Values(
        WrapCase{"TypicalRow34", kTypical, kTypical},
        WrapCase{"SixtyLetterMessage89", kSixtyLetters,
                 "127.0.0.1\r\n" + Letters(39) + "\r\n" + Letters(60).substr(39) + "\r\nSyslogd\r\nDebug\r\n"},
        WrapCase{"Exactly50", Letters(50), Letters(50)},
        WrapCase{"Of51", Letters(51), Letters(50) + "\r\n" + Letters(51).substr(50)},
        WrapCase{"Of100", Letters(100), Letters(50) + "\r\n" + Letters(100).substr(50)},
        WrapCase{"Of101", Letters(101),
                 Letters(50) + "\r\n" + Letters(100).substr(50) + "\r\n" + Letters(101).substr(100)},
        WrapCase{"TwoByteCharacterAtTheCut", Letters(49) + kEAcute + "xyz", Letters(49) + "\r\n" + kEAcute + "xyz"},
        WrapCase{"ThreeByteCharacterAtTheCut", Letters(48) + kEuro + "x", Letters(48) + "\r\n" + kEuro + "x"},
        WrapCase{"CharacterEndingAtTheCut", Letters(48) + kEAcute + "x", Letters(48) + kEAcute + "\r\nx"}),
    [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

TEST(JoinSubItemsTest, EachSubItemFollowedByCrLfWithoutTheCaption) {
    RowStore rows;
    rows.PushFront(MakeRow("1/1/2025 10:00:00", "127.0.0.1", "hello"));
    // The facility and severity come from MakeRow's defaults, and the last subitem is followed by
    // a line break as well. The time in the caption must not appear.
    EXPECT_EQ(JoinSubItems(rows.Row(0)), kTypical);
}

}  // namespace
}  // namespace pulsegram
