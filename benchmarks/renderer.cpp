// Drawing the screen:
//   RenderTableScreen   one frame (320 x 480 points at scale 2) of a window holding a table of n
//                       rows scrolled to its middle; only visible rows are drawn, so a frame
//                       costs the same for 1,000 or 100,000 rows
//   RenderTableScreen/long:1   the same frame with titles too wide for the row, each set
//                       smaller until it fits, under a grouped header that wraps: each text's
//                       fit is worked out once and kept for the frames after, so the frame
//                       stays within 1.5 times the plain one and flat in n
//   RenderTableScreen/long:2   titles still too wide at the floor, cut at the tail and the
//                       e-mail addresses in the middle: flat in n, the cuts' searches cost more
//   TruncateTail        the tail-truncated line of a text of n characters in 200 points; a
//                       binary search over cut points, each step one measurement: n log n
//   SizeWrapped         the size of a text of n characters wrapped at 280 points: linear
//   AllContactsRows/fitting:1   5,000 drawn All Contacts rows, each name ending before the
//                       row's first button (cut at the tail there), against fitting:0, the names
//                       in their whole 220 points: within 1.3 times, linear in the rows
//   ToDoToolbar/fitting:1   the reminders' edit tool bar of six items on a phone, closed up and
//                       set smaller to fit, against fitting:0, laid past the bar's edge: within
//                       1.3 times
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "Classes/ContactWrapper.h"
#include "Classes/contacts/ViewForCell.h"
#include "foundation/NSThread.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIStringDrawing.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UIWindow.h"

namespace {

struct Rows : UITableViewDataSource {
    long count = 0;
    int longTitles = 0; // 1: titles that shrink to fit, 2: titles still cut at the floor
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return count; }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long) override {
        if (!longTitles) return std::string("Contacts");
        return std::string("Contacts that share a phone number or an e-mail address with another contact of this book");
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
        const std::string n = std::to_string(p.row);
        if (longTitles == 1) {
            cell->textLabel()->setText("Bartholomew Fitzgerald " + n);
            cell->detailTextLabel()->setText("bartholomew.fitzgerald." + n + "@hohenzollern.example");
        } else if (longTitles == 2) {
            cell->textLabel()->setText("Bartholomew Fitzgerald-Montgomery of Hohenzollern, contact " + n);
            cell->detailTextLabel()->setText("bartholomew.fitzgerald-montgomery." + n + "@hohenzollern-research.example");
        } else {
            cell->textLabel()->setText("Contact number " + n);
            cell->detailTextLabel()->setText("mobile +49 30 " + std::to_string(1000000 + p.row));
        }
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        return cell;
    }
};

std::string words(long chars) {
    static const std::string w = "Anna Berg Carl Dahl Eva Fisk Gustav Holm Ida Jansson ";
    std::string s;
    while ((long)s.size() < chars) s += w;
    s.resize((size_t)chars);
    return s;
}

void RenderTableScreen(benchmark::State& state) {
    Rows rows;
    rows.count = state.range(0);
    rows.longTitles = (int)state.range(1);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto table = std::make_shared<UITableView>(CGRectMake(0, 64, 320, 367), UITableViewStyleGrouped);
    table->setDataSource(&rows);
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->reloadData();
    table->setContentOffset(CGPointMake(0, 44.0 * (CGFloat)(rows.count / 2)));
    // What one frame draws: the visible rows' texts, whatever the row count.
    auto record = CGContext::createRecording(window->bounds().size);
    UIRenderer::renderWindow(record.get(), *window);
    long texts = 0, shrunk = 0, cut = 0;
    for (auto& r : record->records()) {
        if (r.kind != CGDrawingRecord::Kind::Text) continue;
        ++texts;
        shrunk += r.fontSize < 14;
        cut += r.cut;
    }
    state.counters["texts"] = (double)texts;
    state.counters["shrunk"] = (double)shrunk;
    state.counters["cut"] = (double)cut;
    UIGraphicsBeginImageContextWithOptions(window->bounds().size, true, 2);
    CGContextRef c = UIGraphicsGetCurrentContext();
    for (auto _ : state) UIRenderer::renderWindow(c, *window);
    UIGraphicsEndImageContext();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RenderTableScreen)
    ->ArgNames({"rows", "long"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void TruncateTail(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(17);
    std::string text = words(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(truncatedLine(text, font, 200, NSLineBreakByTruncatingTail));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TruncateTail)->RangeMultiplier(10)->Range(100, 10000)->Complexity()->Unit(benchmark::kMicrosecond);

void SizeWrapped(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(14);
    std::string text = words(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeWithFontConstrainedToSize(text, font, CGSizeMake(280, 100000)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SizeWrapped)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void AllContactsRows(benchmark::State& state) {
    ViewForCell::namesEndAtButtons = state.range(0) != 0;
    constexpr long kRows = 5000;
    static const char* const kNames[] = {"Anna Berg", "+49 108 5878515", "Bartholomew Fitzgerald-Montgomery",
                                         "Amelie Thomsen", "Carl Dahl", "Eva Fisk-Holmqvist"};
    std::vector<Ref<ViewForCell>> rows;
    for (long i = 0; i < kRows; ++i) {
        auto row = std::make_shared<ViewForCell>(CGRectMake(0, 0, 300, 50));
        auto wrapper = std::make_shared<ContactWrapper>();
        wrapper->sortAndDisplayName = std::string(kNames[i % 6]) + " " + std::to_string(i);
        row->typeOfCell = 0;
        row->setContactWrapper(wrapper);
        rows.push_back(row);
    }
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(320, 50), true, 2);
    for (auto _ : state)
        for (auto& row : rows) row->drawRect(row->bounds());
    UIGraphicsEndImageContext();
    ViewForCell::namesEndAtButtons = true;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(AllContactsRows)->ArgName("fitting")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ToDoToolbar(benchmark::State& state) {
    UIRenderer::fitsToolbarItems = state.range(0) != 0;
    auto flex = [] { return UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace); };
    auto bordered = [](const char* t) { return UIBarButtonItem::itemWithTitle(std::string(t), UIBarButtonItemStyleBordered); };
    UIToolbar bar(CGRectMake(0, 0, 320, 44));
    bar.setItems({flex(), UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd), flex(), bordered("Copy"),
                  flex(), bordered("Delete"), flex(), bordered("Move"), flex(), bordered("All"), flex(),
                  UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAction)});
    UIGraphicsBeginImageContextWithOptions(bar.bounds().size, true, 2);
    CGContextRef c = UIGraphicsGetCurrentContext();
    for (auto _ : state) UIRenderer::renderView(c, bar);
    UIGraphicsEndImageContext();
    UIRenderer::fitsToolbarItems = true;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ToDoToolbar)->ArgName("fitting")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    NSThread::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
