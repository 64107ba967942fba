// The log through a long run of the auto-sender at 1 ms: ROWS rows (first argument, default
// 10,000,000) that differ only in their date-time text, which changes once a second, every
// 1,000 rows. Prints the resident memory a row costs in the shown log table and what a day at
// 1 ms would take; the top insert with repaint at ROWS rows against the same at 1,000 rows
// (target <= 1.5); a column-click sort by each column against std::sort by strcmp of the same
// texts (target: faster); and the memory left after Clear against before the run (target
// <= 1.1). The last line reads "N rows: X bytes a row" (target <= 16), the table's order
// included.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_rows.h"
#include "log_view_fixture.h"
#include "resident_memory.h"
#include "ui/sender/log_table_model.h"
#include "ui/sender/log_table_view.h"

using namespace pulsegram;

namespace {

constexpr std::size_t kDefaultRows = 10'000'000;
constexpr std::size_t kRowsADay = 86'400'000;
// The view catches up every so many rows; its frames keep nothing per row, and a frame every 16
// rows, as at 1 ms, would make the fill take hours.
constexpr std::size_t kRowsPerFrame = 10'000;
constexpr int kInsertsPerRound = 1000;
constexpr int kRounds = 7;

// Row number n of the auto-sender, sent in second n / 1000 of the run.
LogRow AutoSenderRow(std::size_t number) {
    const std::size_t second = number / 1000;
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "12/%02zu/25 %02zu:%02zu:%02zu", 5 + second / 86400 % 20,
                  second / 3600 % 24, second / 60 % 60, second % 60);
    return LogRow{{dateTime, "127.0.0.1", "Auto message from the window", "Syslogd", "Debug"}};
}

void CatchUp(LogTableView& view) {
    view.Model()->AnnounceNewRows();
    QApplication::processEvents();
}

double MedianInsertSeconds(LogTableView& view, std::size_t firstNumber) {
    return bench::MedianTopInsertSeconds(view, kRounds, kInsertsPerRound,
                                         [&](std::size_t i) { return AutoSenderRow(firstNumber + i); });
}

double BytesARow(std::size_t grown, std::size_t rows) { return static_cast<double>(grown) / static_cast<double>(rows); }

}  // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : kDefaultRows;
    if (rows < 2 * kRounds * kInsertsPerRound || rows > LogTableModel::kMaxRows) {
        std::fprintf(stderr, "usage: bench_log_long_run [ROWS], %d to %zu rows\n", 2 * kRounds * kInsertsPerRound,
                     LogTableModel::kMaxRows);
        return 2;
    }
    bench::UseOffscreenPlatformByDefault();
    QApplication app(argc, argv);
    LogTableView view(bench::PlainImages());
    bench::ShowAsInTheWindow(view);

    // The insert at 1,000 rows, which also warms up what the view keeps whatever its rows.
    for (std::size_t i = 0; i < 1000; ++i) view.InsertRowAtTop(AutoSenderRow(i));
    CatchUp(view);
    const double insertSmall = MedianInsertSeconds(view, 1000);
    view.Clear();
    CatchUp(view);

    const std::size_t before = bench::ResidentBytes();
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < rows; ++i) {
        view.InsertRowAtTop(AutoSenderRow(i));
        if (i % kRowsPerFrame == kRowsPerFrame - 1) CatchUp(view);
    }
    CatchUp(view);
    const double fillSeconds = bench::SecondsSince(start);
    const std::size_t filled = bench::ResidentBytes();
    std::printf("%zu auto-sender rows stored in %.1f s (%.0f ns a row); resident memory grew %.1f bytes a row\n", rows,
                fillSeconds, fillSeconds * 1e9 / static_cast<double>(rows), BytesARow(filled - before, rows));

    const double insertLarge = MedianInsertSeconds(view, rows);
    std::printf("top insert with repaint: %.2f us at 1,000 rows, %.2f us at %zu rows, ratio %.2f (target <= 1.5)\n",
                insertSmall * 1e6, insertLarge * 1e6, view.RowCount(), insertLarge / insertSmall);

    for (int column = 0; column < kLogColumnCount; ++column) {
        double baselineSeconds = 0;
        {
            // The same texts in the order the click meets them, each a C string of its own.
            const RowStore& stored = view.Model()->Rows();
            std::string texts;
            std::vector<std::size_t> offsets;
            offsets.reserve(stored.Size());
            for (std::size_t position = 0; position < stored.Size(); ++position) {
                offsets.push_back(texts.size());
                texts += stored.Row(position).KeyText(column - 1);
                texts += '\0';
            }
            std::vector<const char*> baseline;
            baseline.reserve(offsets.size());
            for (const std::size_t offset : offsets) baseline.push_back(texts.data() + offset);
            std::vector<std::size_t>().swap(offsets);
            start = std::chrono::steady_clock::now();
            std::sort(baseline.begin(), baseline.end(),
                      [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
            baselineSeconds = bench::SecondsSince(start);
        }
        start = std::chrono::steady_clock::now();
        view.TntListViewSendColumnClick(column);
        const double clickSeconds = bench::SecondsSince(start);
        std::printf("column %d (%s): click %.1f ms, std::sort by strcmp %.1f ms, ratio %.2f (target < 1)\n", column,
                    std::string(kLogColumns[column].caption).c_str(), clickSeconds * 1e3, baselineSeconds * 1e3,
                    clickSeconds / baselineSeconds);
    }
    const std::size_t sorted = bench::ResidentBytes();
    const std::size_t count = view.RowCount();
    const double bytesARow = BytesARow(sorted - before, count);
    std::printf("24 hours at 1 ms: %zu rows, %.2f GB at %.1f bytes a row\n", kRowsADay,
                static_cast<double>(kRowsADay) * bytesARow / 1e9, bytesARow);

    view.Clear();
    CatchUp(view);
    const std::size_t cleared = bench::ResidentBytes();
    std::printf(
        "resident memory before the run %.1f MB, full %.1f MB, after Clear %.1f MB, ratio %.2f (target <= 1.1)\n",
        static_cast<double>(before) / 1e6, static_cast<double>(sorted) / 1e6, static_cast<double>(cleared) / 1e6,
        static_cast<double>(cleared) / static_cast<double>(before));
    std::printf("%zu rows: %.1f bytes a row\n", count, bytesARow);
    return 0;
}
