// The "Events" tab's list on the EventKit benchmark calendar (10,000 events, about 35,000
// occurrences in 2026). The re-read (fetch, one entry per occurrence, title order through one
// collation key per event) is measured against the fetch alone and should stay within 1.5
// times it. The search over the list and Select All grow linearly with the list: run them at
// a quarter, a half and the whole list (Select All up to its limit of 8,000).
#include <benchmark/benchmark.h>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSTimeZone.h"

namespace {

using EventKitBenchmarkStore::day;
using EventKitBenchmarkStore::fill;

struct List {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<AllMyEventViewController> controller;
};

List& theList() {
    static List list;
    if (list.controller) return list;
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    list.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(list.delegate.get());
    list.delegate->eventStoreInDelegate = EKEventStore::make();
    fill(list.delegate->eventStoreInDelegate, 10000, 20);
    list.delegate->fromDateForEvent = day(0, 0);
    list.delegate->toDateForEvent = day(365, 0);
    list.controller = std::make_shared<AllMyEventViewController>();
    list.controller->initWithStyle(UITableViewStylePlain);
    list.controller->view(); // loads: the tool bar, the search bar, the first read
    return list;
}

void BM_FetchAlone(benchmark::State& state) {
    List& list = theList();
    const Ref<EKEventStore>& store = list.delegate->eventStoreInDelegate;
    size_t n = 0;
    for (auto _ : state) {
        auto events = store->eventsMatchingPredicate(
            store->predicateForEventsWithStartDateEndDateCalendars(day(0, 0), day(365, 0), std::nullopt));
        n = events.size();
        benchmark::DoNotOptimize(events);
    }
    state.counters["occurrences"] = double(n);
}
BENCHMARK(BM_FetchAlone)->Unit(benchmark::kMillisecond);

void BM_RetrieveAllEventsInTitleOrder(benchmark::State& state) {
    List& list = theList();
    for (auto _ : state) list.controller->retrieveAllEvents();
    state.counters["occurrences"] = double(list.controller->eventsArray.size());
}
BENCHMARK(BM_RetrieveAllEventsInTitleOrder)->Unit(benchmark::kMillisecond);

void BM_SearchOverTheList(benchmark::State& state) {
    List& list = theList();
    list.controller->retrieveAllEvents();
    std::vector<Ref<EKEvent>> all = list.controller->eventsArray;
    list.controller->eventsArray.assign(all.begin(), all.begin() + std::min<size_t>(all.size(), size_t(state.range(0))));
    for (auto _ : state) list.controller->filterContentForSearchTextScope("event 1", "All");
    state.counters["found"] = double(list.controller->filteredListContent.size());
    state.SetComplexityN(state.range(0));
    list.controller->eventsArray = all;
}
BENCHMARK(BM_SearchOverTheList)->Arg(8750)->Arg(17500)->Arg(35000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One iteration checks every row, the next unchecks them all.
void BM_SelectAll(benchmark::State& state) {
    List& list = theList();
    list.controller->retrieveAllEvents();
    std::vector<Ref<EKEvent>> all = list.controller->eventsArray;
    list.controller->eventsArray.assign(all.begin(), all.begin() + std::min<size_t>(all.size(), size_t(state.range(0))));
    list.delegate->selectedEvents.clear();
    list.controller->selectAll = false;
    for (auto _ : state) list.controller->selectAllAction();
    state.SetComplexityN(state.range(0));
    list.delegate->selectedEvents.clear();
    list.controller->eventsArray = all;
}
BENCHMARK(BM_SelectAll)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
