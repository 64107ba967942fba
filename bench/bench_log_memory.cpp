// Resident memory that 1,000,000 typical rows add to the shown log table, against the bytes
// of their texts; prints the ratio (target <= 2).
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

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatformByDefault();
    QApplication app(argc, argv);
    LogTableView view(bench::PlainImages());
    bench::ShowAsInTheWindow(view);

    const std::size_t before = bench::ResidentBytes();
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < kRows; ++i) {
        const LogRow row = bench::TypicalRow(i);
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

    std::printf("%zu rows: text %.1f bytes a row, resident memory grew %.1f bytes a row, ratio %.2f (target <= 2)\n",
                view.RowCount(), static_cast<double>(textBytes) / kRows, static_cast<double>(growth) / kRows,
                static_cast<double>(growth) / static_cast<double>(textBytes));
    return 0;
}
