// The duplicate-events finder and remover.
//
// The find (fetch, sort and scan) against the fetch alone over the same range (the tab's 420
// days from 2026-01-01): on the event store benchmarks' calendar (10,000 events over 2026, 500
// of them repeating), on 10,000 different events over the year and on 1,000 different events
// at one start, where every event meets every other at its start. The scan prepares each title and location once and compares
// an event only with the events of its start that share its title or have none, so both stay
// within twice the fetch.
//
// The end of a find fetches the range again and compares it with what the find looked
// through, at about the cost of the fetch.
//
// The removal of 101 marked events (the scan's cap) among the 10,000: each is read again and
// removed without committing, then one commit; the removed ones leave the fetched list in one
// pass. "commits" counts the store's change notices of the removal.
#include <benchmark/benchmark.h>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkit/EventKit.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"

namespace {

using EventKitBenchmarkStore::day;

enum Calendar { kYear = 0, kOneStart = 1, kYearWithoutDuplicates = 2, kForRemoval = 3 };

// The application around the tab, on the calendar's device.
struct Setup {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<EKEventStore> store;
};

// 1,000 different events at one start, or 10,000 different events over 2026 of which every
// 20th repeats weekly 30 times (about 22,000 occurrences), where the scan runs to the end.
void makeCalendar(bool oneStart) {
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    auto store = EKEventStore::make();
    auto calendar = store->defaultCalendarForNewEvents();
    const int count = oneStart ? 1000 : 10000;
    for (int i = 0; i < count; ++i) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = "Meeting " + std::to_string(oneStart ? i : i % 4000);
        e->location = "Room " + std::to_string(i % 7);
        e->calendar = calendar;
        e->startDate = oneStart ? day(40, 9) : day(i % 365, 8 + i % 9);
        e->endDate = e->startDate.dateByAddingTimeInterval(1800);
        if (!oneStart && i % 20 == 0)
            e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(30))});
        store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
    }
    store->commit();
}

Setup& use(Calendar which) {
    static Setup setups[4];
    static std::string folders[3];
    Setup& s = setups[which];
    if (which == kOneStart || which == kYearWithoutDuplicates) {
        if (folders[which].empty()) makeCalendar(which == kOneStart), folders[which] = Device::current().folder();
        else Device::useFolder(folders[which]);
    } else {
        EventKitBenchmarkStore::useCalendar(10000, which == kForRemoval ? "removal" : "");
    }
    if (!s.delegate) {
        Device::current().setSystemVersion("6.0");
        s.delegate = std::make_unique<QuillbookAppDelegate>();
        s.store = EKEventStore::make();
        s.delegate->eventStoreInDelegate = s.store;
        s.delegate->startDateToRemoveEvent = day(0, 0);
    }
    QuillbookAppDelegate::setShared(s.delegate.get());
    return s;
}

void BM_FetchAlone(benchmark::State& state) {
    Setup& s = use(Calendar(state.range(0)));
    const NSDate start = day(0, 0);
    size_t events = 0;
    for (auto _ : state) {
        auto predicate = s.store->predicateForEventsWithStartDateEndDateCalendars(
            start, start.dateByAddingTimeInterval(36288000), std::nullopt);
        auto fetched = s.store->eventsMatchingPredicate(predicate);
        events = fetched.size();
        benchmark::DoNotOptimize(fetched);
    }
    state.counters["events"] = double(events);
}

void BM_FetchSortAndFind(benchmark::State& state) {
    use(Calendar(state.range(0)));
    auto tab = std::make_shared<MyEventCalendarTableViewController>();
    tab->init();
    size_t events = 0, marked = 0, scanned = 0;
    for (auto _ : state) {
        tab->retrieveAllEvents();
        tab->takeJobSnapshot();
        tab->doActualFindWork1();
        events = tab->jobEvents.size();
        marked = tab->jobMarked.size();
        scanned = tab->progressDone_;
        state.PauseTiming();
        runMainLoopUntilIdle(30); // the progress updates the scan posted
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
    state.counters["marked"] = double(marked);
    state.counters["scanned"] = double(scanned); // where the scan stopped: the cap, or the end
}

// 0: the event store benchmarks' calendar (the cap ends the scan early); 1: 1,000 events at
// one start; 2: 10,000 different events over the year (the scan runs to the end).
BENCHMARK(BM_FetchAlone)->Arg(kYear)->Arg(kOneStart)->Arg(kYearWithoutDuplicates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSortAndFind)->Arg(kYear)->Arg(kOneStart)->Arg(kYearWithoutDuplicates)->Unit(benchmark::kMillisecond);

// The end of a find: the range fetched again and compared with what the find looked through,
// which stays the same (no change meanwhile). Two fetches of an unchanged store list the events
// in one order, so the comparison is one pass and this costs about the fetch alone.
void BM_EndOfFindCheck(benchmark::State& state) {
    use(Calendar(state.range(0)));
    auto tab = std::make_shared<MyEventCalendarTableViewController>();
    tab->init();
    tab->retrieveAllEvents();
    bool same = false;
    for (auto _ : state) {
        std::vector<Ref<EKEvent>> fresh = tab->fetchEventsOfTheRange();
        same = MyEventCalendarTableViewController::sameEventsForTheFind(tab->eventsArray, fresh);
        benchmark::DoNotOptimize(fresh);
    }
    if (!same) state.SkipWithError("the calendar changed under the benchmark");
    state.counters["events"] = double(tab->eventsArray.size());
}
BENCHMARK(BM_EndOfFindCheck)->Arg(kYear)->Arg(kOneStart)->Arg(kYearWithoutDuplicates)->Unit(benchmark::kMillisecond);

void BM_Remove101Marked(benchmark::State& state) {
    Setup& s = use(kForRemoval);
    auto tab = std::make_shared<MyEventCalendarTableViewController>();
    tab->init();
    int commits = 0;
    NSNotificationCenter::defaultCenter().addObserver(&commits, EKEventStoreChangedNotification, s.store.get(),
                                                      [&](const NSNotification&) { ++commits; });
    size_t removed = 0, remaining = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // 101 single events get a copy each, which the scan marks.
        tab->retrieveAllEvents();
        int copies = 0;
        for (const Ref<EKEvent>& e : tab->eventsArray) {
            if (e->hasRecurrenceRules() || copies == 101) continue;
            auto copy = EKEvent::eventWithEventStore(s.store);
            copy->title = e->title;
            copy->calendar = e->calendar;
            copy->startDate = e->startDate;
            copy->endDate = e->endDate;
            s.store->saveEventSpanCommitError(copy, EKSpanThisEvent, false);
            ++copies;
        }
        s.store->commit();
        tab->retrieveAllEvents();
        tab->takeJobSnapshot();
        tab->doActualFindWork1();
        tab->installFindResult();
        runMainLoopUntilIdle(30);
        commits = 0;
        const size_t before = tab->eventsArray.size();
        state.ResumeTiming();

        tab->eventSpanOption = EKSpanThisEvent;
        tab->isRemovingNow = true;
        tab->takeJobSnapshot();
        tab->doActualCleanWork();
        tab->installCleanResult();

        state.PauseTiming();
        removed = before - tab->eventsArray.size();
        remaining = tab->eventsArray.size();
        runMainLoopUntilIdle(30); // the commit's notice and the progress updates
        ++rounds;
        state.ResumeTiming();
    }
    NSNotificationCenter::defaultCenter().removeObserver(&commits);
    state.counters["removed"] = double(removed);
    state.counters["events_left"] = double(remaining);
    state.counters["commits"] = double(commits);
}
BENCHMARK(BM_Remove101Marked)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
