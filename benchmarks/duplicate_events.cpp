// The duplicate-events finder on a generated calendar: a year of 10,000 events of which 500
// repeat weekly. The find (fetch, sort and scan) is measured against the fetch alone; the scan
// prepares each event's title and location once, so it should stay within twice the fetch.
// A second case puts 1,000 different events at one start, the scan's worst case before the
// 101-mark cap (every pair at that start is compared).
#include <benchmark/benchmark.h>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"

namespace {

// 2026-01-01 00:00 in Berlin, then hours.
NSDate hoursInto2026(double hours) { return NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.0 + hours * 3600.0); }

struct Calendar {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<EKEventStore> store;
};

Calendar& calendarOf(bool oneStart) {
    static Calendar calendars[2];
    Calendar& c = calendars[oneStart ? 1 : 0];
    if (c.store) {
        QuillbookAppDelegate::setShared(c.delegate.get());
        return c;
    }
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    c.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(c.delegate.get());
    c.store = EKEventStore::make();
    c.delegate->eventStoreInDelegate = c.store;
    c.delegate->startDateToRemoveEvent = hoursInto2026(0);
    const int count = oneStart ? 1000 : 10000;
    auto calendar = c.store->defaultCalendarForNewEvents();
    for (int i = 0; i < count; ++i) {
        auto e = EKEvent::eventWithEventStore(c.store);
        e->title = "Meeting " + std::to_string(oneStart ? i : i % 4000);
        e->location = "Room " + std::to_string(i % 7);
        e->calendar = calendar;
        e->startDate = oneStart ? hoursInto2026(24 * 40 + 9) : hoursInto2026((i % 365) * 24 + 8 + i % 9);
        e->endDate = e->startDate.dateByAddingTimeInterval(1800);
        if (!oneStart && i % 20 == 0)
            e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(30))});
        c.store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
    }
    c.store->commit();
    return c;
}

void BM_FetchAlone(benchmark::State& state) {
    Calendar& c = calendarOf(state.range(0) == 1);
    const NSDate start = hoursInto2026(0);
    for (auto _ : state) {
        auto predicate = c.store->predicateForEventsWithStartDateEndDateCalendars(
            start, start.dateByAddingTimeInterval(36288000), std::nullopt);
        benchmark::DoNotOptimize(c.store->eventsMatchingPredicate(predicate));
    }
}

void BM_FetchSortAndFind(benchmark::State& state) {
    calendarOf(state.range(0) == 1);
    auto tab = std::make_shared<MyEventCalendarTableViewController>();
    tab->init();
    size_t events = 0, marked = 0;
    for (auto _ : state) {
        tab->retrieveAllEvents();
        tab->takeJobSnapshot();
        tab->doActualFindWork1();
        events = tab->jobEvents.size();
        marked = tab->jobMarked.size();
        state.PauseTiming();
        runMainLoopUntilIdle(30); // the progress updates the scan posted
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
    state.counters["marked"] = double(marked);
}

// 0: the year of 10,000 events; 1: 1,000 events at one start.
BENCHMARK(BM_FetchAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSortAndFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
