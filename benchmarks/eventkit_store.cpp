// The event store on generated calendars: a year's fetch of 10,000 events of which 500 repeat
// (about 35,000 occurrences) against a plain read of the same rows into events, a week's fetch
// (only the rows that can overlap it are read), the check of a store's first open and each later
// open's check of its schema against the plain read at 10,000 and 50,000 events, the year's fetch from a read-only store, the import of 10,000 events against
// python3-icalendar parsing the same file, the import of series with moved and removed
// occurrences, and a commit of 1,000 changes among 50,000 events.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sqlite3.h>
#include "addressbook/ABStoreFile.h"
#include "eventkit/EKInternal.h"
#include "eventkit/EKStoreFile.h"
#include "eventkit/EventKit.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSTimeZone.h"
#include "python_icalendar.h"

namespace {

using EventKitBenchmarkStore::day;
using EventKitBenchmarkStore::useCalendar;

// Per returned event: the year's fetch with expansion; read_only:1 from a store opened for
// reading only (a read-only device).
void BM_YearFetch(benchmark::State& state) {
    useCalendar(10000);
    Device::current().setReadOnly(state.range(0) != 0);
    auto store = EKEventStore::make();
    auto p = store->predicateForEventsWithStartDateEndDateCalendars(day(0, 0), day(365, 0), std::nullopt);
    size_t n = 0;
    for (auto _ : state) {
        auto events = store->eventsMatchingPredicate(p);
        n = events.size();
        benchmark::DoNotOptimize(events);
    }
    Device::current().setReadOnly(false);
    state.counters["events"] = (double)n;
    state.counters["per_event"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_YearFetch)->ArgName("read_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Per row: the same 10,000 rows read into events, without expansion.
void BM_PlainReadOfTheRows(benchmark::State& state) {
    useCalendar((int)state.range(0));
    auto store = EKEventStore::make();
    auto cals = store->calendarsForEntityType(EKEntityTypeEvent);
    size_t n = 0;
    for (auto _ : state) {
        EKEventStoreExport rows;
        EKExportEvents(*store, cals, &rows, nullptr);
        n = rows.singles.size() + rows.series.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["events"] = (double)n;
    state.counters["per_event"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainReadOfTheRows)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The check a process makes when it first opens a store (SQLite's quick check), on a connection
// of its own, against the plain read of the same store's rows: it reads every page once.
void BM_FirstOpenCheck(benchmark::State& state) {
    useCalendar((int)state.range(0));
    const std::string path = EKEventStoreStorePath();
    long round = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A key of its own each round: the check runs once per store and process.
        auto verdict = ABStoreFile::quickCheckOnce(db, path + "#" + std::to_string(++round));
        if (verdict) state.SkipWithError(verdict->c_str());
        sqlite3_close_v2(db);
    }
    state.counters["events"] = (double)state.range(0);
}
BENCHMARK(BM_FirstOpenCheck)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// An open of a store this process checked already, as each store object makes it: the file
// opened, its version read, and its tables and columns held against those this version reads.
// Against the plain read of the same store's rows; it does not grow with the rows.
void BM_OpenSchemaCheck(benchmark::State& state) {
    useCalendar((int)state.range(0));
    const std::string path = EKEventStoreStorePath();
    {
        EKStoreFile first;
        first.path = path;
        if (!first.open(nullptr)) state.SkipWithError("the store does not open");
    }
    for (auto _ : state) {
        EKStoreFile file;
        file.path = path;
        NSError error;
        if (!file.open(&error)) state.SkipWithError(error.localizedDescription.c_str());
        benchmark::DoNotOptimize(file.db);
    }
    state.counters["events"] = (double)state.range(0);
}
BENCHMARK(BM_OpenSchemaCheck)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);


void BM_WeekFetch(benchmark::State& state) {
    useCalendar(10000);
    auto store = EKEventStore::make();
    auto p = store->predicateForEventsWithStartDateEndDateCalendars(day(180, 0), day(187, 0), std::nullopt);
    size_t n = 0;
    for (auto _ : state) {
        auto events = store->eventsMatchingPredicate(p);
        n = events.size();
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = (double)n;
}
BENCHMARK(BM_WeekFetch)->Unit(benchmark::kMillisecond);

std::string importFile() {
    static std::string path;
    if (!path.empty()) return path;
    useCalendar(10000);
    std::string text;
    EKEventStoreBeginOwnerAccess();
    EKICalendarExportCalendar(EKEventStore::make(), "Calendar", &text);
    EKEventStoreEndOwnerAccess();
    path = Device::current().folder() + "/ten-thousand.ics";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The file into a new calendar (new_calendar:1, made with the items in their commit) and into
// the store's own Calendar (new_calendar:0): the new calendar costs next to nothing.
void BM_Import10000(benchmark::State& state) {
    const bool newCalendar = state.range(0) != 0;
    std::string path = importFile();
    double python = pythonFromIcalSeconds(path);
    double total = 0;
    long runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        auto store = EKEventStore::make();
        state.ResumeTiming();
        auto t = std::chrono::steady_clock::now();
        EKICalendarImportOptions o;
        o.calendarName = newCalendar ? "Imported" : "Calendar";
        EKICalendarImportFile(store, path, o, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ++runs;
    }
    state.counters["python_from_ical_s"] = python;
    state.counters["ratio_to_python"] = python > 0 ? (total / runs) / python : -1;
}
BENCHMARK(BM_Import10000)->ArgName("new_calendar")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file of N weekly series, each with one moved and one removed occurrence; the time per
// series stays flat as N grows (each change is found from its own series).
std::string seriesWithChangesFile(int n) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    char buf[1024];
    for (int i = 0; i < n; ++i) {
        const int month = 1 + (i / 14) % 12, d = 1 + i % 14, h = 8 + i % 10;
        std::snprintf(buf, sizeof buf,
                      "BEGIN:VEVENT\r\nUID:series-%d\r\nDTSTART;TZID=Europe/Berlin:2026%02d%02dT%02d0000\r\n"
                      "DURATION:PT30M\r\nSUMMARY:Series %d\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n"
                      "EXDATE;TZID=Europe/Berlin:2026%02d%02dT%02d0000\r\nEND:VEVENT\r\n"
                      "BEGIN:VEVENT\r\nUID:series-%d\r\nRECURRENCE-ID;TZID=Europe/Berlin:2026%02d%02dT%02d0000\r\n"
                      "DTSTART;TZID=Europe/Berlin:2026%02d%02dT%02d1500\r\nDURATION:PT30M\r\nSUMMARY:Moved %d\r\n"
                      "END:VEVENT\r\n",
                      i, month, d, h, i, month, d + 14, h, i, month, d + 7, h, month, d + 7, h, i);
        text += buf;
    }
    text += "END:VCALENDAR\r\n";
    std::string path = Device::current().folder() + "/series-" + std::to_string(n) + ".ics";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void BM_ImportSeriesWithChanges(benchmark::State& state) {
    const int n = (int)state.range(0);
    Device::useTemporaryFolder();
    const std::string path = seriesWithChangesFile(n);
    for (auto _ : state) {
        state.PauseTiming();
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        auto store = EKEventStore::make();
        state.ResumeTiming();
        EKICalendarImportOptions o;
        o.calendarName = "Imported";
        EKICalendarImportFile(store, path, o, nullptr);
    }
    state.counters["per_series"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportSeriesWithChanges)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Commit1000Of50000(benchmark::State& state) {
    useCalendar(50000);
    auto store = EKEventStore::make();
    auto events = store->eventsMatchingPredicate(
        store->predicateForEventsWithStartDateEndDateCalendars(day(100, 0), day(130, 0), std::nullopt));
    std::vector<Ref<EKEvent>> singles;
    for (auto& e : events)
        if (!e->hasRecurrenceRules() && singles.size() < 1000) singles.push_back(e);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& e : singles) {
            e->title = "Changed " + std::to_string(round);
            store->saveEventSpanCommitError(e, EKSpanThisEvent, false);
        }
        ++round;
        state.ResumeTiming();
        store->commit();
    }
    state.counters["changes"] = (double)singles.size();
}
BENCHMARK(BM_Commit1000Of50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
