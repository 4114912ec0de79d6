// The All Contacts tab over the generated address book of 50,000 contacts:
//   RebuildJob   the rebuild after an outside change: a fresh handle, the display list with
//                its sections, the filtered and saved copies, put in place (what the job's
//                worker and the main thread do between them)
//   OpenTab      the tab's first load: the list from the shared handle, then the first screen
//                of rows; "rowsAsked" counts the rows the table asked its data source for
//   ScrollScreen one screen further down a loaded list; "rowsAsked" per screen stays at the
//                number of rows that fit, whatever the size of the book
#include <benchmark/benchmark.h>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/allContactsViewController.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSThread.h"
#include "support/GeneratedAddressBook.h"
#include "uikit/UIScreen.h"

namespace {

constexpr int kPeople = 50000;

struct Book {
    QuillbookAppDelegate app;
};

Book& book() {
    static Book* b = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        auto* out = new Book;
        out->app.addressBook = ABAddressBookCreate();
        GeneratedAddressBookOptions options;
        options.people = kPeople;
        GeneratedAddressBook::fill(out->app.addressBook, options);
        ABAddressBookRevert(out->app.addressBook);
        out->app.allGroupList = ABAddressBookCopyArrayOfAllGroups(out->app.addressBook);
        QuillbookAppDelegate::setShared(&out->app);
        return out;
    }();
    return *b;
}

// The tab, counting the rows its table asks for.
class CountingTab : public allContactsViewController {
public:
    long rowsAsked = 0;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        ++rowsAsked;
        return allContactsViewController::tableViewCellForRowAtIndexPath(t, p);
    }
};

Ref<CountingTab> makeTab() {
    auto tab = std::make_shared<CountingTab>();
    tab->init();
    tab->usedInAllContactsTabBar = true;
    return tab;
}

void RebuildJob(benchmark::State& state) {
    Book& b = book();
    auto tab = makeTab();
    tab->view();
    for (auto _ : state) {
        ABAddressBookRef fresh = b.app.copyMyAddressBook();
        tab->setUpDisplayListForAddressBook(false, fresh);
        benchmark::DoNotOptimize(tab->displayList->size());
    }
    state.counters["contacts"] = kPeople;
}

void OpenTab(benchmark::State& state) {
    book();
    long asked = 0;
    for (auto _ : state) {
        auto tab = makeTab();
        Ref<UITableView> table = tab->tableView();
        table->setFrame(UIScreen::mainScreen().applicationFrame());
        table->reloadData();
        table->layoutIfNeeded();
        asked = tab->rowsAsked;
    }
    state.counters["rowsAsked"] = (double)asked;
}

void ScrollScreen(benchmark::State& state) {
    book();
    auto tab = makeTab();
    Ref<UITableView> table = tab->tableView();
    table->setFrame(UIScreen::mainScreen().applicationFrame());
    table->reloadData();
    table->layoutIfNeeded();
    const CGFloat screen = table->bounds().size.height;
    const CGFloat end = table->contentSize().height - screen;
    CGFloat y = 0;
    long asked = 0, screens = 0;
    for (auto _ : state) {
        y = y + screen > end ? 0 : y + screen;
        const long before = tab->rowsAsked;
        table->setContentOffset(CGPointMake(0, y));
        table->layoutIfNeeded();
        asked += tab->rowsAsked - before;
        ++screens;
    }
    state.counters["rowsAsked"] = screens ? (double)asked / (double)screens : 0;
}

} // namespace

BENCHMARK(RebuildJob)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenTab)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScrollScreen)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    NSThread::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
