/*
 * Turns a repeat rule into check marks and numbers that picker screens can edit, and turns those
 * back into a new rule. The constructor fills the fixed rows, reading ticks rows and copies
 * frequency, interval and end, and building collects the ticked rows into the lists the chosen
 * frequency uses. Reading sets ticks but clears none, so it expects a freshly made object. The two
 * directions must agree: some choices, such as the n-th day of a month, are written in a form that
 * reading has to recognise again.
 */
#include "Classes/events/RecurrenceRuleEditor.h"

#include <algorithm>
#include "Classes/MyUtilities.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"

namespace {

bool contains(const std::vector<NSInteger>& list, NSInteger value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

long checkedCount(std::span<const RecurrenceChoiceEntry> entries) {
    return std::count_if(entries.begin(), entries.end(),
                         [](const RecurrenceChoiceEntry& e) { return e.checked; });
}

} // namespace

RecurrenceRuleEditor::RecurrenceRuleEditor() {
    static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May",  "Jun",
                                         "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
    static const char* const positions[] = {"first", "second", "third", "fourth", "last"};
    // Runs parallel to the names above. -1 is the last occurrence, counted from the end, and it
    // sits last, so a build that looks at the front position prefers a ticked 1-4.
    static const NSInteger positionValues[] = {1, 2, 3, 4, -1};
    // Rows are in weekday order, index 0 being Sunday with value 1. Reading and building convert
    // with index + 1, so the order must not change.
    for (size_t i = 0; i < dayOfWeekArray.size(); ++i) {
        dayOfWeekArray[i].dayOfWeekObj = EKRecurrenceDayOfWeek::dayOfWeek(EKWeekday(i + 1));
        dayOfWeekArray[i].dayOfWeekName = NSLocalizedString(days[i]);
    }
    for (size_t i = 0; i < dayOfMonthArray.size(); ++i) dayOfMonthArray[i].dayOfMonthObj = NSInteger(i + 1);
    for (size_t i = 0; i < monthOfYearArray.size(); ++i) {
        monthOfYearArray[i].monthOfYearObj = NSInteger(i + 1);
        monthOfYearArray[i].monthName = NSLocalizedString(months[i]);
    }
    for (size_t i = 0; i < weekNumberArray.size(); ++i) {
        weekNumberArray[i].positionObj = positionValues[i];
        weekNumberArray[i].positionName = NSLocalizedString(positions[i]);
    }
}

bool RecurrenceRuleEditor::hasMultiTrueValues(std::span<const RecurrenceChoiceEntry> entries) {
    return checkedCount(entries) >= 2;
}

void RecurrenceRuleEditor::readRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules,
                                               std::optional<NSDate> startDate) {
    // The start's parts are reset and filled before the early return for missing rules, so they
    // are current even when nothing else is read. 0 means no start and fails the range checks
    // below.
    startDay = 0;
    startMonth = 0;
    if (startDate) {
        const Ref<NSCalendar> gregorian = NSCalendar::calendarWithIdentifier(NSGregorianCalendar);
        const NSDateComponents start = gregorian->componentsFromDate(
            NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, *startDate);
        startDay = int(start.day);
        startMonth = int(start.month);
    }
    if (rules.empty() || !rules.front()) return;
    const EKRecurrenceRule& rule = *rules.front();

    // An interval below 1 is raised to 1, so a rule that was read leaves a usable step.
    theInterval = rule.interval < 1 ? 1 : int(rule.interval);
    theFrequency = int(rule.frequency);

    // Days of the month: those listed (an entry for each of 1-31), else the start's day.
    if (rule.daysOfTheMonth.empty()) {
        if (startDay >= 1 && startDay <= 31) dayOfMonthArray[startDay - 1].checked = true;
    } else {
        // Rows match by value, so a day counted from the month's end, such as -1, ticks no row
        // here.
        for (RecurrenceChoiceEntry& e : dayOfMonthArray)
            if (contains(rule.daysOfTheMonth, e.dayOfMonthObj)) e.checked = true;
    }

    // Week days; the last one's week number stays.
    for (const EKRecurrenceDayOfWeek& d : rule.daysOfTheWeek) {
        // The range check guards the array index. Each pass overwrites theWeekNumber, so for
        // several week days the last one's number wins, 0 included.
        if (d.dayOfTheWeek() >= 1 && d.dayOfTheWeek() <= 7) dayOfWeekArray[d.dayOfTheWeek() - 1].checked = true;
        theWeekNumber = int(d.weekNumber());
    }

    // Positions.
    auto checkPosition = [&](NSInteger value) {
        // Ticking a position also switches the monthly mode to "On the". A value outside 1-4 and
        // -1 matches no row and leaves the mode alone, so a rule for just the 15th stays "Each".
        for (RecurrenceChoiceEntry& e : weekNumberArray)
            if (e.positionObj == value) {
                e.checked = true;
                setWeekNumberOn = true;
            }
    };
    // Explicit positions win. Without them the start's ordinal is used, unless the rule has days
    // of the month and no week days.
    if (!rule.setPositions.empty()) {
        for (RecurrenceChoiceEntry& e : weekNumberArray)
            if (contains(rule.setPositions, e.positionObj)) {
                e.checked = true;
                setWeekNumberOn = true;
            }
    } else if (rule.daysOfTheMonth.empty() || !rule.daysOfTheWeek.empty()) {
        if (startDate) checkPosition(MyUtilities().getWeekOrdinalNumber(*startDate));
    } else if (rule.daysOfTheMonth.size() == 1) {
        // "On the" n-th day, as building writes it: one day of the month and every week day.
        // A rule of several days of the month stays an "Each" rule.
        checkPosition(rule.daysOfTheMonth.front());
        for (RecurrenceChoiceEntry& e : dayOfWeekArray) e.checked = true;
    }

    // Months: those listed, else the start's month.
    if (rule.monthsOfTheYear.empty()) {
        if (startMonth >= 1 && startMonth <= 12) monthOfYearArray[startMonth - 1].checked = true;
    } else {
        for (RecurrenceChoiceEntry& e : monthOfYearArray)
            if (contains(rule.monthsOfTheYear, e.monthOfYearObj)) e.checked = true;
    }

    // All three end fields are overwritten together, so a rule without an end clears any earlier
    // date or count.
    theEndRule = rule.recurrenceEnd;
    endDate = rule.recurrenceEnd ? rule.recurrenceEnd->endDate() : std::nullopt;
    endOccurrenceCount = rule.recurrenceEnd ? int(rule.recurrenceEnd->occurrenceCount()) : 0;
}

std::vector<NSInteger> RecurrenceRuleEditor::firstDaysOfTheYearOfMonth(NSInteger month, NSInteger days) {
    // Days in a common year; February's 29th only moves the later months, which are therefore
    // counted back from the year's last day (-1), where leap years agree.
    static const NSInteger lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<NSInteger> out;
    if (month < 1 || month > 12) return out;
    // January starts at 1 and February at 32, whatever the year's length.
    if (month <= 2) {
        NSInteger first = 1;
        for (NSInteger m = 1; m < month; ++m) first += lengths[m - 1];
        for (NSInteger i = 0; i < days; ++i) out.push_back(first + i);
    } else {
        // For March the lengths from March to December add up to 306, so three days give -306,
        // -305, -304. A month outside 1-12 has already returned an empty list.
        NSInteger fromEnd = 0; // days from the month's first day to the year's end, inclusive
        for (NSInteger m = month; m <= 12; ++m) fromEnd += lengths[m - 1];
        for (NSInteger i = 0; i < days; ++i) out.push_back(-fromEnd + i);
    }
    return out;
}

Ref<EKRecurrenceRule> RecurrenceRuleEditor::buildRecurrenceRule() {
    eventSpanOption = EKSpanFutureEvents;
    std::vector<EKRecurrenceDayOfWeek> weekDays;
    std::vector<NSInteger> monthDays, months, positions;
    auto checkedPositions = [&] {
        for (const RecurrenceChoiceEntry& e : weekNumberArray)
            if (e.checked) positions.push_back(e.positionObj);
    };
    EKRecurrenceFrequency frequency = EKRecurrenceFrequencyDaily;
    // Each frequency reads just its own lists; ticks in the others are ignored. Daily, and any
    // unknown value, leaves all the lists empty.
    switch (theFrequency) {
    case 1:
        for (const RecurrenceChoiceEntry& e : dayOfWeekArray)
            if (e.checked) weekDays.push_back(e.dayOfWeekObj);
        frequency = EKRecurrenceFrequencyWeekly;
        break;
    case 2:
        if (setWeekNumberOn) {
            // With several week days the set positions do the choosing, so each day gets week
            // number 0. A lone day takes theWeekNumber, because the early return below passes no
            // positions.
            const bool several = hasMultiTrueValues(dayOfWeekArray);
            for (size_t i = 0; i < dayOfWeekArray.size(); ++i)
                if (dayOfWeekArray[i].checked)
                    weekDays.push_back(EKRecurrenceDayOfWeek::dayOfWeekWeekNumber(
                        EKWeekday(i + 1), several ? 0 : theWeekNumber));
            checkedPositions();
        } else {
            for (const RecurrenceChoiceEntry& e : dayOfMonthArray)
                if (e.checked) monthDays.push_back(e.dayOfMonthObj);
        }
        frequency = EKRecurrenceFrequencyMonthly;
        break;
    case 3:
        for (const RecurrenceChoiceEntry& e : monthOfYearArray)
            if (e.checked) months.push_back(e.monthOfYearObj);
        for (size_t i = 0; i < dayOfWeekArray.size(); ++i)
            if (dayOfWeekArray[i].checked)
                weekDays.push_back(EKRecurrenceDayOfWeek::dayOfWeekWeekNumber(EKWeekday(i + 1), theWeekNumber));
        checkedPositions();
        frequency = EKRecurrenceFrequencyYearly;
        break;
    default:
        break;
    }

    // A nonzero count takes precedence over an end date. With neither, the count is -1, the same
    // value a rule saved with "Never" reads back as.
    EKRecurrenceEnd end = endOccurrenceCount != 0
                              ? EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(endOccurrenceCount)
                          : endDate ? EKRecurrenceEnd::recurrenceEndWithEndDate(*endDate)
                                    : EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(-1);

    if (weekDays.size() < 2 || frequency == EKRecurrenceFrequencyWeekly) {
        // A single week day carries its position as its week number.
        return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
            frequency, theInterval, weekDays, monthDays, months, {}, {}, {}, end);
    }

    // Several week days: the position picks among their dates, and the days of the month
    // narrow those dates to the part of the month where the position can fall. Without a
    // checked position (a rule read from elsewhere) the week number stands in, else "first".
    const size_t kinds = weekDays.size();
    if (positions.empty() && (kinds == 2 || kinds == 5 || kinds == 7))
        positions.push_back(theWeekNumber != 0 ? theWeekNumber : 1);
    // The front position alone sizes the day ranges below. -1 is not byPosition, so "last" adds no
    // day range and is picked from the whole month.
    const NSInteger p = positions.empty() ? 0 : positions.front();
    const bool byPosition = p >= 1 && p <= 4;
    switch (kinds) {
    case 7: // "day": the p-th day of the month
        // The position becomes the day itself: "third" gives day 3 and "last" gives -1. Week days
        // and positions are emptied, which leaves the single-day form that reading turns back into
        // seven ticked week days.
        monthDays = {p};
        weekDays.clear();
        positions.clear();
        break;
    case 2: // "weekend day"
        // In a month starting on Monday the first weekend day is the 6th and the second the 7th,
        // hence those limits. The third and fourth use the wider limits 14 and 21, which still
        // contain them.
        if (byPosition)
            for (NSInteger d = 1, last = p == 1 ? 6 : p == 2 ? 7 : 7 * (p - 1); d <= last; ++d)
                monthDays.push_back(d);
        break;
    case 5: // "weekday"
        // A weekend can delay the p-th weekday by two days at most: in a month starting on
        // Saturday the first is the 3rd and the fourth the 6th.
        if (byPosition)
            for (NSInteger d = 1; d <= p + 2; ++d) monthDays.push_back(d);
        break;
    default:
        break;
    }

    std::vector<NSInteger> yearDays;
    // Yearly weekday rules also list the same first p + 2 days as days of the year, for each
    // ticked month. With no month ticked the list stays empty.
    if (frequency == EKRecurrenceFrequencyYearly && weekDays.size() == 5 && byPosition)
        for (NSInteger m : months)
            for (NSInteger d : firstDaysOfTheYearOfMonth(m, p + 2)) yearDays.push_back(d);

    return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
        frequency, theInterval, weekDays, monthDays, months, {}, yearDays, positions, end);
}
