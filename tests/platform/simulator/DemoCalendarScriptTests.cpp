// scripts/make-demo-calendar: the demo calendars of a new device, for a given day.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <cstdlib>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include "support/TemporaryFolder.h"

namespace {

// Runs the script as a separate process into temporary folders and judges it by its exit status
// and the files it leaves. The tests compare bytes between runs, hand the files to a Python
// checker, expand the recurring events with libical, and try arguments that must be refused. A
// run's status is asserted before its files are read, because a missing file reads as empty text.
const std::string kScript = std::string(QB_SOURCE_DIR) + "/scripts/make-demo-calendar";
const char* kFiles[] = {"Home.ics", "Work.ics", "Holidays.ics", "Errands.ics", "WorkReminders.ics"};

// The command is shell text, so callers quote what the shell must not split. The wait status is
// decoded to the exit code; -1 means the shell did not exit normally and matches no expected code.
int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Asks the same interpreter that later runs the checker, so the skip speaks for the right
// installation.
bool haveIcalendar() {
    return std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") == 0;
}

TEST(DemoCalendarScript, SameDayGivesTheSameBytes) {
    TemporaryFolder a, b, c;
    ASSERT_EQ(run(kScript + " --today 2026-12-18 --out " + a.path()), 0);
    ASSERT_EQ(run(kScript + " --today 2026-12-18 --out " + b.path()), 0);
    ASSERT_EQ(run(kScript + " --today 2026-12-19 --out " + c.path()), 0);
    for (const char* f : kFiles) {
        const std::string first = readFile(a.file(f));
        // Two missing files would compare equal as empty texts.
        EXPECT_FALSE(first.empty()) << f;
        EXPECT_EQ(first, readFile(b.file(f))) << f;
        EXPECT_NE(first, readFile(c.file(f))) << f;
    }
}

TEST(DemoCalendarScript, FilesReadByAnotherReaderHoldTheDemoCases) {
    if (!haveIcalendar())
        GTEST_SKIP() << "python3-icalendar is not installed (scripts/install-deps installs it)";
    const std::string checker =
        std::string(QB_SOURCE_DIR) + "/tests/platform/simulator/check_demo_calendar.py";
    // An ordinary day, a leap day, the turn of a year and a day before a clock change.
    for (const char* day : {"2026-12-18", "2028-02-29", "2026-12-31", "2027-03-27"}) {
        TemporaryFolder out;
        ASSERT_EQ(run(kScript + " --today " + day + " --out " + out.path()), 0) << day;
        const std::string command = "/usr/bin/python3 " + checker + " " + out.path() + " " + day;
        // The raw wait status is zero just when the checker exits with 0.
        EXPECT_EQ(std::system(command.c_str()), 0) << day;
    }
}

// Local time texts ("20261218T091500") of a series' occurrences up to `until` (a date text).
std::set<std::string> occurrencesUntil(icalcomponent* series, const std::string& until) {
    std::set<std::string> out;
    icalproperty* rrule = icalcomponent_get_first_property(series, ICAL_RRULE_PROPERTY);
    struct icaltimetype start = icalcomponent_get_dtstart(series);
    if (!rrule) {
        out.insert(icaltime_as_ical_string(start));
        return out;
    }
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
    // A null time ends a finite rule; an endless one stops at the bound below.
    for (struct icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
        const std::string text = icaltime_as_ical_string(t);
        // Fixed-width, year-first texts sort by time: "20391231T090000" comes before
        // "20400101T000000". A bare date "20400101" is a prefix of that bound, so it still counts.
        if (text > until) break;
        out.insert(text);
    }
    icalrecur_iterator_free(it);
    return out;
}

// Every series starts on a day its rule gives, and its exceptions and detached occurrences
// name occurrences the series has: libical, which the store expands series with, says so.
TEST(DemoCalendarScript, SeriesExceptionsAndDetachedOccurrencesFitTheirRules) {
    for (const char* day : {"2026-12-18", "2028-01-20", "2027-03-27"}) {
        TemporaryFolder out;
        ASSERT_EQ(run(kScript + " --today " + day + " --out " + out.path()), 0) << day;
        for (const char* file : {"Home.ics", "Work.ics"}) {
            icalcomponent* cal = icalparser_parse_string(readFile(out.file(file)).c_str());
            ASSERT_NE(cal, nullptr) << file;
            // These pointers are borrowed from `cal` and must not be used after it is freed.
            std::map<std::string, icalcomponent*> series;
            std::vector<icalcomponent*> detached;
            for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
                 e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
                // Tested first because a detached occurrence carries its series' UID; in the map
                // it could replace the series. Events with neither property are left out.
                if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
                    detached.push_back(e);
                else if (icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY))
                    series[icalcomponent_get_uid(e)] = e;
            }
            EXPECT_GE(series.size(), 4u) << file;
            EXPECT_GE(detached.size(), 1u) << file;
            // Bounds endless rules. An exception or detached occurrence later than this would
            // count as unmatched.
            const std::string until = "20400101T000000";
            for (const auto& [uid, s] : series) {
                const std::set<std::string> all = occurrencesUntil(s, until);
                ASSERT_FALSE(all.empty()) << uid;
                // The set is sorted, so its first text is the earliest occurrence. A Monday rule
                // starting on Friday 20261218 would first give 20261221 and fail.
                EXPECT_EQ(*all.begin(), icaltime_as_ical_string(icalcomponent_get_dtstart(s)))
                    << day << " " << uid << ": the start is the first occurrence";
                for (icalproperty* x = icalcomponent_get_first_property(s, ICAL_EXDATE_PROPERTY); x;
                     x = icalcomponent_get_next_property(s, ICAL_EXDATE_PROPERTY))
                    EXPECT_TRUE(all.count(icaltime_as_ical_string(icalproperty_get_exdate(x))))
                        << day << " " << uid << ": exception " << icaltime_as_ical_string(icalproperty_get_exdate(x));
            }
            for (icalcomponent* d : detached) {
                auto s = series.find(icalcomponent_get_uid(d));
                ASSERT_NE(s, series.end()) << icalcomponent_get_uid(d);
                // RECURRENCE-ID names the slot being replaced, which stays in the rule even if the
                // event itself moved.
                const std::string rid = icaltime_as_ical_string(icalcomponent_get_recurrenceid(d));
                EXPECT_TRUE(occurrencesUntil(s->second, until).count(rid)) << day << " " << rid;
            }
            icalcomponent_free(cal);
        }
    }
}

TEST(DemoCalendarScript, RefusesWhatIsNotADay) {
    TemporaryFolder out;
    // The inner quotes keep the semicolon text and the empty text as single arguments. 2026-02-30
    // is well formed but no calendar day.
    for (const char* bad : {"2026-02-30", "18.12.2026", "'2026-12-18; rm -rf x'", "''"})
        EXPECT_EQ(run(kScript + " --today " + bad + " --out " + out.path()), 2) << bad;
    EXPECT_EQ(run(kScript + " --out " + out.path()), 2);
    // All five refused runs share this folder, so one look covers them.
    EXPECT_EQ(readFile(out.file("Home.ics")), "");
}

} // namespace
