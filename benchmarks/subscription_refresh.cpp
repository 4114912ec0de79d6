// A subscription of 10,000 events refreshed from its feed's next version (1% changed, 1%
// removed, 1% new) against the first import of the same file into a new calendar, in the same
// run; and a refresh from the unchanged file, which must write no item row. The refresh reads
// the file as the first import does, reads the calendar's rows once and writes only what
// changed, so it grows with the feed as the import does.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include "eventkit/EKICalendar.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"

namespace {

constexpr int kEvents = 10000;

// The feed: events over 2026 in Berlin time, every tenth a weekly series of ten, a quarter
// with an alarm. `version` 1 changes every hundredth summary, drops every hundredth event (other
// ones) and adds a hundred new ones.
std::string feed(int version) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    char buf[512];
    const auto event = [&](const std::string& uid, int i, const std::string& summary) {
        const int month = 1 + i % 12, d = 1 + i % 28, h = 8 + i % 10;
        std::snprintf(buf, sizeof buf,
                      "BEGIN:VEVENT\r\nUID:%s\r\nDTSTART;TZID=Europe/Berlin:2026%02d%02dT%02d0000\r\nDURATION:PT1H\r\n"
                      "SUMMARY:%s\r\n%s%sEND:VEVENT\r\n",
                      uid.c_str(), month, d, h, summary.c_str(), i % 10 == 0 ? "RRULE:FREQ=WEEKLY;COUNT=10\r\n" : "",
                      i % 4 == 0 ? "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n" : "");
        text += buf;
    };
    for (int i = 0; i < kEvents; ++i) {
        if (version == 1 && i % 100 == 50) continue;
        std::string summary = "Event " + std::to_string(i);
        if (version == 1 && i % 100 == 0) summary += " (moved room)";
        event("ev-" + std::to_string(i) + "@bench", i, summary);
    }
    if (version == 1)
        for (int i = 0; i < kEvents / 100; ++i) event("new-" + std::to_string(i) + "@bench", i * 7, "New " + std::to_string(i));
    text += "END:VCALENDAR\r\n";
    const std::string path = Device::current().folder() + "/feed-" + std::to_string(version) + ".ics";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void newDevice() {
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
}

double seconds(const std::function<void()>& f) {
    const auto t = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool importFeed(const std::string& path, EKICalendarImportResult* result) {
    EKICalendarImportOptions o;
    o.calendarName = "Feed";
    o.subscribed = true;
    return EKICalendarImportFile(EKEventStore::make(), path, o, result);
}

// The commits the store has made: one more for each that wrote anything.
long long commitStamp() {
    sqlite3* db = nullptr;
    long long stamp = -1;
    if (sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'stamp'", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            stamp = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return stamp;
}

void BM_RefreshSubscription(benchmark::State& state) {
    newDevice();
    const std::string base = feed(0), next = feed(1);
    double first = 0, refresh = 0, unchanged = 0;
    long runs = 0;
    EKICalendarImportResult changes, same;
    long long unchangedCommits = 0;
    for (auto _ : state) {
        newDevice();
        EKEventStoreBeginOwnerAccess();
        first += seconds([&] { importFeed(base, nullptr); });
        const long long before = commitStamp();
        unchanged += seconds([&] { importFeed(base, &same); });
        unchangedCommits += commitStamp() - before;
        refresh += seconds([&] { importFeed(next, &changes); });
        EKEventStoreEndOwnerAccess();
        ++runs;
    }
    state.counters["first_import_ms"] = 1000 * first / runs;
    state.counters["refresh_ms"] = 1000 * refresh / runs;
    state.counters["unchanged_refresh_ms"] = 1000 * unchanged / runs;
    state.counters["ratio_to_first_import"] = first > 0 ? refresh / first : -1;
    state.counters["added"] = (double)changes.added;
    state.counters["changed"] = (double)changes.changed;
    state.counters["removed"] = (double)changes.removed;
    // A refresh from the unchanged file: no commit, so no item row written.
    state.counters["unchanged_rows_written"] = (double)(same.added + same.changed + same.removed);
    state.counters["unchanged_commits"] = (double)unchangedCommits;
}
BENCHMARK(BM_RefreshSubscription)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
