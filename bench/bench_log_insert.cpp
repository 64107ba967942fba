// Cost of one row inserted at the top of the shown log table, the view catching up and
// repainting after every row (the worst case: one row per frame), with 1,000 and with
// 1,000,000 rows already in the table; prints the ratio of the two (target <= 1.5).
#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "log_rows.h"
#include "log_view_fixture.h"
#include "ui/sender/log_table_model.h"
#include "ui/sender/log_table_view.h"

using namespace pulsegram;

namespace {

constexpr int kInsertsPerRound = 2000;
constexpr int kRounds = 7;

double MedianInsertSeconds(LogTableView& view, std::size_t rowsBefore) {
    view.Clear();
    for (std::size_t i = 0; i < rowsBefore; ++i) view.InsertRowAtTop(bench::TypicalRow(i));
    view.Model()->AnnounceNewRows();
    QApplication::processEvents();
    return bench::MedianTopInsertSeconds(view, kRounds, kInsertsPerRound,
                                         [&](std::size_t i) { return bench::TypicalRow(rowsBefore + i); });
}

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenPlatformByDefault();
    QApplication app(argc, argv);
    LogTableView view(bench::PlainImages());
    bench::ShowAsInTheWindow(view);

    const double small = MedianInsertSeconds(view, 1'000);
    const double large = MedianInsertSeconds(view, 1'000'000);
    std::printf(
        "top insert with repaint: %.2f us at 1,000 rows, %.2f us at 1,000,000 rows, ratio %.2f (target <= 1.5)\n",
        small * 1e6, large * 1e6, large / small);
    return 0;
}
