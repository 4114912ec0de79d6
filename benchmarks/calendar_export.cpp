// The iCalendar writer and the lines it keeps, measured in the same run as their yardsticks:
// - BM_ExportICS: the export of a calendar of 50,000 events in Berlin time (a tenth repeating,
//   a quarter with an alarm) against python3-icalendar's to_ical of the same calendar, timed in
//   Python: at most 0.2 times; linear, so 50,000 cost at most 5.3 times 10,000. kept:1 gives each event three lines the store has no field for
//   (ATTENDEE, CATEGORIES, an X- line); the export then stays at most 1.3 times kept:0. kept:2
//   gives each its dates of record (CREATED, LAST-MODIFIED) and three alarms (an e-mail, a
//   sound, one before the end): at most 1.1 times kept:0. kept:3 gives each only the two dates
//   of record, the part of kept:2 that the dates cost.
// - BM_ExportICSExtraDates: the export of 10,000 and 50,000 such events whose series have four
//   extra dates each (RDATE, one of them a period): linear, so 50,000 cost at most 5.3 times
//   10,000.
// - BM_ImportKeptLines: the import of those 50,000 events, with and without the three lines:
//   at most 1.3 times; with the dates and alarms of kept:2 at most 1.2 times.
// - BM_YearFetchKeptLines: a year's fetch over 10,000 such events, with 500 bytes of kept
//   lines each and without: the fetch reads none of them, and keeps the bound of a year's fetch,
//   per returned event at most twice a plain read of the rows (of the calendar without kept
//   lines) into events.
// Each export figure is the best of a repetition's exports; with repetitions, a ratio to another
// case divides by the median of that case's figures, which is what Google Benchmark reports.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "eventkit/EKInternal.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSTimeZone.h"
#include "python_icalendar.h"

namespace {

// `count` events over 2026 in Berlin time; every tenth repeats weekly twelve times (with four
// extra dates when `extraDates`), every fourth has an alarm; each with `kept` as lines of its own.
std::string calendarText(int count, const std::string& kept, bool extraDates = false) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    out.reserve(size_t(count) * (400 + kept.size()));
    char buf[512];
    for (int i = 0; i < count; ++i) {
        const int month = 1 + (i / 28) % 12, day = 1 + i % 28, hour = 8 + i % 10;
        std::snprintf(buf, sizeof buf,
                      "BEGIN:VEVENT\r\nUID:ev-%08d@bench\r\nDTSTAMP:20260301T101500Z\r\n"
                      "DTSTART;TZID=Europe/Berlin:2026%02d%02dT%02d0000\r\nDTEND;TZID=Europe/Berlin:2026%02d%02dT%02d3000\r\n"
                      "SUMMARY:Project meeting %d\r\nLOCATION:Room %d\r\n",
                      i, month, day, hour, month, day, hour, i % 3000, 100 + i % 50);
        out += buf;
        if (i % 10 == 3) out += "RRULE:FREQ=WEEKLY;COUNT=12\r\n";
        if (i % 10 == 3 && extraDates) {
            // Days 2, 3 and 4 after the start at 07:00, and day 5 from 07:00 to 09:15.
            const int base = 1 + i % 24;
            std::snprintf(buf, sizeof buf,
                          "RDATE;TZID=Europe/Berlin:2026%02d%02dT070000,2026%02d%02dT070000,2026%02d%02dT070000\r\n"
                          "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:2026%02d%02dT070000/2026%02d%02dT091500\r\n",
                          month, base + 1, month, base + 2, month, base + 3, month, base + 4, month, base + 4);
            out += buf;
        }
        out += kept;
        if (i % 4 == 1) out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
        out += "END:VEVENT\r\n";
    }
    return out + "END:VCALENDAR\r\n";
}

const std::string kThreeLines = "ATTENDEE;CN=\"Doe, John\";PARTSTAT=ACCEPTED:mailto:john@example.org\r\n"
                                "CATEGORIES:Work,Planning\r\nX-MOZILLA-GENERATION:3\r\n";

const std::string kDates = "CREATED:20250110T081500Z\r\nLAST-MODIFIED:20260215T120000Z\r\n";
const std::string kDatesAndAlarms =
    kDates +
    "BEGIN:VALARM\r\nACTION:EMAIL\r\nATTENDEE:mailto:john@example.org\r\nSUMMARY:Project meeting\r\n"
    "DESCRIPTION:The project meeting starts in an hour\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nATTACH;FMTTYPE=audio/basic:https://example.org/sounds/bell.aud\r\n"
    "TRIGGER:-PT30M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Ends soon\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n";

// The lines of each event of a benchmark's case: none, three kept ones, dates and alarms.
const std::string& caseLines(int64_t kept) {
    static const std::string none;
    return kept == 3 ? kDates : kept == 2 ? kDatesAndAlarms : kept == 1 ? kThreeLines : none;
}

std::string fiveHundredBytes() {
    std::string lines;
    for (int k = 0; lines.size() < 500; ++k) lines += "X-NOTE-" + std::to_string(k) + ":" + std::string(60, 'n') + "\r\n";
    return lines;
}

void useNewDevice() {
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
}

double importText(const std::string& text) {
    auto store = EKEventStore::make();
    EKICalendarImportOptions o;
    o.calendarName = "Work";
    auto t = std::chrono::steady_clock::now();
    EKICalendarImportText(store, text, "bench.ics", o, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The device holding the calendar of `count` events with those kept lines, made once.
void useCalendar(int count, const std::string& kept) {
    static std::map<std::pair<int, std::string>, std::string> folders;
    auto it = folders.find({count, kept});
    if (it != folders.end()) {
        Device::useFolder(it->second);
        return;
    }
    useNewDevice();
    importText(calendarText(count, kept));
    folders[{count, kept}] = Device::current().folder();
}

// The median of the figures of a case's repetitions so far, as Google Benchmark reports it: a
// ratio to another case divides by this, not by that case's last repetition alone.
double median(std::vector<double> figures) {
    if (figures.empty()) return 0;
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

// By kept and events: the best export of each repetition.
std::map<std::pair<int64_t, int64_t>, std::vector<double>> exportSeconds;

// The best of the state's exports of the calendar "Work" of the device in use, into `text`.
double bestExport(benchmark::State& state, std::string* text) {
    auto store = EKEventStore::make();
    double best = 1e9;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        EKICalendarExportCalendar(store, "Work", text);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

void BM_ExportICS(benchmark::State& state) {
    const int64_t kept = state.range(0), events = state.range(1);
    useCalendar(int(events), caseLines(kept));
    std::string text;
    const double best = bestExport(state, &text);
    exportSeconds[{kept, events}].push_back(best);
    const std::string path = Device::current().folder() + "/export.ics";
    std::ofstream(path, std::ios::binary) << text;
    const double python = pythonToIcalSeconds(path);
    state.counters["export_s"] = best;
    state.counters["python_to_ical_s"] = python;
    state.counters["ratio_to_python"] = python > 0 ? best / python : -1;
    if (kept && exportSeconds.count({0, events}))
        state.counters["ratio_to_without_kept"] = best / median(exportSeconds[{0, events}]);
    if (!kept && events == 50000 && exportSeconds.count({0, 10000}))
        state.counters["growth_from_10000"] = best / median(exportSeconds[{0, 10000}]);
    state.counters["bytes"] = (double)text.size();
}
BENCHMARK(BM_ExportICS)
    ->ArgNames({"kept", "events"})
    ->Args({0, 10000})
    ->Args({0, 50000})
    ->Args({1, 50000})
    ->Args({2, 50000})
    ->Args({3, 50000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

std::map<int, std::vector<double>> extraDatesExportSeconds; // by count of events: the best export of each repetition

void BM_ExportICSExtraDates(benchmark::State& state) {
    const int count = int(state.range(0));
    static std::map<int, std::string> folders;
    if (auto it = folders.find(count); it != folders.end()) {
        Device::useFolder(it->second);
    } else {
        useNewDevice();
        importText(calendarText(count, "", true));
        folders[count] = Device::current().folder();
    }
    std::string text;
    const double best = bestExport(state, &text);
    extraDatesExportSeconds[count].push_back(best);
    state.counters["export_s"] = best;
    if (count == 50000 && extraDatesExportSeconds.count(10000))
        state.counters["growth_from_10000"] = best / median(extraDatesExportSeconds[10000]);
}
BENCHMARK(BM_ExportICSExtraDates)->ArgName("events")->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

std::map<int64_t, double> importSecondsByKept;

void BM_ImportKeptLines(benchmark::State& state) {
    const int64_t kept = state.range(0);
    const std::string text = calendarText(50000, caseLines(kept));
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        useNewDevice();
        state.ResumeTiming();
        best = std::min(best, importText(text));
    }
    importSecondsByKept[kept] = best;
    state.counters["import_s"] = best;
    if (kept && importSecondsByKept.count(0)) state.counters["ratio_to_without_kept"] = best / importSecondsByKept[0];
}
BENCHMARK(BM_ImportKeptLines)->ArgName("kept")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

std::map<int, double> fetchSeconds;

// Seconds per row of reading the rows of the calendar without kept lines into events (the
// best of three).
double plainReadPerRow() {
    static double perRow = 0;
    if (perRow > 0) return perRow;
    useCalendar(10000, "");
    auto store = EKEventStore::make();
    auto cals = store->calendarsForEntityType(EKEntityTypeEvent);
    double best = 1e9;
    size_t rows = 0;
    for (int k = 0; k < 3; ++k) {
        auto t = std::chrono::steady_clock::now();
        EKEventStoreExport read;
        EKExportEvents(*store, cals, &read, nullptr);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        rows = read.singles.size() + read.series.size();
    }
    perRow = rows ? best / (double)rows : 0;
    return perRow;
}

void BM_YearFetchKeptLines(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const double plain = plainReadPerRow();
    useCalendar(10000, kept ? fiveHundredBytes() : "");
    auto store = EKEventStore::make();
    // 2026-01-01 to 2027-01-01 in Berlin.
    auto p = store->predicateForEventsWithStartDateEndDateCalendars(NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.0),
                                                                    NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.0 + 365 * 86400.0),
                                                                    std::nullopt);
    double best = 1e9;
    size_t n = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        auto events = store->eventsMatchingPredicate(p);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        n = events.size();
        benchmark::DoNotOptimize(events);
    }
    fetchSeconds[kept] = best;
    state.counters["events"] = (double)n;
    state.counters["per_event_to_plain_read"] = n && plain > 0 ? best / (double)n / plain : -1;
    if (kept && fetchSeconds.count(0)) state.counters["ratio_to_without_kept"] = best / fetchSeconds[0];
}
BENCHMARK(BM_YearFetchKeptLines)->ArgName("kept_500_bytes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
