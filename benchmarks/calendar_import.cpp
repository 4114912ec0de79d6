// The whole `quillbook import` of a calendar file, as a person runs it (start-up, a new device,
// reading, the store's one commit, exit), beside what the same work costs elsewhere, measured
// in the same run:
// - BM_ImportEvents: 1,000 / 10,000 / 50,000 events in the style desktop programs write (three
//   zones with their VTIMEZONEs, some times in UTC, some all-day events, folded descriptions, a
//   fifth repeating daily, weekly, monthly or yearly by COUNT, UNTIL or without end, half of
//   those with one to three EXDATEs, three in ten with alarms) against the sqlite3 shell inserting the rows the import stored
//   (items table and its indexes, one transaction) and against python3-icalendar's from_ical
//   of the file. Bounds: at most 2 times the shell at 1,000 and 1.5 times from 10,000; at most
//   half of from_ical at each size.
// - BM_ImportEmptyCalendar: a calendar file without items against `quillbook --help` (the
//   cost of starting the program): at most 1.25 times.
// - BM_ImportIntoFullCalendar: 10,000 events into a calendar already holding 50,000 against the
//   same into an empty one (a device whose calendar the import makes, as a file without items
//   makes none): at most 1.2 times (each file UID is looked up among the stored).
// - BM_ImportEventsByDisplayName: 10,000 events whose TZID is a name Windows shows, without
//   VTIMEZONE, against the same with the database's name: at most 1.05 times.
// Each figure is the best of its runs, so that other work on the machine distorts it least.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include "python_icalendar.h"

namespace {

namespace fs = std::filesystem;

const std::string& binary() {
    static const std::string path = std::string(QB_BINARY_DIR) + "/quillbook";
    return path;
}

// A folder of this run, removed at exit.
const std::string& folder() {
    static std::string path;
    if (path.empty()) {
        // On a memory file system where there is one, for both sides: the disk's flushes,
        // which other work on a shared machine slows tenfold, would decide the figures.
        char name[] = "/dev/shm/quillbook-import-bench-XXXXXX";
        char fallback[] = "/tmp/quillbook-import-bench-XXXXXX";
        const char* made = mkdtemp(name);
        if (!made) made = mkdtemp(fallback);
        if (!made) std::abort();
        path = made;
        std::atexit([] { fs::remove_all(path); });
    }
    return path;
}

std::string newPath(const std::string& stem) {
    static int n = 0;
    return folder() + "/" + stem + std::to_string(++n);
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Seconds of the best of `runs` calls of `once` (each false stops it; -1 then).
double bestOf(int runs, const std::function<bool()>& prepare, const std::function<bool()>& once) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        if (!prepare()) return -1;
        auto t = std::chrono::steady_clock::now();
        if (!once()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

void fold(std::string& out, const std::string& line) {
    // Lines longer than 75 octets go on in continuation lines starting with a space.
    size_t at = 0;
    while (line.size() - at > 75) {
        out.append(line, at, at ? 74 : 75).append("\r\n ");
        at += at ? 74 : 75;
    }
    out.append(line, at, std::string::npos).append("\r\n");
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int daysOfCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1, doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
void civilOfDays(int z, int* y, int* m, int* d) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp + (mp < 10 ? 3 : -9);
    *y = yoe + era * 400 + (*m <= 2);
}

const char* const kZoneBlocks =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nX-LIC-LOCATION:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
    "DTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
    "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nX-LIC-LOCATION:Asia/Tokyo\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nTZNAME:JST\r\n"
    "DTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// `count` events from 2025 to 2027, written as a desktop calendar exports them: zoned times in
// Berlin, New York and Tokyo (each with its VTIMEZONE), every twentieth in UTC and every
// twentieth all day; folded descriptions; three in ten with an alarm. Every fifth repeats,
// daily, weekly, monthly or yearly in turn, ended by a count, by an UNTIL or not at all, and
// every other series takes one to three of its occurrences away by EXDATE.
// `tzid`: the TZID of every zoned time, written without a VTIMEZONE (a database name, or a name
// Windows shows, quoted as it must be); "" for the three zones above.
std::string calendarText(int count, const std::string& uidPrefix, const std::string& tzid = "") {
    static const char* const kZones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo"};
    static const char* const kDays[] = {"TH", "FR", "SA", "SU", "MO", "TU", "WE"}; // of 1970-01-01 on
    std::string out;
    out.reserve(size_t(count) * 760 + 4000);
    out += "BEGIN:VCALENDAR\r\nPRODID:-//Example Corp.//Desktop Calendar 4.2//EN\r\nVERSION:2.0\r\n"
           "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-CALNAME:Work\r\nX-WR-TIMEZONE:Europe/Berlin\r\n";
    if (tzid.empty()) out += kZoneBlocks;
    char buf[512];
    for (int i = 0; i < count; ++i) {
        const int dayOfRun = (i * 7) % 1000; // about three years of days
        const int year = 2025 + dayOfRun / 336, month = 1 + (dayOfRun / 28) % 12, day = 1 + dayOfRun % 28;
        const int hour = 8 + i % 10, minutes = 30 * (1 + i % 4);
        const bool allDay = i % 20 == 7, utc = i % 20 == 11;
        const std::string zone = tzid.empty() ? kZones[i % 3] : tzid;
        // How a time of the event is written: `days` after its start day, at its start time.
        auto timeText = [&](const char* name, int days, int atHour, int atMinutes) {
            int y, m, d;
            civilOfDays(daysOfCivil(year, month, day) + days, &y, &m, &d);
            if (allDay) std::snprintf(buf, sizeof buf, "%s;VALUE=DATE:%04d%02d%02d", name, y, m, d);
            else if (utc) std::snprintf(buf, sizeof buf, "%s:%04d%02d%02dT%02d%02d00Z", name, y, m, d, atHour, atMinutes);
            else std::snprintf(buf, sizeof buf, "%s;TZID=%s:%04d%02d%02dT%02d%02d00", name, zone.c_str(), y, m, d, atHour, atMinutes);
            return std::string(buf) + "\r\n";
        };
        out += "BEGIN:VEVENT\r\n";
        out += timeText("DTSTART", 0, hour, 0);
        out += allDay ? timeText("DTEND", 1, 0, 0) : timeText("DTEND", 0, hour + minutes / 60, minutes % 60);
        std::snprintf(buf, sizeof buf,
                      "DTSTAMP:20260301T101500Z\r\nUID:%s%08d-3f2a-4c1e-9b7d@calendar.example.com\r\n"
                      "CREATED:20241115T083000Z\r\nLAST-MODIFIED:20260212T164500Z\r\nSEQUENCE:%d\r\n"
                      "STATUS:CONFIRMED\r\nSUMMARY:Project meeting %d\r\nLOCATION:Room %d\\, second floor\r\n",
                      uidPrefix.c_str(), i, i % 3, i % 3000, 100 + i % 50);
        out += buf;
        std::snprintf(buf, sizeof buf,
                      "DESCRIPTION:Agenda for meeting %d:\\n1. Review of the last minutes\\n2. Status of "
                      "the work packages\\, open questions and risks\\n3. Anything else",
                      i);
        fold(out, buf);
        out += "TRANSP:OPAQUE\r\n";
        if (i % 5 == 3) {
            const int freq = (i / 5) % 4, ending = (i / 20) % 3;
            static const char* const kFreq[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
            static const int kStep[] = {1, 7, 0, 0};     // days between occurrences (months, years: 0)
            static const int kCount[] = {10, 12, 12, 5}; // occurrences of a counted series
            std::string rule = std::string("RRULE:FREQ=") + kFreq[freq];
            if (freq == 1) rule += std::string(";BYDAY=") + kDays[((daysOfCivil(year, month, day) % 7) + 7) % 7];
            if (ending == 0) {
                rule += ";COUNT=" + std::to_string(kCount[freq]);
            } else if (ending == 1) {
                // A year on (five for a yearly series), as the file writes its times.
                const int untilYear = year + (freq == 3 ? 5 : 1);
                if (allDay) std::snprintf(buf, sizeof buf, ";UNTIL=%04d%02d%02d", untilYear, month, day);
                else std::snprintf(buf, sizeof buf, ";UNTIL=%04d%02d%02dT225959Z", untilYear, month, day);
                rule += buf;
            }
            out += rule + "\r\n";
            // One to three occurrences of the first few taken away on every other series.
            const int series = i / 5;
            if ((series / 4 + series) % 2 == 0)
                for (int k = 1; k <= 1 + (series / 3) % 3; ++k) {
                    const int n = k; // the occurrence taken away, counted from 0
                    int y = year, m = month, d = day;
                    if (kStep[freq]) civilOfDays(daysOfCivil(year, month, day) + n * kStep[freq], &y, &m, &d);
                    else if (freq == 2) y += (month - 1 + n) / 12, m = 1 + (month - 1 + n) % 12;
                    else y += n;
                    out += timeText("EXDATE", daysOfCivil(y, m, d) - daysOfCivil(year, month, day), hour, 0);
                }
        }
        if (i % 10 == 1 || i % 10 == 4 || i % 10 == 8)
            out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER;RELATED=START:-PT15M\r\n"
                   "END:VALARM\r\n";
        out += "END:VEVENT\r\n";
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

std::string writeFile(const std::string& stem, const std::string& text) {
    const std::string path = newPath(stem) + ".ics";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string importCommand(const std::string& file, const std::string& device, const std::string& extra = "") {
    return binary() + " import " + file + " --device " + device + extra + " >/dev/null 2>&1";
}

// The SQL that makes the items table and its indexes as the store has them and inserts the
// rows an import stored, in one transaction.
std::string insertScriptOf(const std::string& device) {
    const std::string store = device + "/Platform/Calendar.sqlite";
    const std::string script = newPath("insert") + ".sql";
    const std::string body = newPath("rows") + ".sql";
    // The items and the lists of alarms they name, which the items' triggers count.
    if (!run("sqlite3 " + store + " '.schema alarm_lists' '.schema items' > " + script + " && sqlite3 " + store +
             " '.mode insert alarm_lists' 'SELECT * FROM alarm_lists' '.mode insert items' 'SELECT * FROM items' > " +
             body))
        return "";
    std::ifstream schema(script), rows(body);
    std::string text = "BEGIN;\n" + std::string(std::istreambuf_iterator<char>(schema), {}) +
                       std::string(std::istreambuf_iterator<char>(rows), {}) + "COMMIT;\n";
    std::ofstream(script, std::ios::binary) << text;
    return script;
}

// The import of the file into new devices, `runs` times: the best seconds.
double importSeconds(const std::string& file, int runs) {
    std::string device;
    const double best = bestOf(
        runs,
        [&] {
            if (!device.empty()) fs::remove_all(device);
            return !(device = newPath("device")).empty();
        },
        [&] { return run(importCommand(file, device)); });
    fs::remove_all(device);
    return best;
}

void BM_ImportEvents(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string file = writeFile("events", calendarText(count, "evt-"));
    const std::string first = newPath("device");
    if (!run(importCommand(file, first))) {
        state.SkipWithError("quillbook import failed");
        return;
    }
    const std::string script = insertScriptOf(first);
    if (script.empty()) {
        state.SkipWithError("no sqlite3 shell (scripts/install-deps installs it)");
        return;
    }
    const int runs = count >= 50000 ? 3 : 5;
    std::string db;
    const double shell = bestOf(
        runs, [&] { return !(db = newPath("shell") + ".sqlite").empty(); },
        [&] { return run("sqlite3 " + db + " < " + script); });
    const double python = pythonFromIcalSeconds(file);
    double best = 1e9;
    for (auto _ : state) {
        double s = importSeconds(file, 1);
        if (s < 0) {
            state.SkipWithError("quillbook import failed");
            break;
        }
        best = std::min(best, s);
    }
    state.counters["import_s"] = best;
    state.counters["sqlite3_shell_s"] = shell;
    state.counters["ratio_to_sqlite3"] = shell > 0 ? best / shell : -1;
    state.counters["python_from_ical_s"] = python;
    state.counters["ratio_to_python"] = python > 0 ? best / python : -1;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_ImportEvents)->ArgName("events")->Arg(1000)->Arg(10000)->Arg(50000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 10,000 events whose TZID is a name Windows shows ("(UTC+01:00) Amsterdam, Berlin, ...") and
// no VTIMEZONE, against the same with the database's name: each name is resolved once, so at
// most 1.05 times.
void BM_ImportEventsByDisplayName(benchmark::State& state) {
    const int count = 10000;
    const std::string shown = writeFile(
        "shown", calendarText(count, "evt-", "\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\""));
    const std::string database = writeFile("database", calendarText(count, "evt-", "Europe/Berlin"));
    double byShown = 1e9, byDatabase = 1e9;
    for (auto _ : state) {
        const double a = importSeconds(shown, 1), b = importSeconds(database, 1);
        if (a < 0 || b < 0) {
            state.SkipWithError("quillbook import failed");
            break;
        }
        byShown = std::min(byShown, a);
        byDatabase = std::min(byDatabase, b);
    }
    state.counters["display_name_s"] = byShown;
    state.counters["database_name_s"] = byDatabase;
    state.counters["ratio_display_to_database"] = byDatabase > 0 ? byShown / byDatabase : -1;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_ImportEventsByDisplayName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

void BM_ImportEmptyCalendar(benchmark::State& state) {
    const std::string file = writeFile("empty", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Corp.//Desktop "
                                                "Calendar 4.2//EN\r\nEND:VCALENDAR\r\n");
    const double help = bestOf(
        15, [] { return true; }, [] { return run(binary() + " --help >/dev/null 2>&1"); });
    double best = 1e9;
    for (auto _ : state) best = std::min(best, importSeconds(file, 1));
    state.counters["import_s"] = best;
    state.counters["help_s"] = help;
    state.counters["ratio_to_help"] = help > 0 && best > 0 ? best / help : -1;
}
BENCHMARK(BM_ImportEmptyCalendar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_ImportIntoFullCalendar(benchmark::State& state) {
    const std::string big = writeFile("big", calendarText(50000, "held-"));
    const std::string ten = writeFile("ten", calendarText(10000, "new-"));
    // A device whose calendar "Work" holds 50,000 events, and one with the device folder alone.
    const std::string full = newPath("full"), empty = newPath("empty");
    if (!run(importCommand(big, full, " --calendar Work")) || !fs::create_directories(empty)) {
        state.SkipWithError("quillbook import failed");
        return;
    }
    auto intoCopyOf = [&](const std::string& device) {
        std::string copy;
        return bestOf(
            1, [&] { return run("cp -a " + device + " " + (copy = newPath("copy"))); },
            [&] { return run(importCommand(ten, copy, " --calendar Work")); });
    };
    double intoFull = 1e9, intoEmpty = 1e9;
    for (auto _ : state) {
        intoFull = std::min(intoFull, intoCopyOf(full));
        intoEmpty = std::min(intoEmpty, intoCopyOf(empty));
        if (intoFull < 0 || intoEmpty < 0) {
            state.SkipWithError("quillbook import failed");
            break;
        }
    }
    state.counters["into_full_s"] = intoFull;
    state.counters["into_empty_s"] = intoEmpty;
    state.counters["ratio_full_to_empty"] = intoEmpty > 0 ? intoFull / intoEmpty : -1;
}
BENCHMARK(BM_ImportIntoFullCalendar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// Only the programs it starts use the platform.
BENCHMARK_MAIN();
