// The duplicate-events finder and remover.
//
// The find as the tab makes it (the load's fetch, Find's second read of the range, which takes
// the list as it stands when nothing changed, the sort, the scan and the end's check) over the
// tab's 420 days from 2026-01-01: on the event store benchmarks' calendar (10,000 events over
// 2026, 500 of them repeating), on 10,000 different events over the year, on 1,000 different
// events at one start, where every event meets every other at its start, and on calendars of
// 10,000 and 50,000 events over five years (2024 to 2028; a fifth repeat, daily, weekly,
// monthly or yearly, with a count, an end date or none; in Berlin, New York and Tokyo time,
// all-day ones floating; some copies to mark). On the five-year calendars it is measured
// against BM_PlainReadOfTheRows, SQLite alone handing over the rows the fetch selects (its
// two range queries and each series' detached occurrences, every column read): within 1.5
// times it ("x_plain_read"), and growing at most 6 times from 10,000 to 50,000 events
// ("growth_from_10000"). The scan prepares each title and location once and compares an event
// only with the events of its start that share its title or have none.
//
// The end of a find fetches the range again and compares it with what the find looked
// through, at about the cost of the fetch (BM_EndOfFindCheck), when the list is not known to
// be the store's as it stands.
//
// BM_TabWithFindPeak runs the program on the 50,000-event device, opens Delete Events and
// finds, in a process of its own: its peak resident memory should stay within 4 times the
// size of Calendar.sqlite ("x_store").
//
// The removal of 101 marked events (the scan's cap) among the 10,000: each is read again and
// removed without committing, then one commit; the removed ones leave the fetched list in one
// pass. "commits" counts the store's change notices of the removal.
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sqlite3.h>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkit/EventKit.h"
#include "child_process.h"
#include "eventkit/EKInternal.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"

namespace {

using EventKitBenchmarkStore::day;

enum Calendar {
    kYear = 0,
    kOneStart = 1,
    kYearWithoutDuplicates = 2,
    kForRemoval = 3,
    kFiveYears10000 = 4,
    kFiveYears50000 = 5
};

int fiveYearEvents(Calendar which) { return which == kFiveYears50000 ? 50000 : 10000; }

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

// Five years from 2024-01-01 in three zones. Every fifth event repeats: daily every other day
// 60 times, weekly on Monday and Thursday for a year, monthly or yearly without end. Every
// 20th single event is all-day (floating); about 50 singles get a copy at their start.
void makeFiveYears(int count) {
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    auto store = EKEventStore::make();
    auto calendar = store->defaultCalendarForNewEvents();
    const Ref<NSTimeZone> zones[] = {NSTimeZone::timeZoneWithName("Europe/Berlin"),
                                     NSTimeZone::timeZoneWithName("America/New_York"),
                                     NSTimeZone::timeZoneWithName("Asia/Tokyo")};
    NSDate firstDay[3];
    for (int z = 0; z < 3; ++z) {
        NSDateComponents c;
        c.year = 2024, c.month = 1, c.day = 1, c.hour = 0, c.minute = 0, c.second = 0;
        c.timeZone = zones[z];
        firstDay[z] = *c.date();
    }
    const int copyEvery = std::max(1, count / 50);
    Ref<EKEvent> last;
    for (int i = 0; i < count; ++i) {
        const bool repeats = i % 5 == 0;
        const bool copy = !repeats && last && !last->hasRecurrenceRules() && i % copyEvery == 2;
        auto e = copy ? last->copy() : EKEvent::eventWithEventStore(store);
        e->calendar = calendar;
        if (!copy) {
            const int zone = i % 3;
            const int dayOfRun = (i * 7) % 1826;
            e->title = "Event " + std::to_string(i % 5000);
            e->location = "Room " + std::to_string(i % 40);
            e->timeZone = zones[zone];
            const NSDate dayStart = firstDay[zone].dateByAddingTimeInterval(dayOfRun * 86400.0);
            if (!repeats && i % 20 == 7) {
                e->allDay = true;
                e->timeZone = nullptr;
                e->startDate = dayStart;
                e->endDate = dayStart.dateByAddingTimeInterval(86400);
            } else {
                // Events of one title are 5,000 apart: another hour each time, so that they
                // meet only where their days and zones make it so.
                e->startDate = dayStart.dateByAddingTimeInterval((8 + (i + i / 5000) % 10) * 3600.0);
                e->endDate = e->startDate.dateByAddingTimeInterval(1800.0 * (1 + i % 4));
            }
        }
        if (repeats) {
            switch ((i / 5) % 4) {
            case 0:
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyDaily, 2, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(60))});
                break;
            case 1:
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                    EKRecurrenceFrequencyWeekly, 1,
                    {EKRecurrenceDayOfWeek::dayOfWeek(EKMonday), EKRecurrenceDayOfWeek::dayOfWeek(EKThursday)}, {}, {}, {},
                    {}, {}, EKRecurrenceEnd::recurrenceEndWithEndDate(e->startDate.dateByAddingTimeInterval(365 * 86400.0)))});
                break;
            case 2:
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyMonthly, 1, std::nullopt)});
                break;
            default:
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyYearly, 1, std::nullopt)});
                break;
            }
        }
        store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
        last = e;
    }
    store->commit();
}

Setup& use(Calendar which) {
    static Setup setups[6];
    static std::string folders[6];
    Setup& s = setups[which];
    if (which == kOneStart || which == kYearWithoutDuplicates) {
        if (folders[which].empty()) makeCalendar(which == kOneStart), folders[which] = Device::current().folder();
        else Device::useFolder(folders[which]);
    } else if (which == kFiveYears10000 || which == kFiveYears50000) {
        if (folders[which].empty()) makeFiveYears(fiveYearEvents(which)), folders[which] = Device::current().folder();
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

// SQLite alone: the rows the fetch of the tab's range selects, each column read.
size_t plainReadOfTheRows(const std::string& path, NSDate start, NSDate end) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    const double from = start.timeIntervalSinceReferenceDate() - kEKFloatingSlack;
    const double to = end.timeIntervalSinceReferenceDate() + kEKFloatingSlack;
    double longest = 0;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'longest_single'", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) longest = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    const char* columns =
        "SELECT id, kind, identifier, uid, calendar_id, series_id, title, location, notes, url, start, end, all_day, "
        "tz, occurrence, rules, exdates, series_end, availability, status, created, modified, stamp, due, "
        "start_components, completed, completion, priority, alarms, rdates FROM items WHERE ";
    size_t rows = 0;
    std::vector<long long> series;
    const auto step = [&](sqlite3_stmt* q, bool isSeries) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(q); ++c) benchmark::DoNotOptimize(sqlite3_column_blob(q, c));
            if (isSeries) series.push_back(sqlite3_column_int64(q, 0));
            ++rows;
        }
    };
    sqlite3_prepare_v2(db, (std::string(columns) + "kind = 0 AND repeating = 0 AND start >= ?1 AND start < ?2").c_str(),
                       -1, &s, nullptr);
    sqlite3_bind_double(s, 1, from - longest);
    sqlite3_bind_double(s, 2, to);
    step(s, false);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, (std::string(columns) + "kind = 0 AND repeating = 1 AND series_end > ?1 AND start < ?2").c_str(),
                       -1, &s, nullptr);
    sqlite3_bind_double(s, 1, from);
    sqlite3_bind_double(s, 2, to);
    step(s, true);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, (std::string(columns) + "series_id = ?1").c_str(), -1, &s, nullptr);
    for (long long id : series) {
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, id);
        step(s, false);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double bestPlainRead(Calendar which, size_t* rows) {
    use(which);
    const NSDate start = day(0, 0);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        *rows = plainReadOfTheRows(EKEventStoreStorePath(), start, start.dateByAddingTimeInterval(36288000));
        best = std::min(best, secondsSince(t0));
    }
    return best;
}

void BM_PlainReadOfTheRows(benchmark::State& state) {
    const Calendar which = Calendar(state.range(0));
    use(which);
    const NSDate start = day(0, 0);
    size_t rows = 0;
    for (auto _ : state) rows = plainReadOfTheRows(EKEventStoreStorePath(), start, start.dateByAddingTimeInterval(36288000));
    state.counters["rows"] = double(rows);
}

// What the tab does: the load's fetch, Find's read of the range, the scan and the end's check.
void BM_FetchSortAndFind(benchmark::State& state) {
    const Calendar which = Calendar(state.range(0));
    const bool fiveYears = which == kFiveYears10000 || which == kFiveYears50000;
    size_t plainRows = 0;
    const double plain = fiveYears ? bestPlainRead(which, &plainRows) : 0;
    use(which);
    size_t events = 0, marked = 0, scanned = 0;
    int fetches = 0;
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto tab = std::make_shared<MyEventCalendarTableViewController>();
        tab->init();
        tab->retrieveAllEvents();
        fetches = 1 + tab->retrieveAllEventsForFind();
        tab->takeJobSnapshot();
        tab->doActualFindWork1();
        tab->installFindResult();
        if (!tab->eventsArrayIsCurrent()) {
            ++fetches;
            benchmark::DoNotOptimize(
                MyEventCalendarTableViewController::sameEventsForTheFind(tab->eventsArray, tab->fetchEventsOfTheRange()));
        }
        events = tab->eventsArray.size();
        marked = tab->duplicatedEventArray.size();
        scanned = tab->progressDone_;
        tab.reset();
        best = std::min(best, secondsSince(t0));
        state.PauseTiming();
        runMainLoopUntilIdle(30); // the progress updates the scan posted
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
    state.counters["marked"] = double(marked);
    state.counters["scanned"] = double(scanned); // where the scan stopped: the cap, or the end
    state.counters["fetches"] = double(fetches);
    if (!fiveYears) return;
    static std::map<int, double> bestBySize;
    bestBySize[fiveYearEvents(which)] = best;
    state.counters["plain_read_ms"] = plain * 1000;
    state.counters["x_plain_read"] = best / plain;
    if (which == kFiveYears50000 && bestBySize.count(10000))
        state.counters["growth_from_10000"] = best / bestBySize[10000];
}

// 0: the event store benchmarks' calendar (the cap ends the scan early); 1: 1,000 events at
// one start; 2: 10,000 different events over the year (the scan runs to the end); 4 and 5: the
// five-year calendars of 10,000 and 50,000 events.
void everyCalendar(benchmark::internal::Benchmark* b) {
    for (Calendar c : {kYear, kOneStart, kYearWithoutDuplicates, kFiveYears10000, kFiveYears50000}) b->Arg(c);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FetchAlone)->Apply(everyCalendar);
BENCHMARK(BM_PlainReadOfTheRows)->Arg(kFiveYears10000)->Arg(kFiveYears50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSortAndFind)->Apply(everyCalendar);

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
BENCHMARK(BM_EndOfFindCheck)
    ->Arg(kYear)
    ->Arg(kOneStart)
    ->Arg(kYearWithoutDuplicates)
    ->Arg(kFiveYears50000)
    ->Unit(benchmark::kMillisecond);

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

// The program on the 50,000-event device, its clock at 1 March 2026 (the tab's range: January
// 2026 to March 2027): Delete Events, Find, "Find Duplicate Events", then quit, in a process of
// its own; a first run settles the device's files.
void BM_TabWithFindPeak(benchmark::State& state) {
    use(kFiveYears50000);
    const std::string folder = Device::current().folder();
    const std::vector<std::string> args = {ChildProcess::programPath(), "run", "--device", folder, "--now", "2026-03-01"};
    static bool settled = false;
    if (!settled) {
        ChildProcess::runProcess(args, "alert \"Don't show me again\"\nquit\n");
        settled = true;
    }
    double peak = 0;
    for (auto _ : state) {
        const ChildProcess::Outcome o = ChildProcess::runProcess(
            args, "tab \"Delete Events\"\nwait\ntap \"Find\"\nalert \"Find Duplicate Events\"\nwait\nquit\n");
        if (o.status != 0) state.SkipWithError("the program failed");
        state.SetIterationTime(o.seconds);
        peak = std::max(peak, o.peakMiB);
    }
    std::error_code ec;
    double store = 0;
    for (const char* name : {"/Platform/Calendar.sqlite", "/Platform/Calendar.sqlite-wal"}) {
        const auto size = std::filesystem::file_size(folder + name, ec);
        if (!ec) store += double(size);
    }
    store /= 1024.0 * 1024.0;
    state.counters["peak_mib"] = peak;
    state.counters["store_mib"] = store;
    state.counters["x_store"] = store > 0 ? peak / store : 0;
}
BENCHMARK(BM_TabWithFindPeak)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
