// The row store's sharing of repeated texts, the sort by ranks of those texts, and the log at a
// hundred million rows.
#include "logic/row_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "logic/log_sort.h"
#include "row_order.h"
#include "support/collation_locale.h"

namespace pulsegram {
namespace {

const ::testing::Environment* const kLocale = ::testing::AddGlobalTestEnvironment(new CollationLocale);

// A row of the auto-sender at 1 ms: number n is sent in second n / 1000.
LogRow AutoSenderRow(std::size_t number) {
    char dateTime[32];
    const std::size_t second = number / 1000;
    std::snprintf(dateTime, sizeof dateTime, "12/05/25 %02zu:%02zu:%02zu", second / 3600 % 24, second / 60 % 60,
                  second % 60);
    return LogRow{{dateTime, "127.0.0.1", "Auto message from the sender", "Syslogd", "Debug"}};
}

// A row of texts no other row has, of a typical row's lengths.
LogRow NewTextsRow(std::size_t number) {
    char texts[5][40];
    std::snprintf(texts[0], sizeof texts[0], "12/05/25 %08zu", number);
    std::snprintf(texts[1], sizeof texts[1], "10.%zu.%zu.1", number / 256 % 256, number % 256);
    std::snprintf(texts[2], sizeof texts[2], "Auto message number %08zu", number);
    std::snprintf(texts[3], sizeof texts[3], "Local %zu", number);
    std::snprintf(texts[4], sizeof texts[4], "Sev %zu", number);
    return LogRow{{texts[0], texts[1], texts[2], texts[3], texts[4]}};
}

std::size_t TextBytes(const LogRow& row) {
    std::size_t bytes = 0;
    for (const std::string& text : row.texts) bytes += text.size();
    return bytes;
}

std::vector<std::string> RowTexts(const RowRef& row) {
    std::vector<std::string> texts{std::string(row.Caption())};
    for (std::size_t k = 0; k < row.SubItemCount(); ++k) texts.emplace_back(row.SubItem(k));
    return texts;
}

// The process's own memory in RAM, without the files it maps: the first sort reads the locale's
// collation tables, whose pages of the locale archive then count as resident (576 KiB of
// en_US.UTF-8 here) though they are the system's file cache, not memory the store kept.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    std::size_t kibibytes = 0;
    while (status >> field)
        if (field == "RssAnon:" && status >> kibibytes) return kibibytes * 1024;
    ADD_FAILURE() << "no RssAnon in /proc/self/status";
    return 0;
}

TEST(RowSharingTest, AnAutoSenderRowCostsItsSlotAndAnOrderedOneFourBytesMore) {
    RowStore rows;
    constexpr std::size_t kRows = 200'000;
    for (std::size_t i = 0; i < kRows; ++i) rows.PushFront(AutoSenderRow(i));
    const double unsorted = static_cast<double>(rows.HeldBytes()) / kRows;
    EXPECT_LE(unsorted, 12.0);
    EXPECT_EQ(RowTexts(rows.Row(0)), (std::vector<std::string>{"12/05/25 00:03:19", "127.0.0.1",
                                                               "Auto message from the sender", "Syslogd", "Debug"}));
    EXPECT_EQ(rows.Row(kRows - 1).Caption(), "12/05/25 00:00:00");

    LogSortState state;
    ClickColumn(state, rows, ColumnNumber(LogColumn::DateTime));
    EXPECT_LE(static_cast<double>(rows.HeldBytes()) / kRows, unsorted + 4.5);
    EXPECT_LE(static_cast<double>(rows.HeldBytes()) / kRows, 16.0);
    EXPECT_EQ(rows.Row(0).Caption(), "12/05/25 00:00:00");
}

TEST(RowSharingTest, ARowOfNewTextsCostsAtMostThreeTenthsMoreThanItsTexts) {
    RowStore rows;
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < 100'000; ++i) {
        const LogRow row = NewTextsRow(i);
        textBytes += TextBytes(row);
        rows.PushFront(row);
    }
    EXPECT_LE(static_cast<double>(rows.HeldBytes()), 1.3 * static_cast<double>(textBytes));
    for (const std::size_t position : {std::size_t{0}, std::size_t{4321}, rows.Size() - 1}) {
        const LogRow expected = NewTextsRow(rows.Size() - 1 - position);
        EXPECT_EQ(RowTexts(rows.Row(position)), std::vector<std::string>(expected.texts.begin(), expected.texts.end()));
    }
}

TEST(RowSharingTest, RowsOfAnyShapeReadBackAsTheyCame) {
    // Rows of fewer and more sub-items than columns, texts of every length class (one-byte and
    // two-byte lengths, kept outside the pages), and a row too big for any page.
    std::mt19937 random(7);
    std::vector<std::vector<std::string>> expected;
    RowStore rows;
    const std::vector<std::string> shared{"",
                                          "127.0.0.1",
                                          std::string(127, 'a'),
                                          std::string(128, 'b'),
                                          std::string(4096, 'c'),
                                          std::string(4097, 'd'),
                                          std::string(70'000, 'e')};
    for (int i = 0; i < 3000; ++i) {
        std::size_t subItems = kLogColumnCount - 1;
        if (i % 7 == 0) subItems = random() % 6;
        if (i == 1500) subItems = 255;
        std::vector<std::string> texts;
        for (std::size_t k = 0; k <= subItems; ++k) {
            if (i == 1500)
                texts.push_back(std::string(4000, static_cast<char>('A' + k % 26)));  // a megabyte in all
            else if (random() % 3 == 0)
                texts.push_back(std::to_string(random()));
            else
                texts.push_back(shared[random() % shared.size()]);
        }
        const std::vector<std::string_view> views(texts.begin() + 1, texts.end());
        rows.PushFront(texts.front(), views);
        expected.insert(expected.begin(), texts);
    }
    ASSERT_EQ(rows.Size(), expected.size());
    for (std::size_t position = 0; position < rows.Size(); ++position) {
        ASSERT_EQ(RowTexts(rows.Row(position)), expected[position]) << "at position " << position;
        EXPECT_EQ(rows.Row(position).KeyText(static_cast<int>(expected[position].size()) - 1), "");
    }
}

TEST(RowSharingTest, CopiesAreTheRowsThatAsManyPushesMake) {
    RowStore pushed;
    RowStore copied;
    const LogRow row = AutoSenderRow(5000);
    pushed.PushFront(AutoSenderRow(0));
    copied.PushFront(AutoSenderRow(0));
    // Across several pages.
    for (int i = 0; i < 20'000; ++i) pushed.PushFront(row);
    copied.PushFrontCopies(row, 20'000);
    pushed.PushFront(AutoSenderRow(9000));
    copied.PushFront(AutoSenderRow(9000));

    ASSERT_EQ(copied.Size(), pushed.Size());
    EXPECT_EQ(copied.HeldBytes(), pushed.HeldBytes());
    for (std::size_t position = 0; position < copied.Size(); ++position)
        ASSERT_EQ(RowTexts(copied.Row(position)), RowTexts(pushed.Row(position))) << "at position " << position;
    EXPECT_THROW(copied.PushFrontCopies(row, RowStore::kMaxRows), std::length_error);
    EXPECT_EQ(copied.Size(), pushed.Size());
}

// AddressSanitizer keeps freed memory and the shadow of what was allocated: resident memory says
// nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryCounts = false;
#else
constexpr bool kResidentMemoryCounts = true;
#endif

TEST(RowSharingTest, ClearGivesTheMemoryBack) {
    RowStore rows;
    for (std::size_t i = 0; i < 1000; ++i) rows.PushFront(NewTextsRow(i));
    rows.Clear();
    const std::size_t before = ResidentBytes();
    for (std::size_t i = 0; i < 300'000; ++i) rows.PushFront(NewTextsRow(i));
    rows.PushFront(LogRow{{std::string(100'000, 'x'), "", "", "", ""}});
    LogSortState state;
    ClickColumn(state, rows, ColumnNumber(LogColumn::Message));
    const std::size_t full = ResidentBytes();
    if (kResidentMemoryCounts) {
        ASSERT_GT(full, before + 20'000'000);
    }

    rows.Clear();
    EXPECT_EQ(rows.Size(), 0u);
    EXPECT_EQ(rows.HeldBytes(), 0u);
    if (kResidentMemoryCounts) {
        // The heap's top and the sorting thread's cached stack may keep a few pages; the store's
        // own pages and the sort's arrays, some 30 MB, must go.
        EXPECT_LE(ResidentBytes(), before + (full - before) / 20) << "before " << before << ", full " << full;
    }
    rows.PushFront(AutoSenderRow(1));
    EXPECT_EQ(rows.Row(0).Text(LogColumn::Severity), "Debug");
}

// Texts that tie in every way a collation can: the same text in many pages, different texts of
// equal keys (what follows a zero byte is not compared), texts that differ only in case or accent,
// the empty text and a missing sub-item, and long texts kept outside the pages; and texts that the
// collation's model does not read (three-byte characters, a broken one, a contraction) or reads
// but cannot rank (Cyrillic, Greek), whose keys are sorted as bytes.
std::string TableText(std::mt19937& random) {
    static const std::vector<std::string> texts{"",
                                                "a",
                                                "A",
                                                "b",
                                                std::string("a\0x", 3),
                                                std::string("a\0y", 3),
                                                "r\xC3\xA9sum\xC3\xA9",
                                                "resume",
                                                "R\xC3\xA9sum\xC3\xA9",
                                                "127.0.0.1",
                                                "127.0.0.10",
                                                "9.0.0.1",
                                                "12/1/2025 08:00:00",
                                                "9/30/2025 08:00:00",
                                                "Syslogd",
                                                "syslogd",
                                                "Auto message number 00000001",
                                                "Auto message number 00000002",
                                                "l\xC2\xB7l",
                                                "ll",
                                                "\xE6\x97\xA5\xE6\x9C\xAC",
                                                "\xD0\x99",
                                                "\xD0\xB9.",
                                                "\xCE\xB1\xCE\xB2",
                                                "\xD1\x91",  // these four order otherwise as bytes
                                                "\xD0\xB6",
                                                "\xD0\xAF",
                                                "\xD0\xB0",
                                                "\xC3",
                                                "\t",
                                                " ",
                                                "-",
                                                std::string(200, 'x')};
    // Long texts are rare: a whole key of one takes long to compare.
    static const std::vector<std::string> longTexts{std::string(4097, 'x'), "y" + std::string(4096, 'x')};
    if (random() % 256 == 0) return longTexts[random() % longTexts.size()];
    // Numbered texts fill pages, so that the others are stored again in every page.
    if (random() % 3 == 0) return "Auto message number " + std::to_string(random() % 3000);
    return texts[random() % texts.size()];
}

class RankSortTest : public ::testing::TestWithParam<const char*> {};

// The sort by ranks against a stable sort through CompareRows, on rows whose texts repeat across
// pages, after inserts on top of an earlier sort, both directions of every column.
TEST_P(RankSortTest, EqualsAStableSortThroughCompareRows) {
    const ScopedLocale locale(GetParam());
    std::mt19937 random(20250611);
    RowStore rows;
    const auto push = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> texts;
            const std::size_t subItems = random() % 9 == 0 ? random() % 6 : kLogColumnCount - 1;
            for (std::size_t k = 0; k <= subItems; ++k) texts.push_back(TableText(random));
            const std::vector<std::string_view> views(texts.begin() + 1, texts.end());
            rows.PushFront(texts.front(), views);
        }
    };
    push(4000);
    ASSERT_GE(rows.HeldBytes(), 3 * 65536u) << "the rows fill at least three pages";
    for (int round = 0; round < 2; ++round) {
        for (int column = 0; column < kLogColumnCount; ++column) {
            for (const bool descending : {false, true}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", column " + std::to_string(column) +
                             (descending ? ", descending" : ", ascending"));
                const int key = column - 1;
                const std::vector<RowStore::RowId> expected = OrderByCompareRows(rows, column, descending);
                SortRows(rows, key, descending);
                ASSERT_TRUE(InOrder(rows, expected, key));
            }
        }
        push(2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, RankSortTest, ::testing::Values("en_US.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param[0] == 'C' ? "C" : "EnUsUtf8");
                         });

TEST(RankTextsTest, EqualKeysShareARankAndRanksHaveNoGaps) {
    const ScopedLocale locale("en_US.UTF-8");
    const std::vector<std::string_view> texts{"b", "a", std::string_view("a\0x", 3), "B", "a", "", "b", "A"};
    LargeArray<std::uint32_t> rankOf;
    ASSERT_EQ(RankTexts(texts, rankOf), 5u);
    // "" < "a" = "a\0x" < "A" < "b" < "B"
    EXPECT_EQ(std::vector<std::uint32_t>(rankOf.begin(), rankOf.end()),
              (std::vector<std::uint32_t>{3, 1, 1, 4, 1, 0, 3, 2}));
    EXPECT_EQ(RankTexts({}, rankOf), 0u);
}

TEST(RankSortFollowTest, FollowedRowsGetTheirNewPositions) {
    RowStore rows;
    for (const char* ip : {"127.0.0.3", "127.0.0.1", "127.0.0.2", "127.0.0.1"})
        rows.PushFront(LogRow{{"t", ip, "m", "Syslogd", "Debug"}});
    // From the top: .1 (id 3), .2 (id 2), .1 (id 1), .3 (id 0).
    const std::vector<RowStore::RowId> before = RowIds(rows);
    const std::vector<std::size_t> positions{3, 0, 2, 0};
    std::vector<std::size_t> follow = positions;
    LogSortState state;
    ClickColumn(state, rows, ColumnNumber(LogColumn::Ip), follow);
    EXPECT_EQ(RowIds(rows), (std::vector<RowStore::RowId>{3, 1, 2, 0}));
    EXPECT_EQ(follow, (std::vector<std::size_t>{3, 0, 1, 0}));
    for (std::size_t i = 0; i < follow.size(); ++i) EXPECT_EQ(rows.IdAt(follow[i]), before[positions[i]]);
}

// A day at 1 ms is 86.4 million rows: a hundred million of them, sorted, read at both ends, with
// a row on top, and the memory back after Clear. Positions past 2^26 are followed through the
// sort. (bench_log_long_run sorts them by every column.)
TEST(HundredMillionRowsTest, SortReadInsertAndClear) {
    constexpr std::size_t kRows = 100'000'000;
    RowStore rows;
    rows.PushFront(LogRow{{"12/05/25 00:00:00", "127.0.0.1", "first", "Syslogd", "Debug"}});
    rows.PushFrontCopies(LogRow{{"12/05/25 00:00:01", "127.0.0.1", "middle", "Syslogd", "Debug"}}, kRows - 2);
    rows.PushFront(LogRow{{"12/05/25 00:00:02", "127.0.0.9", "last", "Syslogd", "Debug"}});
    ASSERT_EQ(rows.Size(), kRows);
    EXPECT_LE(static_cast<double>(rows.HeldBytes()) / kRows, 10.5);
    EXPECT_EQ(rows.Row(kRows - 1).Text(LogColumn::Message), "first");
    EXPECT_EQ(rows.Row(kRows / 2).Text(LogColumn::Message), "middle");

    LogSortState state;
    std::vector<std::size_t> follow{0, kRows - 1, kRows / 2};
    ClickColumn(state, rows, ColumnNumber(LogColumn::Message), follow);
    // "first" < "last" < "middle"
    EXPECT_EQ(rows.Row(0).Text(LogColumn::Message), "first");
    EXPECT_EQ(rows.Row(1).Text(LogColumn::Message), "last");
    EXPECT_EQ(rows.Row(kRows - 1).Text(LogColumn::Message), "middle");
    EXPECT_EQ(follow, (std::vector<std::size_t>{1, 0, kRows / 2 + 1}));
    EXPECT_LE(static_cast<double>(rows.HeldBytes()) / kRows, 14.5);

    rows.PushFront(LogRow{{"12/05/25 00:00:03", "127.0.0.1", "newest", "Syslogd", "Debug"}});
    EXPECT_EQ(rows.Size(), kRows + 1);
    EXPECT_EQ(rows.Row(0).Text(LogColumn::Message), "newest");
    EXPECT_EQ(rows.Row(1).Text(LogColumn::Message), "first");
    EXPECT_EQ(rows.Row(kRows).Text(LogColumn::Message), "middle");

    rows.Clear();
    EXPECT_EQ(rows.HeldBytes(), 0u);
}

}  // namespace
}  // namespace pulsegram
