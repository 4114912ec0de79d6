// The "Events" tab's list on the EventKit benchmark calendar (10,000 events, about 35,000
// occurrences in 2026). The re-read (fetch, one entry per occurrence, title order through one
// collation key per event) is measured against the fetch alone and should stay within 1.5
// times it. The search over the list and Select All grow linearly with the list: run them at
// a quarter, a half and the whole list (Select All up to its limit of 8,000).
//
// BM_DeleteInWindow deletes one event on the demo calendar as the event viewer does (removed
// through the list's store and committed; the change notice then updates the list and the
// duplicate-events tab, which reads its own range again and tells the list), with the
// list's range from today to a year on, or to the year 3000, where each open series has
// hundreds of years of occurrences: the delete in the far window should stay within 1.5 times
// the delete in the one-year window ("x_one_year"), since the list reads again only the rows
// the delete touched.
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"
#include "simulator/DemoDevice.h"

namespace {

using EventKitBenchmarkStore::day;
using EventKitBenchmarkStore::fill;

struct List {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<AllMyEventViewController> controller;
    Ref<MyEventCalendarTableViewController> duplicatesTab;
};

// A new device in Berlin time with calendar access.
void newBerlinDevice() {
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
}

List& theList() {
    // Kept to the end of the process: the screens must not outlive the platform's singletons.
    static List& list = *new List;
    if (list.controller) return list;
    newBerlinDevice();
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
    for (auto _ : state) {
        list.controller->listSource.valid = false; // a whole read, as after a change from elsewhere
        list.controller->retrieveAllEvents();
    }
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

List& theDemoList() {
    static List& list = *new List;
    if (list.controller) return list;
    newBerlinDevice();
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    std::string report;
    if (!seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) return list;
    list.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(list.delegate.get());
    list.delegate->eventStoreInDelegate = EKEventStore::make();
    list.controller = std::make_shared<AllMyEventViewController>();
    list.controller->initWithStyle(UITableViewStylePlain);
    list.delegate->theAllEventViewController = list.controller;
    list.controller->view(); // observes the store's change notice
    // The duplicate-events tab, which hears of the delete too and tells the list.
    list.duplicatesTab = std::make_shared<MyEventCalendarTableViewController>();
    list.duplicatesTab->init();
    list.delegate->theEventTableViewController = list.duplicatesTab;
    list.duplicatesTab->view();
    runMainLoopUntilIdle(10);
    return list;
}

// Argument: the year the window ends in (0: a year from today).
void BM_DeleteInWindow(benchmark::State& state) {
    List& list = theDemoList();
    if (!list.controller) {
        state.SkipWithError("the demo device could not be made");
        return;
    }
    QuillbookAppDelegate::setShared(list.delegate.get());
    const Ref<EKEventStore>& store = list.delegate->eventStoreInDelegate;
    const NSDate today = NSCalendar::currentCalendar()->startOfDayForDate(NSDate::date());
    list.delegate->fromDateForEvent = today;
    if (state.range(0) == 0) {
        list.delegate->toDateForEvent = today.dateByAddingTimeInterval(365 * 86400.0);
    } else {
        NSDateComponents end;
        end.year = int(state.range(0)), end.month = 1, end.day = 1, end.hour = 0, end.minute = 0, end.second = 0;
        end.timeZone = NSTimeZone::defaultTimeZone();
        list.delegate->toDateForEvent = *end.date();
    }
    list.controller->storeChanged(); // the window read once
    size_t shown = 0;
    double timed = 0;
    int deletes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<EKEvent> victim;
        for (const Ref<EKEvent>& e : list.controller->eventsArray)
            if (!e->hasRecurrenceRules() && e->birthdayPersonID() == -1 && e->calendar && e->calendar->allowsContentModifications()) {
                victim = e;
                break;
            }
        if (!victim) {
            state.SkipWithError("no single event to delete");
            break;
        }
        Ref<EKEvent> again = victim->copy();
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        store->removeEventSpanCommitError(victim, EKSpanThisEvent, true);
        runMainLoopUntilIdle(30); // the change notice: the list takes the delete in
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++deletes;

        state.PauseTiming();
        shown = list.controller->eventsArray.size();
        store->saveEventSpanCommitError(again, EKSpanThisEvent, true);
        runMainLoopUntilIdle(30);
        state.ResumeTiming();
    }
    state.counters["occurrences"] = double(shown);
    static std::map<int64_t, double> meanByWindow;
    const double mean = deletes ? timed / deletes : 0;
    meanByWindow[state.range(0)] = mean;
    if (state.range(0) != 0 && meanByWindow[0] > 0) state.counters["x_one_year"] = mean / meanByWindow[0];
}
BENCHMARK(BM_DeleteInWindow)->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
