// Column-click sort of 1,000,000 log rows under en_US.UTF-8 collation against std::sort of the
// same 8-bit texts by strcmp, in the same run; prints the ratio of the medians (target <= 1.1).
// The rows are typical ones ("Auto message number ...", a number of 86,400 ones each), rows whose
// messages are random words, most of them with an accented letter, and the same two kinds with
// a text of its own in every row, which leave the sort no sharing to use.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "log_rows.h"
#include "logic/log_sort.h"

using namespace pulsegram;
using bench::Median;

namespace {

constexpr std::size_t kRows = 1'000'000;
constexpr int kRepetitions = 5;

// The text cut to at most bytes bytes, without a broken character at the end.
std::string Cut(std::string text, std::size_t bytes) {
    if (text.size() > bytes) text.resize(bytes);
    while (!text.empty() && ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 ||
                             static_cast<unsigned char>(text.back()) >= 0xC0))
        text.pop_back();
    return text;
}

// Messages of random words, some with accents, so that the collation has real work to do.
std::string RandomMessage(std::mt19937& random) {
    static const char* const words[] = {"alpha",  "Beta", "gamma",       "d\u00E9lta", "\u00C4rger",
                                        "zeta",   "eta",  "Theta",       "iota",       "kappa",
                                        "lambda", "mu",   "stra\u00DFe", "ni\u00F1o"};
    std::string text;
    while (text.size() < 28) {
        text += words[random() % std::size(words)];
        text += ' ';
    }
    return Cut(text, 28);
}

}  // namespace

int main() {
    if (std::setlocale(LC_ALL, "en_US.UTF-8") == nullptr) {
        std::fprintf(stderr, "the en_US.UTF-8 locale is missing: scripts/bootstrap makes it\n");
        return 1;
    }
    std::mt19937 random(42);
    RowStore typical;
    RowStore accented;
    RowStore distinct;
    RowStore distinctAccented;
    for (std::size_t i = 0; i < kRows; ++i) {
        LogRow row = bench::TypicalRow(random() % 86400);
        typical.PushFront(row);
        row[LogColumn::Message] = RandomMessage(random);
        accented.PushFront(row);
        distinct.PushFront(bench::TypicalRow(i));
        char number[16];
        std::snprintf(number, sizeof number, " %07zu", i);
        row[LogColumn::Message] = Cut(RandomMessage(random), 20) + number;
        distinctAccented.PushFront(row);
    }

    struct Case {
        RowStore& rows;
        LogColumn column;
        const char* texts;
    };
    for (const Case& c :
         {Case{typical, LogColumn::Message, "typical"}, Case{accented, LogColumn::Message, "random words"},
          Case{typical, LogColumn::DateTime, "typical"}, Case{distinct, LogColumn::Message, "distinct typical"},
          Case{distinctAccented, LogColumn::Message, "distinct random words"}}) {
        RowStore& rows = c.rows;
        const int key = SortKey(c.column);
        std::vector<double> clickSeconds;
        std::vector<double> strcmpSeconds;
        LogSortState state;
        for (int repetition = 0; repetition < kRepetitions; ++repetition) {
            // Both sorts start from the same shuffled order.
            std::vector<std::uint32_t> shuffle(rows.Size());
            std::iota(shuffle.begin(), shuffle.end(), 0u);
            std::shuffle(shuffle.begin(), shuffle.end(), random);
            rows.Reorder(shuffle);
            std::string texts;
            std::vector<std::size_t> offsets;
            for (std::size_t position = 0; position < rows.Size(); ++position) {
                offsets.push_back(texts.size());
                texts += rows.Row(position).KeyText(key);
                texts += '\0';
            }
            std::vector<const char*> baseline;
            for (std::size_t offset : offsets) baseline.push_back(texts.data() + offset);

            auto start = std::chrono::steady_clock::now();
            std::sort(baseline.begin(), baseline.end(),
                      [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
            strcmpSeconds.push_back(bench::SecondsSince(start));

            start = std::chrono::steady_clock::now();
            ClickColumn(state, rows, ColumnNumber(c.column));
            clickSeconds.push_back(bench::SecondsSince(start));
        }
        const double click = Median(clickSeconds);
        const double baseline = Median(strcmpSeconds);
        std::printf(
            "column %d (%s), %zu %s rows: click %.1f ms, std::sort by strcmp %.1f ms, ratio %.2f (target <= 1.1)\n",
            ColumnNumber(c.column), std::string(kLogColumns[ColumnNumber(c.column)].caption).c_str(), kRows, c.texts,
            click * 1e3, baseline * 1e3, click / baseline);
    }
    return 0;
}
