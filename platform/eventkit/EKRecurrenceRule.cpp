// Repeat rules, and their RRULE texts as the store keeps them.
#include "eventkit/EKRecurrenceRule.h"
#include <libical/ical.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>
#include "eventkit/EKInternal.h"

// libical hands the RSCALE of a parsed rule over to its caller, who frees it.
struct EKRuleTextHeld {
    explicit EKRuleTextHeld(const icalrecurrencetype& r) : rscale(r.rscale) {}
    ~EKRuleTextHeld() { std::free(rscale); }
    EKRuleTextHeld(const EKRuleTextHeld&) = delete;
    EKRuleTextHeld& operator=(const EKRuleTextHeld&) = delete;
    char* rscale;
};

namespace {

// A libical rule text as icalrecurrencetype_from_string reads it, and whether that read told an
// error. The texts read last on this thread are kept as read: a calendar's series mostly repeat
// by a few rules, and a fetch reads each series' rule for its event and for its walk. A rule
// with a calendar system (RSCALE), whose name its reader frees, is read each time. Takes the
// libical lock for a read.
struct icalrecurrencetype readRule(const std::string& ical, bool* failed) {
    struct Kept {
        std::string text;
        struct icalrecurrencetype rule;
        bool failed;
    };
    constexpr size_t kKept = 16;
    thread_local std::vector<Kept> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept)
        if (k.text == ical) {
            *failed = k.failed;
            return k.rule;
        }
    struct icalrecurrencetype r;
    {
        std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
        icalerror_clear_errno();
        r = icalrecurrencetype_from_string(ical.c_str());
        *failed = icalerrno != ICAL_NO_ERROR;
        icalerror_clear_errno();
    }
    if (r.rscale) return r;
    if (kept.size() < kKept) kept.push_back({ical, r, *failed});
    else kept[next] = {ical, r, *failed}, next = (next + 1) % kKept;
    return r;
}

} // namespace

Ref<EKRecurrenceRule> EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
    EKRecurrenceFrequency type, NSInteger interval, std::optional<EKRecurrenceEnd> end) {
    auto r = std::make_shared<EKRecurrenceRule>();
    r->frequency = type;
    r->interval = interval < 1 ? 1 : interval;
    r->recurrenceEnd = end;
    return r;
}
Ref<EKRecurrenceRule>
EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
    EKRecurrenceFrequency type, NSInteger interval, std::vector<EKRecurrenceDayOfWeek> days,
    std::vector<NSInteger> monthDays, std::vector<NSInteger> months, std::vector<NSInteger> weeks,
    std::vector<NSInteger> yearDays, std::vector<NSInteger> positions,
    std::optional<EKRecurrenceEnd> end) {
    auto r = initRecurrenceWithFrequencyIntervalEnd(type, interval, end);
    r->daysOfTheWeek = std::move(days);
    r->daysOfTheMonth = std::move(monthDays);
    r->monthsOfTheYear = std::move(months);
    r->weeksOfTheYear = std::move(weeks);
    r->daysOfTheYear = std::move(yearDays);
    r->setPositions = std::move(positions);
    return r;
}

namespace {

const char* const kFrequencyNames[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
const char* const kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

void appendList(std::string& out, const char* name, const std::vector<NSInteger>& values) {
    if (values.empty()) return;
    out += ";";
    out += name;
    out += "=";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ",";
        out += std::to_string(values[i]);
    }
}

std::string wallText(double stored) {
    EKWall w = EKWallFromStored(stored);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", w.year, w.month, w.day, w.hour,
                  w.minute, w.second);
    return buf;
}

std::vector<NSInteger> readList(const short* values, int size) {
    std::vector<NSInteger> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
    return out;
}

// The BYDAY entries of an RRULE text in their written order ("2TU", "-1FR", "MO"); empty when
// the text has none or one cannot be read.
std::vector<EKRecurrenceDayOfWeek> daysAsListed(const std::string& rrule) {
    std::vector<EKRecurrenceDayOfWeek> out;
    size_t at = 0;
    while ((at = rrule.find("BYDAY=", at)) != std::string::npos && at > 0 && rrule[at - 1] != ';') at += 6;
    if (at == std::string::npos) return out;
    const size_t end = std::min(rrule.find(';', at), rrule.size());
    std::string list = rrule.substr(at + 6, end - at - 6);
    size_t i = 0;
    while (i <= list.size()) {
        size_t j = std::min(list.find(',', i), list.size());
        std::string item = list.substr(i, j - i);
        if (item.size() < 2) return {};
        const std::string name = item.substr(item.size() - 2);
        const std::string number = item.substr(0, item.size() - 2);
        int day = 0;
        for (int d = 0; d < 7; ++d)
            if (name == kDayNames[d]) day = d + 1;
        char* rest = nullptr;
        long week = number.empty() ? 0 : std::strtol(number.c_str(), &rest, 10);
        if (!day || (rest && *rest)) return {};
        out.push_back(EKRecurrenceDayOfWeek::dayOfWeekWeekNumber(EKWeekday(day), week));
        i = j + 1;
    }
    return out;
}

} // namespace

std::recursive_mutex& EKLibicalLock() {
    static std::recursive_mutex m;
    return m;
}

std::string EKLibicalRuleText(const std::string& stored) { return stored.substr(0, stored.find(' ')); }

std::vector<std::string> EKSplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string EKRecurrenceRule::iCalendarRuleTextWithoutEnd() const {
    int f = std::clamp<int>((int)frequency, 0, 3);
    std::string out = std::string("FREQ=") + kFrequencyNames[f];
    if (interval > 1) out += ";INTERVAL=" + std::to_string(interval);
    if (!daysOfTheWeek.empty()) {
        out += ";BYDAY=";
        for (size_t i = 0; i < daysOfTheWeek.size(); ++i) {
            if (i) out += ",";
            const auto& d = daysOfTheWeek[i];
            if (d.weekNumber() != 0) out += std::to_string(d.weekNumber());
            out += kDayNames[std::clamp<int>((int)d.dayOfTheWeek(), 1, 7) - 1];
        }
    }
    appendList(out, "BYMONTHDAY", daysOfTheMonth);
    appendList(out, "BYYEARDAY", daysOfTheYear);
    appendList(out, "BYWEEKNO", weeksOfTheYear);
    appendList(out, "BYMONTH", monthsOfTheYear);
    appendList(out, "BYSETPOS", setPositions);
    if (firstDayOfTheWeek >= 1 && firstDayOfTheWeek <= 7)
        out += std::string(";WKST=") + kDayNames[firstDayOfTheWeek - 1];
    return out;
}

std::optional<std::string> EKRecurrenceRule::untilAsWritten() const {
    if (!untilAsRead || !recurrenceEnd) return std::nullopt;
    auto end = recurrenceEnd->endDate();
    if (!end || end->timeIntervalSinceReferenceDate() != untilAsRead->end || iCalendarRuleTextWithoutEnd() != untilAsRead->rule)
        return std::nullopt;
    return untilAsRead->value;
}

std::string EKStoredRuleText(const EKRecurrenceRule& rule, const std::string& tz) {
    std::string out = rule.iCalendarRuleTextWithoutEnd();
    if (rule.recurrenceEnd) {
        if (auto end = rule.recurrenceEnd->endDate()) {
            // The end date covers its whole day, in the item's zone.
            double wall = EKWallOfMoment(end->timeIntervalSinceReferenceDate(), *EKZoneOfRow(tz));
            EKWall w = EKWallFromStored(wall);
            w.hour = 23, w.minute = 59, w.second = 59;
            out += ";UNTIL=" + wallText(EKStoredFromWall(w));
            // The end date as it was given, for reading the rule back.
            char given[48];
            std::snprintf(given, sizeof given, " END=%.17g", end->timeIntervalSinceReferenceDate());
            out += given;
            // The UNTIL of the file it came from, while the rule is the one it was read as.
            if (auto read = rule.untilAsWritten()) out += " READ=" + *read + " AS=" + rule.untilAsRead->rule;
        } else if (rule.recurrenceEnd->occurrenceCount() >= 1) {
            out += ";COUNT=" + std::to_string(rule.recurrenceEnd->occurrenceCount());
        } else {
            // A count below 1 does not end the rule, but is kept as it was given.
            out += " COUNT=" + std::to_string(rule.recurrenceEnd->occurrenceCount());
        }
    }
    return out;
}

Ref<EKRecurrenceRule> EKRuleFromStoredText(const std::string& text, const std::string& tz,
                                           std::string* why) {
    std::string ical = EKLibicalRuleText(text);
    bool failed = false;
    struct icalrecurrencetype r = readRule(ical, &failed);
    const EKRuleTextHeld held(r);
    std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
    if (r.freq == ICAL_NO_RECURRENCE || failed) {
        if (why) *why = "not a repeat rule: " + text;
        return nullptr;
    }
    if (r.freq < ICAL_DAILY_RECURRENCE || r.freq > ICAL_YEARLY_RECURRENCE) {
        if (why) *why = "repeats more often than daily: " + text;
        return nullptr;
    }
    auto rule = std::make_shared<EKRecurrenceRule>();
    rule->frequency = EKRecurrenceFrequency((int)r.freq - (int)ICAL_DAILY_RECURRENCE);
    rule->interval = r.interval < 1 ? 1 : r.interval;
    if (r.week_start != ICAL_NO_WEEKDAY && text.find("WKST") != std::string::npos)
        rule->firstDayOfTheWeek = (NSInteger)r.week_start;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        int dow = (int)icalrecurrencetype_day_day_of_week(r.by_day[i]);
        int pos = icalrecurrencetype_day_position(r.by_day[i]);
        if (dow < 1 || dow > 7) continue;
        rule->daysOfTheWeek.push_back(EKRecurrenceDayOfWeek::dayOfWeekWeekNumber(EKWeekday(dow), pos));
    }
    // libical sorts the week days by the week's start; the rule keeps them as they were listed.
    if (auto listed = daysAsListed(ical); listed.size() == rule->daysOfTheWeek.size())
        rule->daysOfTheWeek = std::move(listed);
    rule->daysOfTheMonth = readList(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    rule->daysOfTheYear = readList(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
    rule->weeksOfTheYear = readList(r.by_week_no, ICAL_BY_WEEKNO_SIZE);
    for (auto m : readList(r.by_month, ICAL_BY_MONTH_SIZE))
        rule->monthsOfTheYear.push_back(icalrecurrencetype_month_month((short)m));
    rule->setPositions = readList(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
    if (auto kept = text.find(" COUNT="); kept != std::string::npos) {
        rule->recurrenceEnd = EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(std::atol(text.c_str() + kept + 7));
    } else if (r.count > 0) {
        rule->recurrenceEnd = EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(r.count);
    } else if (auto given = text.find(" END="); given != std::string::npos && !icaltime_is_null_time(r.until)) {
        const double end = std::strtod(text.c_str() + given + 5, nullptr);
        rule->recurrenceEnd = EKRecurrenceEnd::recurrenceEndWithEndDate(NSDate::dateWithTimeIntervalSinceReferenceDate(end));
        auto word = [&](const char* key) -> std::string {
            auto at = text.find(key);
            if (at == std::string::npos) return "";
            at += std::strlen(key);
            return text.substr(at, text.find(' ', at) - at);
        };
        if (std::string read = word(" READ="), as = word(" AS="); !read.empty() && !as.empty())
            rule->untilAsRead = EKRecurrenceRule::UntilAsRead{read, as, end};
    } else if (!icaltime_is_null_time(r.until)) {
        EKWall w{r.until.year, r.until.month, r.until.day, r.until.is_date ? 23 : r.until.hour,
                 r.until.is_date ? 59 : r.until.minute, r.until.is_date ? 59 : r.until.second};
        double wall = EKStoredFromWall(w);
        double moment = EKMomentOfWall(wall, *EKZoneOfRow(tz));
        rule->recurrenceEnd = EKRecurrenceEnd::recurrenceEndWithEndDate(
            NSDate::dateWithTimeIntervalSinceReferenceDate(moment));
    }
    return rule;
}

// --- Expansion ---

namespace {

bool isPlainYearlyWithoutEnd(const struct icalrecurrencetype& r) {
    if (r.freq != ICAL_YEARLY_RECURRENCE || r.count > 0 || !icaltime_is_null_time(r.until)) return false;
    if (r.rscale && *r.rscale) return false;
    for (const short* list : {r.by_second, r.by_minute, r.by_hour, r.by_day, r.by_month_day, r.by_year_day,
                              r.by_week_no, r.by_month, r.by_set_pos})
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX) return false;
    return true;
}

struct icaltimetype icalWall(double wall) {
    EKWall w = EKWallFromStored(wall);
    struct icaltimetype t = icaltime_null_time();
    t.year = w.year, t.month = w.month, t.day = w.day;
    t.hour = w.hour, t.minute = w.minute, t.second = w.second;
    t.is_date = 0;
    return t;
}

double wallOfIcal(const struct icaltimetype& t) {
    return EKStoredFromWall({t.year, t.month, t.day, t.hour, t.minute, t.second});
}

} // namespace

namespace {

void expandRules(const EKRow& row, double from, double to, const std::function<bool(double start)>& each) {
    Ref<NSTimeZone> zone = EKZoneNamed(row.tz); // null: floating, stored times are clock times
    // The offsets of a zone of the database are read from its changes once for the walk; a
    // zone a file defines answers each clock time itself, as do the rules libical walks.
    const bool databaseZone = zone && !EKIsCustomZoneName(row.tz);
    EKWallConverter moments(zone, databaseZone);
    auto toWall = [&](double stored) { return zone ? EKWallOfMoment(stored, *zone) : stored; };
    auto toStored = [&](double wall) { return moments.momentOfWall(wall); };
    double startWall = toWall(row.start);
    double duration = row.end - row.start;
    auto rules = EKSplitLines(row.rules);
    // A single rule of a series in a zone of the database or in none (not one whose name no zone
    // has) is walked on the calendar; the rest goes to libical.
    const bool civil = rules.size() == 1 && (databaseZone || row.tz.empty());
    // Clock times this far before the range cannot reach it in any zone: skipped unconverted.
    const double earliestWall = from - duration - 2 * kEKFloatingSlack;
    // Far into a series, a walk may start near the range.
    const double skipTo = from - duration - 2 * 86400.0 - kEKFloatingSlack;
    // Takes one clock time of a walk: false once the walk is past the range, or when `visit`
    // stopped it (`go` false then).
    auto consider = [&](double wall, const std::function<bool(double)>& visit, bool& go) {
        if (wall < earliestWall) return true;
        double s = toStored(wall);
        if (s >= to) return false;
        bool overlaps = s + duration > from || (duration <= 0 && s >= from);
        if (!overlaps) return true;
        if (std::binary_search(row.exdates.begin(), row.exdates.end(), s)) return true;
        go = visit(s);
        return go;
    };
    // The plain yearly walk: the start's month, day and clock time in each n-th year from the
    // first that can reach the range; 29 February only in leap years, as RFC 5545 has it.
    auto walkPlainYearly = [&](int interval, const std::function<bool(double)>& visit) {
        if (interval < 1) interval = 1;
        const EKWall first = EKWallFromStored(startWall);
        const int earliestYear = EKWallFromStored(from - duration - 2 * 86400.0 - kEKFloatingSlack).year;
        int year = first.year;
        if (earliestYear > year) year += (earliestYear - year) / interval * interval;
        for (; year <= 9999; year += interval) {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            if (first.month == 2 && first.day == 29 && !leap) continue;
            const double wall = EKStoredFromWall({year, first.month, first.day, first.hour, first.minute, first.second});
            const double s = toStored(wall);
            if (s >= to) return true;
            const bool overlaps = s + duration > from || (duration <= 0 && s >= from);
            if (!overlaps || std::binary_search(row.exdates.begin(), row.exdates.end(), s)) continue;
            if (!visit(s)) return false;
        }
        return true;
    };
    // Walks one rule; false when `visit` stopped it.
    auto walk = [&](const std::string& text, const std::function<bool(double)>& visit) {
        std::string ical = EKLibicalRuleText(text);
        bool failed = false;
        struct icalrecurrencetype r = readRule(ical, &failed);
        const EKRuleTextHeld held(r);
        if (r.freq == ICAL_NO_RECURRENCE) return true;
        // Every n years on the start's day, without end (a contact's birthday): walked here
        // from near the range. A libical iterator costs far more to make than the few years
        // a range asks for, and a calendar may hold tens of thousands of these series.
        if (isPlainYearlyWithoutEnd(r)) return walkPlainYearly(r.interval, visit);
        bool go = true;
        if (civil) {
            const double skipWall = skipTo > row.start ? toWall(skipTo) : -kEKNoEnd;
            const EKCivilWalk walked =
                EKWalkRuleOnCivilCalendar(r, startWall, skipWall, [&](double wall) { return consider(wall, visit, go); });
            // A rule that ends before it begins still has the series' start, as below.
            if (walked == EKCivilWalk::Empty) consider(startWall, visit, go);
            if (walked != EKCivilWalk::NotTaken) return go;
        }
        std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
        icalrecur_iterator* it = icalrecur_iterator_new(r, icalWall(startWall));
        icalerror_clear_errno();
        // libical cannot combine days of the year with months or days of the month: the rest
        // of the rule is walked, and the days of the year filter what it gives. (The rules the
        // repeat editors write list days of the year that the months and days already name.)
        std::vector<short> yearDays;
        if (!it && r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
            for (int i = 0; i < ICAL_BY_YEARDAY_SIZE && r.by_year_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                yearDays.push_back(r.by_year_day[i]);
            r.by_year_day[0] = ICAL_RECURRENCE_ARRAY_MAX;
            it = icalrecur_iterator_new(r, icalWall(startWall));
            icalerror_clear_errno();
        }
        if (!it) return true;
        auto onListedYearDay = [&](const struct icaltimetype& t) {
            if (yearDays.empty()) return true;
            const int day = icaltime_day_of_year(t);
            const int fromEnd = day - icaltime_days_in_year(t.year) - 1;
            return std::find(yearDays.begin(), yearDays.end(), day) != yearDays.end() ||
                   std::find(yearDays.begin(), yearDays.end(), fromEnd) != yearDays.end();
        };
        // Far into a series without a count, start the walk near the range (a count needs
        // the walk from the series' start).
        const bool skipped = r.count <= 0 && skipTo - row.start > 400 * 86400.0;
        if (skipped) icalrecur_iterator_set_start(it, icalWall(toWall(skipTo)));
        struct icaltimetype t = icalrecur_iterator_next(it);
        // A rule that ends before it begins (an end date before the start) still has the
        // series' start: an event never vanishes for its rule.
        if (icaltime_is_null_time(t) && !skipped) consider(startWall, visit, go);
        for (; go && !icaltime_is_null_time(t); t = icalrecur_iterator_next(it))
            if (onListedYearDay(t) && !consider(wallOfIcal(t), visit, go)) break;
        icalrecur_iterator_free(it);
        return go;
    };
    if (rules.size() == 1) {
        walk(rules[0], each);
        return;
    }
    // Several rules: their occurrences merged, in order, without repeats.
    std::vector<double> starts;
    for (const auto& text : rules)
        walk(text, [&](double s) {
            starts.push_back(s);
            return true;
        });
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (double s : starts)
        if (!each(s)) return;
}

// The occurrences of a row's rules; of a row without rules, its start (a series of extra dates
// alone begins at its start as a rule's does).
void expandRulesOrStart(const EKRow& row, double from, double to, const std::function<bool(double start)>& each) {
    if (!row.rules.empty()) {
        expandRules(row, from, to, each);
        return;
    }
    const double duration = row.end - row.start;
    if (row.start < to && (row.start + duration > from || (duration <= 0 && row.start >= from)) &&
        !std::binary_search(row.exdates.begin(), row.exdates.end(), row.start))
        each(row.start);
}

} // namespace

void EKExpandSeries(const EKRow& row, double from, double to,
                    const std::function<bool(double start)>& each) {
    const auto& extra = row.extraDates;
    if (extra.empty()) {
        expandRulesOrStart(row, from, to, each);
        return;
    }
    const double duration = row.end - row.start;
    double longest = std::max(duration, 0.0);
    for (const auto& x : extra) longest = std::max(longest, x.length);
    auto lengthOf = [&](const EKExtraDate& x) { return x.length >= 0 ? x.length : duration; };
    auto wanted = [&](const EKExtraDate& x) {
        const double length = lengthOf(x);
        if (!(x.start < to) || !(x.start + length > from || (length <= 0 && x.start >= from))) return false;
        return !std::binary_search(row.exdates.begin(), row.exdates.end(), x.start);
    };
    // The extra dates that can reach the range, merged into the rules' walk by start.
    auto next = std::lower_bound(extra.begin(), extra.end(), EKExtraDate{from - longest - 1, 0});
    bool stopped = false;
    expandRulesOrStart(row, from, to, [&](double s) {
        for (; next != extra.end() && next->start <= s; ++next) {
            if (next->start == s || !wanted(*next)) continue; // one the rules give is theirs
            if (!each(next->start)) return !(stopped = true);
        }
        if (!each(s)) return !(stopped = true);
        return true;
    });
    for (; !stopped && next != extra.end() && next->start < to; ++next)
        if (wanted(*next) && !each(next->start)) return;
}

double EKOccurrenceLength(const EKRow& row, double start, double otherwise) {
    auto at = std::lower_bound(row.extraDates.begin(), row.extraDates.end(), EKExtraDate{start, 0});
    return at != row.extraDates.end() && at->start == start && at->length >= 0 ? at->length : otherwise;
}

namespace {

// Seconds after a series' start that no occurrence of a count-ended daily or weekly rule
// starts beyond, when the rule lists nothing but plain week days: every week (of its interval)
// holds each day listed, the first week perhaps fewer. Absent for any other rule, which is
// walked instead.
std::optional<double> countedSpan(const struct icalrecurrencetype& r) {
    if (r.count <= 0 || r.interval < 1 || (r.freq != ICAL_DAILY_RECURRENCE && r.freq != ICAL_WEEKLY_RECURRENCE))
        return std::nullopt;
    if (r.rscale && *r.rscale) return std::nullopt;
    for (const short* list : {r.by_second, r.by_minute, r.by_hour, r.by_month_day, r.by_year_day, r.by_week_no,
                              r.by_month, r.by_set_pos})
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX) return std::nullopt;
    int days = 0;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(r.by_day[i]) != 0) return std::nullopt;
        ++days;
    }
    constexpr double kDay = 86400.0, kWeek = 7 * kDay;
    if (days == 0) return (r.count - 1.0) * r.interval * (r.freq == ICAL_DAILY_RECURRENCE ? kDay : kWeek);
    // Every other day, say, meets the listed week days in no fixed pattern.
    if (r.freq == ICAL_DAILY_RECURRENCE && r.interval != 1) return std::nullopt;
    const double weeks = std::ceil(double(r.count) / days) + 1;
    return weeks * (r.freq == ICAL_DAILY_RECURRENCE ? 1 : r.interval) * kWeek;
}

} // namespace

double EKSeriesEnd(const EKRow& row) { return EKSeriesEndFindingStarts(row, {}, nullptr); }

double EKSeriesEndFindingStarts(const EKRow& row, const std::vector<double>& places, std::vector<bool>* isStart) {
    if (isStart) isStart->assign(places.size(), false);
    if (!row.repeating()) return row.end;
    const double duration = row.end - row.start;
    double last = row.end;
    bool endless = false;
    size_t rules = 0;
    std::string counted; // the rules ended by a count, walked below
    for (const auto& text : EKSplitLines(row.rules)) {
        ++rules;
        bool failed = false;
        struct icalrecurrencetype r = readRule(EKLibicalRuleText(text), &failed);
        const EKRuleTextHeld held(r);
        if (r.count > 0) {
            // A clock span read from the start, within the floating slack of the stored times.
            if (auto span = countedSpan(r)) last = std::max(last, row.start + *span + std::max(duration, 0.0) + kEKFloatingSlack);
            else counted += (counted.empty() ? "" : "\n") + text;
            continue;
        }
        if (icaltime_is_null_time(r.until)) {
            endless = true;
            break;
        }
        // No occurrence starts after UNTIL's clock time (a date: the end of its day). An UNTIL
        // in UTC on a zoned or floating series is read by its figures, which lie within the
        // floating slack of the series' own clock.
        const struct icaltimetype& u = r.until;
        const double until = EKStoredFromWall({u.year, u.month, u.day, u.is_date ? 0 : u.hour, u.is_date ? 0 : u.minute,
                                               u.is_date ? 0 : u.second}) +
                             (u.is_date ? 86400.0 : 0.0);
        last = std::max(last, until + std::max(duration, 0.0) + kEKFloatingSlack);
    }
    for (const auto& x : row.extraDates) last = std::max(last, x.start + (x.length >= 0 ? x.length : std::max(duration, 0.0)));
    auto mark = [&](double s) {
        auto at = std::lower_bound(places.begin(), places.end(), s);
        if (at != places.end() && *at == s) (*isStart)[size_t(at - places.begin())] = true;
    };
    EKRow one = row;
    one.exdates.clear();
    one.extraDates.clear();
    // When every rule is walked for its end, that walk gives the places too.
    const bool walkedWhole = !endless && !counted.empty() && std::count(counted.begin(), counted.end(), '\n') + 1 == (long)rules;
    if (!endless && !counted.empty()) {
        one.rules = counted;
        EKExpandSeries(one, -kEKNoEnd, kEKNoEnd, [&](double s) {
            last = std::max(last, s + duration);
            if (walkedWhole && isStart) mark(s);
            return true;
        });
    }
    if (isStart && !places.empty() && !walkedWhole) {
        one.rules = row.rules;
        EKExpandSeries(one, places.front() - 1, places.back() + 1, [&](double s) {
            mark(s);
            return true;
        });
    }
    return endless ? kEKNoEnd : last;
}

std::optional<double> EKLastOccurrenceBefore(const EKRow& row, double before) {
    std::optional<double> last;
    EKRow one = row;
    one.exdates.clear();
    one.extraDates.clear();
    EKExpandSeries(one, row.start, before, [&](double s) {
        last = s;
        return true;
    });
    return last;
}

long EKCountOccurrencesBefore(const EKRow& row, double before) {
    long n = 0;
    EKRow one = row;
    one.exdates.clear();
    one.extraDates.clear();
    EKExpandSeries(one, row.start, before, [&](double) {
        ++n;
        return true;
    });
    return n;
}
