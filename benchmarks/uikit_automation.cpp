// A table screen of 1,000 to 100,000 rows in a navigation controller, read and driven as a
// person would:
//   ScreenText      the whole screen as text (only the rows that show are asked for)
//   TapLastRow      tapping the last row (scrolled to first), which pushes a screen, then back
// Both stay flat in the number of rows: automation touches the visible rows only.
#include <benchmark/benchmark.h>
#include <string>
#include "foundation/Device.h"
#include "foundation/NSThread.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIScreen.h"
#include "uikit/UITableViewController.h"
#include "uikit/UIWindow.h"

namespace {

class Names : public UITableViewController {
public:
    long count = 0;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return count; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, std::string("Cell"));
        cell->textLabel()->setText("Person " + std::to_string(p.row));
        cell->detailTextLabel()->setText("3 phones");
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) override {
        auto detail = std::make_shared<UIViewController>();
        detail->init();
        navigationController()->pushViewControllerAnimated(detail, false);
    }
};

struct Screen {
    Ref<Names> names = std::make_shared<Names>();
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
    explicit Screen(long count) {
        names->initWithStyle(UITableViewStylePlain);
        names->setTitle(std::string("All Contacts"));
        names->count = count;
        nav = UINavigationController::withRootViewController(names);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        UIAutomation::waitUntilIdle(5);
    }
    ~Screen() { window->setRootViewController(nullptr); }
};

void ScreenText(benchmark::State& state) {
    Screen screen(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(UIAutomation::screenText());
    state.SetComplexityN(state.range(0));
}

void TapLastRow(benchmark::State& state) {
    Screen screen(state.range(0));
    for (auto _ : state) {
        if (!UIAutomation::tapRow(0, state.range(0) - 1) || !UIAutomation::goBack()) state.SkipWithError("tap failed");
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(ScreenText)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::o1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TapLastRow)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::o1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    NSThread::markMainThread();
    Device::useTemporaryFolder();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
