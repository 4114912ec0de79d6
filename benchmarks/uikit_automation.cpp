// A table screen of 1,000 to 100,000 rows in a navigation controller, read and driven as a
// person would:
//   ScreenText      the whole screen as text (only the rows that show are asked for)
//   TapLastRow      tapping the last row (scrolled to first), which pushes a screen, then back
//   SearchedScreenText   the screen as text while a search's results cover the list: the
//                   covered list is passed over by looking at the rows that show
// All stay flat in the number of rows: automation touches the visible rows only.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>
#include "foundation/Device.h"
#include "foundation/NSThread.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIScreen.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISearchDisplayController.h"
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

// The list with a search bar over it, searching for the people whose name holds the text.
class SearchedNames : public Names, public UISearchDisplayDelegate {
public:
    std::vector<long> found;
    std::unique_ptr<UISearchDisplayController> search;
    void viewDidLoad() override {
        Names::viewDidLoad();
        auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
        tableView()->setTableHeaderView(bar);
        search = std::make_unique<UISearchDisplayController>(bar, this);
        search->delegate = this;
        search->setSearchResultsDataSource(this);
        search->setSearchResultsDelegate(this);
    }
    bool results(const UITableView& t) const { return search && search->searchResultsTableView().get() == &t; }
    long tableViewNumberOfRowsInSection(UITableView& t, long s) override {
        return results(t) ? (long)found.size() : Names::tableViewNumberOfRowsInSection(t, s);
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        if (!results(t)) return Names::tableViewCellForRowAtIndexPath(t, p);
        return Names::tableViewCellForRowAtIndexPath(t, NSIndexPath::indexPathForRowInSection(found[(size_t)p.row], 0));
    }
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&, const std::string& text) override {
        found.clear();
        for (long i = 0; i < count; ++i)
            if (("Person " + std::to_string(i)).find(text) != std::string::npos) found.push_back(i);
        return true;
    }
};

struct Screen {
    Ref<Names> names;
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
    explicit Screen(long count, Ref<Names> list = std::make_shared<Names>()) : names(std::move(list)) {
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

void SearchedScreenText(benchmark::State& state) {
    auto searched = std::make_shared<SearchedNames>();
    Screen screen(state.range(0), searched);
    if (!UIAutomation::searchFor("Person 42")) state.SkipWithError("the search did not start");
    UIAutomation::waitUntilIdle(5);
    state.counters["results"] = (double)searched->found.size();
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
BENCHMARK(SearchedScreenText)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::o1)->Unit(benchmark::kMicrosecond);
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
