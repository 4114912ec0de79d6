#pragma once
// EKRecurrenceRule: how an event or reminder repeats. Items copy the rules they are given, so
// two items never share a rule; `copy` gives an equal rule of one's own.
//
// The lists hold what the rule was made with; an empty list counts as absent. Days of the month
// run 1 to 31 and -1 to -31 (from the month's end), months 1 to 12, weeks of the year ±1..53,
// days of the year ±1..366, set positions ±1..366.
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EKRecurrenceDayOfWeek.h"
#include "eventkit/EKRecurrenceEnd.h"
#include "eventkit/EKTypes.h"
#include "foundation/Ref.h"

class EKRecurrenceRule {
public:
    EKRecurrenceRule() = default;
    // An interval below 1 is taken as 1.
    static Ref<EKRecurrenceRule> initRecurrenceWithFrequencyIntervalEnd(
        EKRecurrenceFrequency type, NSInteger interval, std::optional<EKRecurrenceEnd> end);
    static Ref<EKRecurrenceRule> initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
        EKRecurrenceFrequency type, NSInteger interval,
        std::vector<EKRecurrenceDayOfWeek> daysOfTheWeek, std::vector<NSInteger> daysOfTheMonth,
        std::vector<NSInteger> monthsOfTheYear, std::vector<NSInteger> weeksOfTheYear,
        std::vector<NSInteger> daysOfTheYear, std::vector<NSInteger> setPositions,
        std::optional<EKRecurrenceEnd> end);

    Ref<EKRecurrenceRule> copy() const { return std::make_shared<EKRecurrenceRule>(*this); }

    EKRecurrenceFrequency frequency = EKRecurrenceFrequencyDaily;
    NSInteger interval = 1;
    // 0: the calendar's own first week day; otherwise 1 Sunday ... 7 Saturday.
    NSInteger firstDayOfTheWeek = 0;
    std::vector<EKRecurrenceDayOfWeek> daysOfTheWeek;
    std::vector<NSInteger> daysOfTheMonth;
    std::vector<NSInteger> monthsOfTheYear;
    std::vector<NSInteger> weeksOfTheYear;
    std::vector<NSInteger> daysOfTheYear;
    std::vector<NSInteger> setPositions;
    // Absent: the rule does not end.
    std::optional<EKRecurrenceEnd> recurrenceEnd;
    // The calendar of the item the rule belongs to (set when the item is saved).
    std::string calendarIdentifier;
    // An end read from a file: its UNTIL value as the file gave it ("20260330T090000Z"), with
    // the rule and end date it was read as; written back while the rule and its end are those.
    struct UntilAsRead {
        std::string value, rule;
        double end = 0;
        bool operator==(const UntilAsRead&) const = default;
    };
    std::optional<UntilAsRead> untilAsRead;
    // The UNTIL value to write: the one read while the rule is unchanged, else none.
    std::optional<std::string> untilAsWritten() const;

    // The rule as an iCalendar RRULE value ("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE"), without its
    // end (the writer adds COUNT or UNTIL in the item's own terms).
    std::string iCalendarRuleTextWithoutEnd() const;

    bool operator==(const EKRecurrenceRule&) const = default;
};
