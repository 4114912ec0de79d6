// Repeat rules walked by calendar arithmetic: the occurrences libical's iterator gives for the
// rules people write (every n days, weeks on listed days, months on listed or numbered days,
// years in listed months), without the ICU calendar it moves by each step.
//
// The walk follows the iterator's way where it differs from a plain reading of RFC 5545, since
// a series must keep the occurrences it always had:
// - a rule's periods (days, weeks, months, years) are counted from the start's; the first week
//   of a weekly rule with listed days is the one holding the start moved to the first listed
//   day as libical moves it (which for some week starts is the week before);
// - a monthly or yearly rule without days of the month takes the start's day; a yearly rule
//   without months takes the start's month, also with listed days of the month;
// - numbered week days count within the month for monthly rules and yearly rules with months,
//   within the year otherwise; listed days of the month then narrow them down;
// - a daily rule's days of the month are matched as written (one from the end matches none);
// - occurrences before the start are left out, and none falls after 2582, libical's last year;
// - an UNTIL date ends the series before that day, an UNTIL time (UTC or not) is compared by its
//   figures with the clock times;
// - a monthly or yearly rule whose periods hold no day up to that year gives nothing at all,
//   where a daily or weekly one gives its start.
#include <libical/ical.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>
#include "eventkit/EKInternal.h"

namespace {

constexpr int kLastYear = 2582;
constexpr int kFirstStartYear = 1600, kLastStartYear = 2500;

long long floorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int floorMod(long long a, int b) { return int(a - floorDiv(a, b) * b); }

bool isLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(long long y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}
// As libical counts week days: 1 Sunday to 7 Saturday.
int weekdayOf(long long day) { return floorMod(day + 4, 7) + 1; }

struct Date {
    int year, month, day;
};
Date dateOf(long long day) {
    Date d;
    EKCivilFromDays(day, &d.year, &d.month, &d.day);
    return d;
}

struct WeekDay {
    int weekday, position; // position 0: every such day of the period
};

struct Rule {
    int freq = 0, interval = 1, count = 0;
    bool hasUntil = false, untilIsDate = false;
    long long untilDay = 0;
    int untilSecond = 0;
    int weekStart = ICAL_MONDAY_WEEKDAY;
    std::vector<WeekDay> days;  // as libical orders them: by the week's start
    std::vector<int> monthDays; // 1 to 31, -1 the last
    std::vector<int> months;
    unsigned monthMask = 0; // bit m: month m listed
};

std::vector<int> listOf(const short* values, int size) {
    std::vector<int> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
    return out;
}

// The rule as the walk takes it; false for a rule it does not take.
bool ruleOf(const struct icalrecurrencetype& r, Rule* out) {
    if (r.freq < ICAL_DAILY_RECURRENCE || r.freq > ICAL_YEARLY_RECURRENCE) return false;
    if (r.rscale || r.skip != ICAL_SKIP_OMIT || r.interval < 1 || r.count < 0) return false;
    for (const short* list : {r.by_second, r.by_minute, r.by_hour, r.by_year_day, r.by_week_no, r.by_set_pos})
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX) return false;
    if (r.week_start < ICAL_SUNDAY_WEEKDAY || r.week_start > ICAL_SATURDAY_WEEKDAY) return false;
    Rule rule;
    rule.freq = r.freq;
    rule.interval = r.interval;
    rule.count = r.count;
    rule.weekStart = r.week_start;
    if (!icaltime_is_null_time(r.until)) {
        const struct icaltimetype& u = r.until;
        if (u.year < 1 || u.month < 1 || u.month > 12 || u.day < 1 || u.day > daysInMonth(u.year, u.month)) return false;
        rule.hasUntil = true;
        rule.untilIsDate = u.is_date;
        rule.untilDay = EKDaysFromCivil(u.year, u.month, u.day);
        if (!u.is_date) {
            if (u.hour < 0 || u.hour > 23 || u.minute < 0 || u.minute > 59 || u.second < 0 || u.second > 59) return false;
            rule.untilSecond = u.hour * 3600 + u.minute * 60 + u.second;
        }
    }
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int weekday = (int)icalrecurrencetype_day_day_of_week(r.by_day[i]);
        const int position = icalrecurrencetype_day_position(r.by_day[i]);
        if (weekday < 1 || weekday > 7) return false;
        // Numbered days in daily and weekly rules are read apart from RFC 5545 by libical.
        if (position != 0 && (r.freq == ICAL_DAILY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE)) return false;
        rule.days.push_back({weekday, position});
    }
    if (r.freq == ICAL_WEEKLY_RECURRENCE) {
        // Each listed day once, in the order of the week: libical steps through the list.
        for (size_t i = 1; i < rule.days.size(); ++i)
            if (floorMod(rule.days[i].weekday - rule.weekStart, 7) <= floorMod(rule.days[i - 1].weekday - rule.weekStart, 7))
                return false;
    }
    rule.monthDays = listOf(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    for (int d : rule.monthDays)
        if (d == 0 || d > 31 || d < -31) return false;
    if (!rule.monthDays.empty() && r.freq == ICAL_WEEKLY_RECURRENCE) return false; // no iterator
    rule.months = listOf(r.by_month, ICAL_BY_MONTH_SIZE);
    for (int m : rule.months) {
        if (m < 1 || m > 12) return false; // a leap month of another calendar
        rule.monthMask |= 1u << m;
    }
    *out = std::move(rule);
    return true;
}

// Days of the year (or of a month) as a set, for the expansion of one period.
class DaySet {
public:
    void clear() { std::fill(std::begin(bits_), std::end(bits_), 0); }
    void set(int i, bool on) {
        if (on) bits_[i / 64] |= uint64_t(1) << (i % 64);
        else bits_[i / 64] &= ~(uint64_t(1) << (i % 64));
    }
    bool has(int i) const { return (bits_[i / 64] >> (i % 64)) & 1; }

private:
    uint64_t bits_[6] = {};
};

class Walker {
public:
    Walker(Rule rule, double startWall) : rule_(std::move(rule)) {
        const EKWall w = EKWallFromStored(startWall);
        start_ = {w.year, w.month, w.day};
        startDay_ = EKDaysFromCivil(w.year, w.month, w.day);
        second_ = w.hour * 3600 + w.minute * 60 + w.second;
    }

    bool startTaken() const { return start_.year >= kFirstStartYear && start_.year <= kLastStartYear; }

    EKCivilWalk walk(double skipBefore, const std::function<bool(double)>& visit) {
        long long first = 0, step = rule_.interval; // periods: days, week starts, months or years
        switch (rule_.freq) {
        case ICAL_DAILY_RECURRENCE: first = startDay_; break;
        case ICAL_WEEKLY_RECURRENCE: first = firstWeek(), step *= 7; break;
        case ICAL_MONTHLY_RECURRENCE: first = start_.year * 12LL + start_.month - 1; break;
        default: first = start_.year; break;
        }
        // libical makes no iterator for a monthly or yearly rule whose periods hold no day.
        if (rule_.freq == ICAL_MONTHLY_RECURRENCE || rule_.freq == ICAL_YEARLY_RECURRENCE) {
            bool any = false;
            for (long long p = first; !any && yearOfPeriod(p) <= kLastYear; p += step)
                if (p == first || periodListed(p)) any = (expand(p), !days_.empty());
            if (!any) return EKCivilWalk::Ended;
        }
        // Without a count nothing before the range needs walking: the walk starts at the period
        // that holds `skipBefore`.
        long long k = 0;
        if (rule_.count == 0 && skipBefore > startWall()) {
            const long long skipDay = floorDiv((long long)std::floor(skipBefore + NSTimeIntervalSince1970), 86400);
            const Date skip = dateOf(skipDay);
            long long at = skipDay;
            if (rule_.freq == ICAL_MONTHLY_RECURRENCE) at = skip.year * 12LL + skip.month - 1;
            if (rule_.freq == ICAL_YEARLY_RECURRENCE) at = skip.year;
            k = std::max(0LL, floorDiv(at - first, step));
        }
        const bool fromStart = k == 0;
        long yielded = 0;
        for (long long p = first + k * step;; p += step) {
            if (yearOfPeriod(p) > kLastYear) break;
            if (p != first && !periodListed(p)) continue;
            expand(p);
            for (long long day : days_) {
                if (day < startDay_) continue;
                const Date d = dateOf(day);
                if (d.year > kLastYear || !beforeUntil(day)) return end(yielded, fromStart);
                if (!passes(day, d)) continue;
                ++yielded;
                if (!visit(wallOf(day))) return EKCivilWalk::Stopped;
                if (rule_.count > 0 && yielded >= rule_.count) return EKCivilWalk::Ended;
            }
        }
        return end(yielded, fromStart);
    }

private:
    static EKCivilWalk end(long yielded, bool fromStart) {
        return yielded == 0 && fromStart ? EKCivilWalk::Empty : EKCivilWalk::Ended;
    }

    double startWall() const { return double(startDay_ * 86400 + second_) - NSTimeIntervalSince1970; }
    double wallOf(long long day) const { return double(day * 86400 + second_) - NSTimeIntervalSince1970; }

    // The start of the first week a weekly rule walks, as libical moves the start to the first
    // listed day.
    long long firstWeek() const {
        if (rule_.days.empty()) return startDay_;
        const int day = weekdayOf(startDay_), listed = rule_.days[0].weekday;
        int move = listed - day;
        if (move != 0 && day < rule_.weekStart) move -= 7;
        const long long anchor = (day < listed && move >= 0) || move < 0 ? startDay_ + move : startDay_;
        return anchor - floorMod(weekdayOf(anchor) - rule_.weekStart, 7);
    }

    int yearOfPeriod(long long p) const {
        switch (rule_.freq) {
        case ICAL_MONTHLY_RECURRENCE: return int(floorDiv(p, 12));
        case ICAL_YEARLY_RECURRENCE: return int(p);
        default: return dateOf(p).year;
        }
    }

    // A monthly rule with months walks the listed ones of its months only.
    bool periodListed(long long p) const {
        if (rule_.freq != ICAL_MONTHLY_RECURRENCE || rule_.months.empty()) return true;
        return rule_.monthMask >> (floorMod(p, 12) + 1) & 1;
    }

    bool beforeUntil(long long day) const {
        if (!rule_.hasUntil) return true;
        if (rule_.untilIsDate) return day < rule_.untilDay;
        return day < rule_.untilDay || (day == rule_.untilDay && second_ <= rule_.untilSecond);
    }

    // The parts that narrow a period's days down rather than name them.
    bool passes(long long day, const Date& d) const {
        if (!rule_.months.empty() && rule_.freq != ICAL_YEARLY_RECURRENCE && !(rule_.monthMask >> d.month & 1))
            return false;
        if (rule_.freq != ICAL_DAILY_RECURRENCE) return true;
        if (!rule_.days.empty()) {
            const int weekday = weekdayOf(day);
            if (std::none_of(rule_.days.begin(), rule_.days.end(), [&](const WeekDay& w) { return w.weekday == weekday; }))
                return false;
        }
        return rule_.monthDays.empty() || std::find(rule_.monthDays.begin(), rule_.monthDays.end(), d.day) != rule_.monthDays.end();
    }

    // The days of period `p`, ascending, in days_.
    void expand(long long p) {
        days_.clear();
        switch (rule_.freq) {
        case ICAL_DAILY_RECURRENCE: days_.push_back(p); return;
        case ICAL_WEEKLY_RECURRENCE:
            if (rule_.days.empty()) days_.push_back(p);
            for (const WeekDay& w : rule_.days) days_.push_back(p + floorMod(w.weekday - rule_.weekStart, 7));
            return;
        case ICAL_MONTHLY_RECURRENCE: expandMonth(int(floorDiv(p, 12)), floorMod(p, 12) + 1); return;
        default: expandYear(int(p)); return;
        }
    }

    // Sets in `set` the days of one month (its first at `offset` + 1) that the listed days of the
    // month name, the start's day when none are listed.
    void monthDaysInto(DaySet& set, int year, int month, int offset) const {
        const int length = daysInMonth(year, month);
        auto one = [&](int d) {
            if (std::abs(d) > length) return;
            set.set(offset + (d > 0 ? d : length + d + 1), true);
        };
        if (rule_.monthDays.empty()) one(start_.day);
        for (int d : rule_.monthDays) one(d);
    }

    // Sets in `set` the listed week days of the `length` days from `offset` + 1, whose first
    // is a `firstWeekday`: numbered ones counted within those days.
    void weekDaysInto(DaySet& set, int offset, int length, int firstWeekday) const {
        const int lastWeekday = (firstWeekday - 1 + length - 1) % 7 + 1;
        for (const WeekDay& w : rule_.days) {
            const int first = (w.weekday + 7 - firstWeekday) % 7 + 1;
            const int last = length - (lastWeekday + 7 - w.weekday) % 7;
            if (w.position == 0) {
                for (int d = first; d <= length; d += 7) set.set(offset + d, true);
            } else if (w.position > 0) {
                const int d = first + (w.position - 1) * 7;
                if (d <= last) set.set(offset + d, true);
            } else {
                const int d = last + (w.position + 1) * 7;
                if (d >= first) set.set(offset + d, true);
            }
        }
    }

    // Within the `length` days from `offset` + 1, `days` becomes the week days of `week`, or
    // only those of them it already holds (`narrow`).
    static void applyWeekDays(DaySet& days, const DaySet& week, int offset, int length, bool narrow) {
        for (int d = offset + 1; d <= offset + length; ++d) days.set(d, week.has(d) && (!narrow || days.has(d)));
    }

    void expandMonth(int year, int month) {
        const int length = daysInMonth(year, month);
        const long long day1 = EKDaysFromCivil(year, month, 1);
        DaySet set;
        monthDaysInto(set, year, month, 0);
        if (!rule_.days.empty()) {
            DaySet week;
            weekDaysInto(week, 0, length, weekdayOf(day1));
            applyWeekDays(set, week, 0, length, !rule_.monthDays.empty());
        }
        for (int d = 1; d <= length; ++d)
            if (set.has(d)) days_.push_back(day1 + d - 1);
    }

    void expandYear(int year) {
        const long long jan1 = EKDaysFromCivil(year, 1, 1);
        const int length = isLeap(year) ? 366 : 365;
        auto offsetOf = [&](int month) { return int(EKDaysFromCivil(year, month, 1) - jan1); };
        DaySet set;
        const std::vector<int> months = rule_.months.empty() ? std::vector<int>{start_.month} : rule_.months;
        for (int m : months) monthDaysInto(set, year, m, offsetOf(m));
        if (!rule_.days.empty()) {
            const bool narrow = !rule_.monthDays.empty();
            DaySet week;
            if (!rule_.months.empty()) {
                for (int m : rule_.months) {
                    const int offset = offsetOf(m), days = daysInMonth(year, m);
                    weekDaysInto(week, offset, days, weekdayOf(jan1 + offset));
                    applyWeekDays(set, week, offset, days, narrow);
                }
            } else {
                weekDaysInto(week, 0, length, weekdayOf(jan1));
                applyWeekDays(set, week, 0, length, narrow);
            }
        }
        for (int d = 1; d <= length; ++d)
            if (set.has(d)) days_.push_back(jan1 + d - 1);
    }

    Rule rule_;
    Date start_{};
    long long startDay_ = 0;
    int second_ = 0;
    std::vector<long long> days_;
};

} // namespace

EKCivilWalk EKWalkRuleOnCivilCalendar(const icalrecurrencetype& r, double startWall, double skipBefore,
                                      const std::function<bool(double wall)>& visit) {
    Rule rule;
    if (!ruleOf(r, &rule)) return EKCivilWalk::NotTaken;
    Walker walker(std::move(rule), startWall);
    if (!walker.startTaken()) return EKCivilWalk::NotTaken;
    return walker.walk(skipBefore, visit);
}
