// The repeat editor's "Change" on generated calendars of 1,000 and 10,000 events over 2026
// (every 20th repeating weekly): giving one event a weekly rule (the rule built, the next start
// found, one save with commit) should not grow with the calendar and should stay under a fifth
// of a fetch of that year, measured alongside. Changing an occurrence one and ten years into a
// daily series ends the old series there, which walks its occurrences up to that day: at most
// linear in the years.
//
// A year of one weekly series' occurrences walked on the calendar against the same walked by
// libical: the walk's gain per series.
//
// A year's fetch of 1,000 weekly series with 20 extra dates each (RDATE, kept in the series)
// against the same 1,000 series with their extra dates as 20,000 single events (as older
// imports stored them): at most 1.2 times.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/RecurrenceViewController.h"
#include "eventkit/EKInternal.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIActionSheet.h"

namespace {

// 2026-01-01 00:00 in Berlin, then hours.
NSDate hoursInto2026(double hours) { return NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.0 + hours * 3600.0); }

struct Device_ {
    std::string folder;
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<EKEventStore> store;
};

Device_& calendarOf(int events) {
    static std::map<int, Device_> devices;
    Device_& d = devices[events];
    if (d.store) {
        Device::useFolder(d.folder);
        QuillbookAppDelegate::setShared(d.delegate.get());
        return d;
    }
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    d.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(d.delegate.get());
    d.store = EKEventStore::make();
    d.delegate->eventStoreInDelegate = d.store;
    auto calendar = d.store->defaultCalendarForNewEvents();
    for (int i = 0; i < events; ++i) {
        auto e = EKEvent::eventWithEventStore(d.store);
        e->title = "Meeting " + std::to_string(i);
        e->calendar = calendar;
        e->startDate = hoursInto2026((i % 365) * 24 + 8 + i % 9);
        e->endDate = e->startDate.dateByAddingTimeInterval(3600);
        if (i % 20 == 0)
            e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(30))});
        d.store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
    }
    d.store->commit();
    d.folder = Device::current().folder();
    return d;
}

Ref<EKEvent> saved(Device_& d, NSDate start, Ref<EKRecurrenceRule> rule = nullptr) {
    auto e = EKEvent::eventWithEventStore(d.store);
    e->title = "Course";
    e->calendar = d.store->defaultCalendarForNewEvents();
    e->startDate = start;
    e->endDate = start.dateByAddingTimeInterval(5400);
    if (rule) e->setRecurrenceRules({rule});
    d.store->saveEventSpanCommitError(e, EKSpanFutureEvents, true);
    return e;
}

// "Change" on the editor with a weekly Monday and Thursday rule, as the sheet's button does it.
void change(Device_& d, const Ref<EKEvent>& event) {
    auto editor = std::make_shared<RecurrenceViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    editor->theFrequency = 1;
    editor->theInterval = 1;
    editor->dayOfWeekArray[1].checked = true;
    editor->dayOfWeekArray[4].checked = true;
    d.delegate->selectedEvents = {event};
    UIActionSheet sheet;
    editor->actionSheetClickedButtonAtIndex(sheet, 0);
}

void settle() { runMainLoopUntil([] { return false; }, 0); }

// One event of the calendar given the rule; the event is made, unmeasured, for each round.
void BM_ChangeOneEvent(benchmark::State& state) {
    Device_& d = calendarOf(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<EKEvent> e = saved(d, hoursInto2026((round++ % 300) * 24 + 14.5));
        settle();
        state.ResumeTiming();
        change(d, e);
        state.PauseTiming();
        // The calendar stays as generated for the next round and for the fetch.
        if (auto back = d.store->eventWithIdentifier(*e->eventIdentifier()))
            d.store->removeEventSpanCommitError(back, EKSpanFutureEvents, true);
        settle();
        state.ResumeTiming();
    }
    state.counters["calendar"] = double(state.range(0));
}
BENCHMARK(BM_ChangeOneEvent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The year's fetch of the same calendars, for comparison; at 10,000 events its growth from
// 1,000, which stays within 1.2 times linear (12). The growth compares medians of the fetch's
// rounds: this repetition's at 10,000 against all rounds at 1,000 so far. (The best rounds would
// set the best of ~750 short rounds against the best of ~75 long ones, the first the more
// extreme for being drawn from more.)
std::map<int, std::vector<double>> yearFetchRounds;
double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto middle = v.begin() + long(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    if (v.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(v.begin(), middle)) / 2;
}
void BM_YearFetch(benchmark::State& state) {
    const int events = int(state.range(0));
    Device_& d = calendarOf(events);
    auto p = d.store->predicateForEventsWithStartDateEndDateCalendars(hoursInto2026(0), hoursInto2026(365 * 24),
                                                                       std::nullopt);
    std::vector<double> rounds;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        auto found = d.store->eventsMatchingPredicate(p);
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        benchmark::DoNotOptimize(found);
    }
    std::vector<double>& all = yearFetchRounds[events];
    all.insert(all.end(), rounds.begin(), rounds.end());
    state.counters["calendar"] = double(events);
    state.counters["median_ms"] = medianOf(rounds) * 1e3;
    if (events == 10000 && !yearFetchRounds[1000].empty())
        state.counters["growth_from_1000"] = medianOf(rounds) / medianOf(yearFetchRounds[1000]);
}
BENCHMARK(BM_YearFetch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A year of one series' occurrences, as a fetch expands it: a weekly rule on two days in
// Berlin, walked on the calendar (`walked`), against the same occurrences of a rule that also
// names the start's hour, which libical walks.
std::map<bool, double> seriesYearSeconds;
void BM_SeriesYearExpansion(benchmark::State& state) {
    const bool walked = state.range(0) != 0;
    EKRow row;
    row.id = 1;
    row.tz = "Europe/Berlin";
    row.start = hoursInto2026(-24 * 200 + 9).timeIntervalSinceReferenceDate();
    row.end = row.start + 3600;
    row.rules = walked ? "FREQ=WEEKLY;BYDAY=MO,TH" : "FREQ=WEEKLY;BYDAY=MO,TH;BYHOUR=9";
    const double from = hoursInto2026(0).timeIntervalSinceReferenceDate(), to = from + 365 * 86400.0;
    size_t n = 0;
    double best = 1e9;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        n = 0;
        EKExpandSeries(row, from, to, [&](double) { return ++n, true; });
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    seriesYearSeconds[walked] = best;
    state.counters["occurrences"] = double(n);
    if (walked && seriesYearSeconds.count(false)) state.counters["ratio_to_libical"] = best / seriesYearSeconds[false];
}
BENCHMARK(BM_SeriesYearExpansion)->ArgName("walked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 1,000 weekly series of twenty over 2026, each with 20 extra dates two hours after a start of
// its own every 17 days: in the series (`inSeries`), else each a single event beside it.
Ref<EKEventStore> extraDatesCalendar(bool inSeries) {
    static std::map<bool, std::string> folders;
    if (auto it = folders.find(inSeries); it != folders.end()) {
        Device::useFolder(it->second);
        return EKEventStore::make();
    }
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    auto store = EKEventStore::make();
    auto calendar = store->defaultCalendarForNewEvents();
    for (int i = 0; i < 1000; ++i) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = "Course " + std::to_string(i);
        e->calendar = calendar;
        e->startDate = hoursInto2026((i % 300) * 24 + 8 + i % 9);
        e->endDate = e->startDate.dateByAddingTimeInterval(3600);
        e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(20))});
        store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
        std::vector<std::pair<NSDate, NSDate>> extra;
        for (int k = 0; k < 20; ++k) {
            const NSDate start = e->startDate.dateByAddingTimeInterval(((k * 17 + 3) * 24 + 2) * 3600.0);
            extra.emplace_back(start, start.dateByAddingTimeInterval(3600));
        }
        if (inSeries) {
            EKAddExtraDates(*store, *e, extra);
            continue;
        }
        for (auto& [from, to] : extra) {
            auto one = EKEvent::eventWithEventStore(store);
            one->title = e->title;
            one->calendar = calendar;
            one->startDate = from;
            one->endDate = to;
            store->saveEventSpanCommitError(one, EKSpanThisEvent, false);
        }
    }
    store->commit();
    folders[inSeries] = Device::current().folder();
    return store;
}

std::map<bool, double> extraDatesFetchSeconds;

void BM_YearFetchExtraDates(benchmark::State& state) {
    const bool inSeries = state.range(0) != 0;
    auto store = extraDatesCalendar(inSeries);
    auto p = store->predicateForEventsWithStartDateEndDateCalendars(hoursInto2026(0), hoursInto2026(365 * 24), std::nullopt);
    size_t n = 0;
    double best = 1e9;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        auto events = store->eventsMatchingPredicate(p);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        n = events.size();
        benchmark::DoNotOptimize(events);
    }
    extraDatesFetchSeconds[inSeries] = best;
    state.counters["events"] = double(n);
    if (inSeries && extraDatesFetchSeconds.count(false))
        state.counters["ratio_to_single_events"] = best / extraDatesFetchSeconds[false];
}
BENCHMARK(BM_YearFetchExtraDates)->ArgName("in_series")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An occurrence `years` into a daily series given the rule (span: future events).
void BM_ChangeIntoDailySeries(benchmark::State& state) {
    Device_& d = calendarOf(1000);
    const int years = int(state.range(0));
    const NSDate seriesStart = hoursInto2026(-24.0 * 365 * years + 18);
    for (auto _ : state) {
        state.PauseTiming();
        Ref<EKEvent> series = saved(d, seriesStart,
                                    EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                                        EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(-1)));
        Ref<EKEvent> occurrence;
        auto p = d.store->predicateForEventsWithStartDateEndDateCalendars(hoursInto2026(14), hoursInto2026(20), std::nullopt);
        for (const Ref<EKEvent>& e : d.store->eventsMatchingPredicate(p))
            if (e->eventIdentifier() == series->eventIdentifier()) occurrence = e;
        settle();
        state.ResumeTiming();
        if (occurrence) change(d, occurrence);
        state.PauseTiming();
        // The two halves of the series go again, unmeasured.
        for (const Ref<EKEvent>& e : {d.store->eventWithIdentifier(*series->eventIdentifier())})
            if (e) d.store->removeEventSpanCommitError(e, EKSpanFutureEvents, true);
        for (const Ref<EKEvent>& e : d.store->eventsMatchingPredicate(
                 d.store->predicateForEventsWithStartDateEndDateCalendars(hoursInto2026(0), hoursInto2026(24 * 7), std::nullopt)))
            if (e->title == "Course" && e->hasRecurrenceRules())
                d.store->removeEventSpanCommitError(e, EKSpanFutureEvents, true);
        state.ResumeTiming();
    }
    state.counters["years"] = double(years);
}
BENCHMARK(BM_ChangeIntoDailySeries)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
