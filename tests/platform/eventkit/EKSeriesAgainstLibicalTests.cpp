// A series' occurrences against those of libical's own iterator, occurrence by occurrence: each
// rule walked from its start in its zone (or floating), every clock time converted as the
// store converts one alone, the range and exception dates applied as a fetch applies them.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>
#include "eventkit/EKInternal.h"
#include "foundation/NSTimeZone.h"

namespace {

// "2026-03-29 02:30" as a clock time read as UTC.
double wall(const std::string& text) {
    // Starts at zero, so the seconds, which the text does not hold, are 0. The "%d" conversions
    // read "08" as eight, where "%i" would take the leading zero for octal.
    EKWall w{};
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &w.year, &w.month, &w.day, &w.hour, &w.minute);
    return EKStoredFromWall(w);
}

// The way back from wall, with seconds. It shows a stored moment in UTC, so 09:00 in Berlin in
// January prints as 08:00:00.
std::string text(double stored) {
    EKWall w = EKWallFromStored(stored);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", w.year, w.month, w.day, w.hour, w.minute, w.second);
    return buf;
}

// The tables fill this by position, so the order of the fields matters: rules, start, zone,
// length, exception dates.
struct Series {
    std::string rules, start, tz; // tz "": floating
    double hours = 1;             // length
    std::vector<std::string> exdates = {}; // clock times in the series' zone
};

// Builds the row both sides expand. The rules may be empty, which one test uses just to turn clock
// times into stored ones.
EKRow rowOf(const Series& s) {
    EKRow row;
    row.id = 1;
    row.tz = s.tz;
    // Without a zone, whether none is named or none is found, the clock time itself is stored. The
    // exception dates go through the same conversion as the start, so they can match an occurrence
    // exactly.
    auto stored = [&](const std::string& clock) {
        Ref<NSTimeZone> zone = EKZoneNamed(s.tz);
        return zone ? EKMomentOfWall(wall(clock), *zone) : wall(clock);
    };
    row.start = stored(s.start);
    // The length is elapsed time, not clock time: an occurrence across a change of the clocks
    // still lasts the same number of seconds.
    row.end = row.start + s.hours * 3600;
    row.rules = s.rules;
    for (const auto& x : s.exdates) row.exdates.push_back(stored(x));
    // Sorted because the binary searches in this file need it.
    std::sort(row.exdates.begin(), row.exdates.end());
    return row;
}

// What libical's iterator gives for the row's one rule, from the series' start, in [from, to).
std::vector<double> libicalStarts(const EKRow& row, double from, double to) {
    Ref<NSTimeZone> zone = EKZoneNamed(row.tz);
    // The walk runs on clock times and converts each one separately. A series at 09:00 thus stays
    // at 09:00 across a change of the clocks, where adding multiples of 86400 to the moment would
    // shift it by an hour.
    const double startWall = zone ? EKWallOfMoment(row.start, *zone) : row.start;
    const double duration = row.end - row.start;
    std::vector<double> out;
    // Answers whether the walk should go on. Starts come in ascending order, so the first one at
    // or after the range's end finishes it.
    auto take = [&](double clock) {
        const double s = zone ? EKMomentOfWall(clock, *zone) : clock;
        if (s >= to) return false;
        // An occurrence counts when it overlaps the range: one that starts at 23:30 and lasts two
        // hours belongs to a range beginning at midnight. One without length cannot reach past the
        // range's beginning, so it counts when it starts there or later. Exception dates must
        // match the start to the last bit.
        if ((s + duration > from || (duration <= 0 && s >= from)) &&
            !std::binary_search(row.exdates.begin(), row.exdates.end(), s))
            out.push_back(s);
        return true;
    };
    // Held until the function returns, so parsing, walking and clearing the error state happen in
    // one turn under the lock.
    std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
    struct icalrecurrencetype r = icalrecurrencetype_from_string(EKLibicalRuleText(row.rules).c_str());
    // A rule that does not parse leaves an error set in libical. It is cleared so that it is not
    // taken for the failure of a later call.
    icalerror_clear_errno();
    const std::unique_ptr<char, void (*)(void*)> rscale(r.rscale, std::free); // the caller's to free
    // A rule libical does not take gives an empty list, and the expansion it is compared with must
    // then be empty too.
    if (r.freq == ICAL_NO_RECURRENCE) return out;
    const EKWall w = EKWallFromStored(startWall);
    // The null time has no zone and is not a bare date, so libical steps through plain clock times
    // and leaves zones to take.
    struct icaltimetype t0 = icaltime_null_time();
    t0.year = w.year, t0.month = w.month, t0.day = w.day, t0.hour = w.hour, t0.minute = w.minute, t0.second = w.second;
    icalrecur_iterator* it = icalrecur_iterator_new(r, t0);
    icalerror_clear_errno();
    if (!it) return out;
    struct icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) take(startWall); // the start stands for a rule that gives nothing
    for (; !icaltime_is_null_time(t); t = icalrecur_iterator_next(it))
        if (!take(EKStoredFromWall({t.year, t.month, t.day, t.hour, t.minute, t.second}))) break;
    // The loop ends here both when the rule runs out and when take stops it, so the iterator is
    // freed once on either way.
    icalrecur_iterator_free(it);
    return out;
}

// Collects what EKExpandSeries hands to its callback. Returning true asks for the next occurrence,
// so only the range or the rule ends the walk.
std::vector<double> expanded(const EKRow& row, double from, double to) {
    std::vector<double> out;
    EKExpandSeries(row, from, to, [&](double s) {
        out.push_back(s);
        return true;
    });
    return out;
}

// The first occurrence where the two differ, or "".
std::string firstDifference(const std::vector<double>& got, const std::vector<double>& want) {
    // Runs to the longer of the two lists, so a missing tail counts as a difference: 3 starts
    // against 4 report occurrence 3 as "none" beside libical's time. Moments are compared exactly,
    // without tolerance.
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
        return "occurrence " + std::to_string(i) + ": " + (i < got.size() ? text(got[i]) : "none") + ", libical " +
               (i < want.size() ? text(want[i]) : "none") + " (" + std::to_string(got.size()) + " against " +
               std::to_string(want.size()) + ")";
    }
    return "";
}

// An average year, used to size windows. A window may therefore end in the middle of a day, which
// does no harm because both sides get the same bounds.
constexpr double kYear = 365.25 * 86400;

struct Case {
    const char* what;
    Series series;
    // Only a pointer is kept, so the text it points to has to outlive the case.
    const char* from = nullptr; // clock time read as UTC; none: the series' start
    double years = 10;
};

void expectSameAsLibical(const Case& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.series.rules + " from " + c.series.start + " " + c.series.tz);
    const EKRow row = rowOf(c.series);
    // Without a given beginning the window opens a day before the start, so the first occurrence
    // lies well inside it.
    const double from = c.from ? wall(c.from) : row.start - 86400, to = from + c.years * kYear;
    const auto want = libicalStarts(row, from, to);
    // Comparing with "" makes a failure print the place of the first difference instead of two
    // long lists.
    EXPECT_EQ(firstDifference(expanded(row, from, to), want), "");
}

TEST(SeriesAgainstLibical, EachFrequencyWithIntervalsCountsAndEnds) {
    // Several windows reach past a rule's end on purpose. Every third year counted to 4 gives
    // 2026, 2029, 2032 and 2035, and 20 years would show a fifth in 2038. The weekly rule until 2
    // March 08:59:59 has its next start one second later, at 09:00, so 23 February is the last.
    const Case cases[] = {
        {"daily", {"FREQ=DAILY", "2026-01-05 09:00", "Europe/Berlin"}},
        {"every third day", {"FREQ=DAILY;INTERVAL=3", "2026-01-05 09:00", "Europe/Berlin"}},
        {"weekly", {"FREQ=WEEKLY", "2026-01-07 18:30", "America/New_York"}},
        {"every other week", {"FREQ=WEEKLY;INTERVAL=2", "2026-01-07 18:30", "America/New_York"}},
        {"monthly", {"FREQ=MONTHLY", "2026-01-15 12:00", "Europe/Berlin"}},
        {"every fifth month", {"FREQ=MONTHLY;INTERVAL=5", "2026-01-15 12:00", "Europe/Berlin"}},
        {"monthly on the 31st: no 31st in short months", {"FREQ=MONTHLY", "2026-01-31 08:00", "Europe/Berlin"}},
        {"yearly with a month", {"FREQ=YEARLY;BYMONTH=6", "2026-06-10 10:00", "Europe/Berlin"}},
        {"every third year, counted", {"FREQ=YEARLY;INTERVAL=3;COUNT=4", "2026-06-10 10:00", "Europe/Berlin"}, nullptr, 20},
        {"counted daily", {"FREQ=DAILY;COUNT=10", "2026-03-25 02:30", "Europe/Berlin"}},
        {"counted every other week on three days", {"FREQ=WEEKLY;INTERVAL=2;COUNT=13;BYDAY=MO,WE,FR", "2026-01-07 07:00", "Europe/Berlin"}},
        {"until a date: the day itself is left out", {"FREQ=DAILY;UNTIL=20260110", "2026-01-05 09:00", "Europe/Berlin"}},
        {"until a time in UTC, read by its figures", {"FREQ=DAILY;UNTIL=20260110T090000Z", "2026-01-05 09:00", "Europe/Berlin"}},
        {"until a clock time a second before", {"FREQ=WEEKLY;UNTIL=20260302T085959", "2026-01-05 09:00", "America/New_York"}},
        {"until a clock time, all day", {"FREQ=MONTHLY;UNTIL=20270131T235959", "2026-01-31 00:00", "", 24}},
        {"until before the start: the start alone", {"FREQ=DAILY;UNTIL=20250101T000000", "2026-01-05 09:00", "Europe/Berlin"}},
        {"counted, UNTIL in UTC on a floating series", {"FREQ=MONTHLY;INTERVAL=2;UNTIL=20271231T230000Z", "2026-02-28 23:30", ""}},
    };
    for (const Case& c : cases) expectSameAsLibical(c);
}

TEST(SeriesAgainstLibical, ListedAndNumberedDays) {
    // The week's first day matters once weeks are skipped. From Wednesday 7 January 2026, every
    // third week on SA, SU, TU with weeks from Sunday gives 10 January, then 25, 27 and 31
    // January; with weeks from Monday, Sunday 11 January would belong to the first week. Every
    // third month from January meets April, July and October but not February, so there is nothing
    // to walk and the start is what remains.
    const Case cases[] = {
        {"first Monday", {"FREQ=MONTHLY;BYDAY=1MO", "2026-01-05 19:00", "Europe/Berlin"}},
        {"last Friday", {"FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 17:00", "America/New_York"}},
        {"second and fourth Tuesday", {"FREQ=MONTHLY;BYDAY=2TU,4TU", "2026-01-13 20:00", "Europe/Berlin"}},
        {"fifth Sunday where a month has one", {"FREQ=MONTHLY;BYDAY=5SU", "2026-03-29 10:00", "Australia/Sydney"}},
        {"the 31st only", {"FREQ=MONTHLY;BYMONTHDAY=31", "2026-01-31 08:00", "Europe/Berlin"}},
        {"the last day", {"FREQ=MONTHLY;BYMONTHDAY=-1", "2026-01-31 23:00", "Europe/Berlin"}},
        {"the third from the end", {"FREQ=MONTHLY;BYMONTHDAY=-3", "2026-01-29 06:00", "America/New_York"}},
        {"the 1st and the 15th, starting between them", {"FREQ=MONTHLY;BYMONTHDAY=1,15", "2026-01-10 09:00", "Europe/Berlin"}},
        {"Friday the 13th", {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", "2026-02-13 21:00", "Europe/Berlin"}},
        {"monthly in listed months", {"FREQ=MONTHLY;BYMONTH=3,6,9,12;BYMONTHDAY=-1", "2026-03-31 12:00", "Europe/Berlin"}},
        {"fourth Thursday of November", {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "2026-11-26 15:00", "America/New_York"}},
        {"last Sunday of March and October", {"FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU", "2026-03-29 02:30", "Europe/Berlin"}},
        {"the twentieth Monday of the year", {"FREQ=YEARLY;BYDAY=20MO", "2026-05-18 09:00", "Europe/Berlin"}},
        {"every Monday of the year", {"FREQ=YEARLY;BYDAY=MO", "2026-01-05 09:00", "Europe/Berlin"}},
        {"yearly on days of the start's month", {"FREQ=YEARLY;BYMONTHDAY=5,-1", "2026-01-05 09:00", "Europe/Berlin"}},
        {"yearly on 29 February", {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "2028-02-29 00:00", "", 40}},
        {"yearly from 29 February, counted", {"FREQ=YEARLY;COUNT=5", "2024-02-29 12:00", "Europe/Berlin", 1, {}}, nullptr, 30},
        {"week days, weekly", {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-01-06 08:00", "Europe/Berlin"}},
        {"week days, daily", {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "2026-01-03 08:00", "Europe/Berlin"}},
        {"daily in one month", {"FREQ=DAILY;BYMONTH=12", "2026-01-03 08:00", "Europe/Berlin"}},
        {"daily on days of the month", {"FREQ=DAILY;INTERVAL=2;BYMONTHDAY=1,2,3", "2026-01-01 08:00", "Europe/Berlin"}},
        {"weekly starting on a day it does not list", {"FREQ=WEEKLY;BYDAY=MO,WE", "2026-01-06 09:00", "Europe/Berlin"}},
        {"every other week on Sunday, weeks from Monday", {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU", "2026-01-05 09:00", "Europe/Berlin"}},
        {"every third week, weeks from Sunday", {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SA,SU,TU;WKST=SU", "2026-01-07 09:00", "Europe/Berlin"}},
        {"every other week, weeks from Wednesday", {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO;WKST=WE", "2026-01-06 09:00", "Europe/Berlin"}},
        {"monthly in months every third never listed", {"FREQ=MONTHLY;INTERVAL=3;BYMONTH=2", "2026-01-15 09:00", "Europe/Berlin"}},
        {"a day no month has", {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30", "2026-01-15 09:00", "Europe/Berlin"}},
        {"a day no month has, daily", {"FREQ=DAILY;BYMONTH=4;BYMONTHDAY=31", "2026-01-15 09:00", "Europe/Berlin"}},
        {"a daily day from the month's end matches none", {"FREQ=DAILY;BYMONTHDAY=-1", "2026-01-15 09:00", "Europe/Berlin"}},
    };
    for (const Case& c : cases) expectSameAsLibical(c);
}

// Rules libical alone walks give what they gave.
TEST(SeriesAgainstLibical, RulesLeftToLibical) {
    // These go through the same comparison as the others. A rule libical refuses counts as
    // agreement only if the expansion gives nothing as well.
    const Case cases[] = {
        {"last week day of the month", {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2026-01-30 16:00", "Europe/Berlin"}},
        {"week numbers", {"FREQ=YEARLY;BYWEEKNO=1,20;BYDAY=MO", "2026-01-05 09:00", "Europe/Berlin"}},
        {"days of the year", {"FREQ=YEARLY;BYYEARDAY=1,100,-1", "2026-01-01 09:00", "America/New_York"}},
        {"hours listed", {"FREQ=DAILY;BYHOUR=9,17", "2026-01-05 09:00", "Europe/Berlin"}},
        {"numbered days, weekly", {"FREQ=WEEKLY;BYDAY=1MO", "2026-01-05 09:00", "Europe/Berlin"}},
        {"a day listed twice, weekly", {"FREQ=WEEKLY;BYDAY=MO,MO,TH", "2026-01-05 09:00", "Europe/Berlin"}},
        {"another calendar", {"RSCALE=HEBREW;FREQ=YEARLY", "2026-01-05 09:00", "Europe/Berlin"}},
        {"an unknown part", {"FREQ=WEEKLY;BYFOO=1", "2026-01-05 09:00", "Europe/Berlin"}},
        {"an out-of-range day", {"FREQ=MONTHLY;BYMONTHDAY=32", "2026-01-05 09:00", "Europe/Berlin"}},
        {"days of the month, weekly", {"FREQ=WEEKLY;BYMONTHDAY=5", "2026-01-05 09:00", "Europe/Berlin"}},
        {"a zone no database has, as floating", {"FREQ=WEEKLY;BYDAY=TU,TH", "2026-01-06 09:00", "Mars/Olympus"}},
        {"a start before 1600", {"FREQ=YEARLY;BYMONTH=5", "1590-05-01 09:00", ""}},
    };
    for (const Case& c : cases) expectSameAsLibical(c);
}

TEST(SeriesAgainstLibical, DaylightSavingChanges) {
    // Both sides turn a clock time into a moment with EKMomentOfWall. What is tested is therefore
    // that expanding a whole series agrees with converting each time alone, including 02:30 on 29
    // March 2026 in Berlin, which does not exist, and 02:30 on 25 October, which comes twice.
    const Case cases[] = {
        {"Berlin, daily into the hour that is skipped", {"FREQ=DAILY", "2026-03-20 02:30", "Europe/Berlin"}},
        {"Berlin, daily in the hour that repeats", {"FREQ=DAILY", "2026-10-20 02:30", "Europe/Berlin"}},
        {"Berlin, last Sunday of March at 02:30", {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "2026-03-29 02:30", "Europe/Berlin"}},
        {"Berlin, last Sunday of October at 02:30", {"FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "2026-10-25 02:30", "Europe/Berlin"}},
        {"New York, Sundays at 02:15", {"FREQ=WEEKLY;BYDAY=SU", "2026-03-01 02:15", "America/New_York"}},
        {"New York, Sundays at 01:30", {"FREQ=WEEKLY;BYDAY=SU", "2026-10-25 01:30", "America/New_York"}},
        {"Sydney, daily at 02:30 over both changes", {"FREQ=DAILY", "2026-03-30 02:30", "Australia/Sydney"}},
        {"Sydney, first Sunday of April and October", {"FREQ=MONTHLY;BYDAY=1SU", "2026-04-05 02:30", "Australia/Sydney"}},
        {"Santiago, a change at midnight", {"FREQ=DAILY", "2026-04-01 00:00", "America/Santiago"}},
        {"Lord Howe, half an hour of change", {"FREQ=DAILY;INTERVAL=7", "2026-04-01 01:45", "Australia/Lord_Howe"}},
    };
    for (const Case& c : cases) expectSameAsLibical(c);
}

TEST(SeriesAgainstLibical, AllDayFloatingExceptionsAndFarWindows) {
    // The far windows check that an expansion beginning long after the start keeps the rule's
    // step. Every fourth year from 29 February 1904 reaches 2100, which is no leap year, so the
    // first occurrence in that window is in 2104. The exception dates off the grid, such as
    // Tuesday 27 January for a Monday series, must take nothing away.
    const Case cases[] = {
        {"all day, weekly", {"FREQ=WEEKLY;BYDAY=SA", "2026-01-03 00:00", "", 24}},
        {"floating, monthly", {"FREQ=MONTHLY;BYDAY=-1MO", "2026-01-26 23:30", "", 2}},
        {"exception dates on the grid and off it",
         {"FREQ=WEEKLY", "2026-01-05 09:00", "Europe/Berlin", 1, {"2026-01-12 09:00", "2026-01-26 09:00", "2026-01-27 09:00"}}},
        {"exception dates, floating", {"FREQ=DAILY", "2026-01-05 09:00", "", 1, {"2026-01-06 09:00", "2026-01-06 10:00"}}},
        {"far into an open daily series", {"FREQ=DAILY;INTERVAL=3", "2001-02-03 07:00", "Europe/Berlin"}, "2040-06-01 00:00", 1},
        {"far into an open weekly series", {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU", "2001-02-03 07:00", "America/New_York"}, "2051-06-01 00:00", 2},
        {"far into an open monthly series", {"FREQ=MONTHLY;INTERVAL=7;BYDAY=-2WE", "1999-12-31 23:00", "Australia/Sydney"}, "2060-01-01 00:00", 5},
        {"far into an open yearly series", {"FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", "1904-02-29 00:00", "", 24}, "2100-01-01 00:00", 30},
        {"far into a series with an end", {"FREQ=DAILY;UNTIL=20700101T000000", "2001-02-03 07:00", "Europe/Berlin"}, "2069-12-01 00:00", 1},
        {"past libical's last year", {"FREQ=MONTHLY;BYMONTHDAY=1", "2026-01-01 09:00", ""}, "2580-01-01 00:00", 5},
    };
    for (const Case& c : cases) expectSameAsLibical(c);
}

// Two rules give their occurrences merged without repeats; extra dates join a walked rule's, a
// start both give counted once and exception dates taking either away.
TEST(SeriesAgainstLibical, SeveralRulesAndExtraDates) {
    const double from = wall("2026-01-01 00:00"), to = from + 2 * kYear;
    // Tuesday 3 February is taken out here, although the monthly rule below gives that day too.
    EKRow weekly = rowOf({"FREQ=WEEKLY;BYDAY=TU", "2026-01-06 18:00", "Europe/Berlin", 1, {"2026-02-03 18:00"}});
    EKRow monthly = rowOf({"FREQ=MONTHLY;BYDAY=1TU;COUNT=6", "2026-01-06 18:00", "Europe/Berlin"});
    EKRow both = weekly;
    both.rules = weekly.rules + "\n" + monthly.rules;
    auto want = libicalStarts(weekly, from, to);
    // The monthly row carries no exception dates of its own, so those of the weekly row are
    // applied by hand: in the joined row they hold for both rules.
    for (double s : libicalStarts(monthly, from, to))
        if (!std::binary_search(weekly.exdates.begin(), weekly.exdates.end(), s)) want.push_back(s);
    std::sort(want.begin(), want.end());
    // The six first Tuesdays are Tuesdays of the weekly rule as well, so without this step five of
    // them would stand in the list twice.
    want.erase(std::unique(want.begin(), want.end()), want.end());
    EXPECT_EQ(firstDifference(expanded(both, from, to), want), "");

    EKRow extra = weekly;
    // Rows with empty rules, used for their converted times. The first gives an extra start and
    // two exception dates, the second a start that falls on a Tuesday of the rule, the third a
    // start that one of those exception dates removes.
    const EKRow at = rowOf({"", "2026-01-08 09:00", "Europe/Berlin", 1, {"2026-01-13 18:00", "2026-03-01 10:00"}});
    const EKRow grid = rowOf({"", "2026-01-20 18:00", "Europe/Berlin"});
    const EKRow gone = rowOf({"", "2026-03-01 10:00", "Europe/Berlin"});
    extra.extraDates = {{at.start, 7200}, {grid.start, -1}, {gone.start, -1}};
    extra.exdates.insert(extra.exdates.end(), at.exdates.begin(), at.exdates.end());
    // Appending has broken the order, and libicalStarts below searches these dates by halving.
    std::sort(extra.exdates.begin(), extra.exdates.end());
    want = libicalStarts(extra, from, to);
    // Just one start is added to libical's list. The one on 20 January is already there from the
    // rule, and the one on 1 March is an exception date.
    want.push_back(at.start);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(firstDifference(expanded(extra, from, to), want), "");
}

// Each occurrence of a window of a third of a million is handed on as it is walked, up to the
// last day of 2582, libical's last year.
TEST(SeriesAgainstLibical, AWindowOfManyOccurrences) {
    const EKRow row = rowOf({"FREQ=DAILY", "1700-01-01 09:00", ""});
    long n = 0;
    double last = 0;
    // The window runs on to 2700, so it is not the range that ends the walk. Counting and keeping
    // the last start avoids storing them all.
    EKExpandSeries(row, row.start, wall("2700-01-01 00:00"), [&](double s) {
        ++n, last = s;
        return true;
    });
    // One occurrence a day from 1 January 1700 up to, but not including, 1 January 2583 makes
    // 322509.
    EXPECT_EQ(n, EKDaysFromCivil(2583, 1, 1) - EKDaysFromCivil(1700, 1, 1));
    EXPECT_EQ(text(last), "2582-12-31 09:00:00");
}

// Rules drawn at random from the parts the walk takes, in three zones and floating.
TEST(SeriesAgainstLibical, RandomRules) {
    // A fixed seed, so a rule that fails comes up again on the next run of the same build.
    std::mt19937 random(51);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char* const weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const char* const zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney", ""};
    const char* const frequencies[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    // The variable sets the number of rounds for a longer run. Text that is not a number gives 0
    // from atoi, and then no rule is drawn.
    const int rounds = std::getenv("QB_RANDOM_RULES") ? std::atoi(std::getenv("QB_RANDOM_RULES")) : 100;
    for (int round = 0; round < rounds; ++round) {
        // Index into frequencies; the conditions below use it as 1 for weekly and 2 or more for
        // monthly and yearly.
        const int f = pick(4);
        std::string rule = std::string("FREQ=") + frequencies[f];
        if (pick(2)) rule += ";INTERVAL=" + std::to_string(1 + pick(4));
        // COUNT and UNTIL exclude each other in a rule, hence the else. A third of the rules get a
        // count, a third of the rest a date, and the others stay open.
        if (pick(3) == 0) rule += ";COUNT=" + std::to_string(1 + pick(40));
        else if (pick(3) == 0) {
            char until[32];
            // Days stop at 28 so that the date exists in any month. The three endings are a bare
            // date, a time in UTC and a clock time.
            std::snprintf(until, sizeof until, ";UNTIL=%04d%02d%02d%s", 2026 + pick(6), 1 + pick(12), 1 + pick(28),
                          pick(3) == 0 ? "" : pick(2) ? "T093000Z" : "T235959");
            rule += until;
        }
        if (pick(2)) {
            rule += ";BYDAY=";
            const int n = 1 + pick(3), first = pick(7);
            for (int i = 0; i < n; ++i) {
                if (i) rule += ",";
                // Numbers such as 2TU or -1TU are put on days of monthly and yearly rules only,
                // from 1 to 5 or -1 to -5.
                if (f >= 2 && pick(2)) rule += std::to_string(pick(2) ? 1 + pick(5) : -1 - pick(5));
                // The step is drawn anew for each day, so a day can come twice: with first 0, a
                // step of 2 and then of 1 both give TU.
                rule += weekdays[(first + i * (1 + pick(2))) % 7];
            }
        }
        if (f != 1 && pick(3) == 0) rule += ";BYMONTHDAY=" + std::to_string(pick(2) ? 1 + pick(31) : -1 - pick(31));
        if (pick(3) == 0) rule += ";BYMONTH=" + std::to_string(1 + pick(12)) + (pick(2) ? "," + std::to_string(1 + pick(12)) : "");
        if (pick(4) == 0) rule += std::string(";WKST=") + weekdays[pick(7)];
        char start[32];
        std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d", 2024 + pick(4), 1 + pick(12), 1 + pick(28),
                      pick(24), pick(4) * 15);
        // Lengths of 1 to 30 hours let occurrences run past midnight and into the next one of a
        // daily series.
        Case c{"random", {rule, start, zones[pick(4)], double(1 + pick(30))}};
        const std::string from = pick(3) ? "" : std::to_string(2030 + pick(10)) + "-01-01 00:00";
        // A third of the rounds look at two years well after the start. The pointer stays valid
        // because the string lives as long as the case, to the end of this round.
        if (!from.empty()) c.from = from.c_str(), c.years = 2;
        expectSameAsLibical(c);
        // Stops at the first rule that differs; its text is in the trace, and further rounds would
        // only bury it.
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
