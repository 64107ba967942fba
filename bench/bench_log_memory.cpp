// Resident memory that 1,000,000 typical rows add to the shown log table, against the bytes
// of their texts; prints the ratio (target <= 1.3). Then the same for 1,000,000 rows of texts
// that no other row has, which the table cannot share (target <= 1.3).
#include <QApplication>
#include <cstdio>

#include "log_rows.h"
#include "log_view_fixture.h"
#include "resident_memory.h"
#include "ui/sender/log_table_model.h"
#include "ui/sender/log_table_view.h"

using namespace pulsegram;

namespace {

constexpr std::size_t kRows = 1'000'000;
// The auto-sender's 1 ms interval gives the view a frame every 16 rows or so.
constexpr std::size_t kRowsPerFrame = 16;

// A row of five texts that no other row has, of a typical row's lengths.
LogRow NewTextsRow(std::size_t number) {
    char texts[5][40];
    std::snprintf(texts[0], sizeof texts[0], "12/05/25 %08zu", number);
    std::snprintf(texts[1], sizeof texts[1], "10.%zu.%zu.%zu", number / 65536 % 256, number / 256 % 256, number % 256);
    std::snprintf(texts[2], sizeof texts[2], "Auto message number %08zu", number);
    std::snprintf(texts[3], sizeof texts[3], "Facility %zu", number);
    std::snprintf(texts[4], sizeof texts[4], "Sev %zu", number);
    return LogRow{{texts[0], texts[1], texts[2], texts[3], texts[4]}};
}

void Measure(LogTableView& view, const char* kind, LogRow (*makeRow)(std::size_t)) {
    view.Clear();
    QApplication::processEvents();
    const std::size_t before = bench::ResidentBytes();
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < kRows; ++i) {
        const LogRow row = makeRow(i);
        textBytes += bench::TextBytes(row);
        view.InsertRowAtTop(row);
        if (i % kRowsPerFrame == 0) {
            view.Model()->AnnounceNewRows();
            QApplication::processEvents();
        }
    }
    view.Model()->AnnounceNewRows();
    QApplication::processEvents();
    const std::size_t growth = bench::ResidentBytes() - before;

    std::printf(
        "%zu %s rows: text %.1f bytes a row, resident memory grew %.1f bytes a row, ratio %.2f (target <= 1.3)\n",
        view.RowCount(), kind, static_cast<double>(textBytes) / kRows, static_cast<double>(growth) / kRows,
        static_cast<double>(growth) / static_cast<double>(textBytes));
}

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatformByDefault();
    QApplication app(argc, argv);
    LogTableView view(bench::PlainImages());
    bench::ShowAsInTheWindow(view);
    Measure(view, "typical", bench::TypicalRow);
    Measure(view, "all-new-texts", NewTextsRow);
    return 0;
}
