// Tables of 1,000 to 100,000 rows:
//   ReloadTable         reloadData with a delegate that gives row heights (one question per row)
//   ScrollTable         scrolling page by page through the whole table, cells from the reuse pool
//   RowLookups          1,000 rectForRowAtIndexPath and indexPathForRowAtPoint questions after a reload
//   CollationSections   the letter section of n names in the current locale
// Reload and scroll grow linearly; row lookups stay flat (cached cumulative heights, log n).
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "foundation/NSThread.h"
#include "uikit/UILocalizedIndexedCollation.h"
#include "uikit/UITableView.h"

namespace {

// One object answers both as data source and as delegate. makeTable hands the table a plain
// pointer to it, so the benchmarks declare their Rows before the table, which makes it outlive the
// table.
struct Rows : UITableViewDataSource, UITableViewDelegate {
    long count = 0;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return count; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
        cell->textLabel()->setText("Row " + std::to_string(p.row));
        return cell;
    }
    // Rows 0, 7, 14 and so on are 60 points high and the others 44, so a row's position does not
    // follow from one multiplication. With 1,000 rows, 143 are tall: 143 * 60 + 857 * 44 = 46,288
    // points.
    CGFloat tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath p) override { return p.row % 7 ? 44 : 60; }
};

Ref<UITableView> makeTable(Rows& rows) {
    auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 416));
    t->setDataSource(&rows);
    t->setDelegate(&rows);
    return t;
}

void ReloadTable(benchmark::State& state) {
    Rows rows;
    rows.count = state.range(0);
    auto t = makeTable(rows);
    for (auto _ : state) {
        t->reloadData();
        benchmark::DoNotOptimize(t->contentSize());
    }
    state.SetComplexityN(state.range(0));
}

void ScrollTable(benchmark::State& state) {
    Rows rows;
    rows.count = state.range(0);
    auto t = makeTable(rows);
    t->reloadData();
    for (auto _ : state) {
        // The step equals the height of the table's frame, so each page begins where the one
        // before ended. Rows of 46,288 points in all take 112 steps, the last at offset 46,176.
        for (CGFloat y = 0; y < t->contentSize().height; y += 416) {
            t->setContentOffset(CGPointMake(0, y));
            benchmark::DoNotOptimize(t->visibleCells().size());
        }
    }
    state.SetComplexityN(state.range(0));
}

void RowLookups(benchmark::State& state) {
    Rows rows;
    rows.count = state.range(0);
    auto t = makeTable(rows);
    t->reloadData();
    CGFloat height = t->contentSize().height;
    for (auto _ : state) {
        for (long i = 0; i < 1000; i++) {
            // 7919 shares no factor with the table sizes, so the 1,000 questions hit 1,000
            // different rows in a scattered order: with 1,000 rows, i = 1 asks for row 919 and i =
            // 2 for row 838.
            benchmark::DoNotOptimize(t->rectForRowAtIndexPath({0, (i * 7919) % rows.count}));
            benchmark::DoNotOptimize(t->indexPathForRowAtPoint(CGPointMake(10, height * CGFloat(i) / 1000)));
        }
    }
    state.SetComplexityN(state.range(0));
}

void CollationSections(benchmark::State& state) {
    auto c = UILocalizedIndexedCollation::collationForLocaleIdentifier("en_US");
    std::vector<std::string> names;
    const char* first[] = {"Anna", "Émile", "Zoë", "Bert", "Ørsted", "123 Taxi", "Chloé", "Max"};
    // The running number makes each name a different string: Anna0, Émile1, and after eight names
    // Anna8.
    for (long i = 0; i < state.range(0); i++) names.push_back(std::string(first[i % 8]) + std::to_string(i));
    for (auto _ : state) {
        long sum = 0;
        for (auto& n : names) sum += c->sectionForString(n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

// RangeMultiplier has to come before Range, which uses it to pick the sizes 1,000, 10,000 and
// 100,000.
BENCHMARK(ReloadTable)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollTable)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(RowLookups)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::o1)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollationSections)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    NSThread::markMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
