#pragma once
// The repeat rule that a repeat editor and its picker screens work on: a frequency, an
// interval, four check lists (week days, days of the month, months, positions), the monthly
// mode, a week number and an end. The editor reads an item's rule into it when its view loads
// and builds a new rule from it when the user confirms; the pickers change it in between,
// through these members only.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "eventkit/EKRecurrenceDayOfWeek.h"
#include "eventkit/EKRecurrenceEnd.h"
#include "eventkit/EKRecurrenceRule.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"

// One row of a check list. Each list fills its own value key (and name key); only `checked`
// changes after the lists are made.
struct RecurrenceChoiceEntry {
    bool checked = false;
    EKRecurrenceDayOfWeek dayOfWeekObj; // week days: 1 Sunday ... 7 Saturday, week number 0
    std::string dayOfWeekName;          // "Sunday" ... "Saturday", localized
    NSInteger dayOfMonthObj = 0;        // days of the month: 1 ... 31
    NSInteger monthOfYearObj = 0;       // months: 1 ... 12
    std::string monthName;              // "Jan" ... "Dec" ("Sept"), localized
    NSInteger positionObj = 0;          // positions: 1, 2, 3, 4, -1
    std::string positionName;           // "first" ... "last", localized
};

class RecurrenceRuleEditor {
public:
    RecurrenceRuleEditor();
    virtual ~RecurrenceRuleEditor() = default;

    // YES when two or more entries are checked.
    static bool hasMultiTrueValues(std::span<const RecurrenceChoiceEntry> entries);

    // Reads the first of an item's rules into the state; `startDate` is the item's start (its
    // day, month and week-day ordinal supply what the rule leaves out). Without rules the state
    // keeps its creation values. An item without a start (a reminder may have none) leaves the
    // start's day, month and ordinal unchecked.
    void readRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules, std::optional<NSDate> startDate);
    // A new rule from the state; sets eventSpanOption to future events.
    Ref<EKRecurrenceRule> buildRecurrenceRule();

    // The day-of-year numbers of the first `days` days of month 1-12, the same in every year:
    // counted from the year's start for January and February, from its end for later months.
    static std::vector<NSInteger> firstDaysOfTheYearOfMonth(NSInteger month, NSInteger days);

    int theFrequency = 0; // 0 Daily, 1 Weekly, 2 Monthly, 3 Yearly
    int theInterval = 0;  // 0: not set
    // Fixed lists made at creation; entries change in place.
    std::array<RecurrenceChoiceEntry, 7> dayOfWeekArray;
    std::array<RecurrenceChoiceEntry, 31> dayOfMonthArray;
    std::array<RecurrenceChoiceEntry, 12> monthOfYearArray;
    std::array<RecurrenceChoiceEntry, 5> weekNumberArray;
    bool setWeekNumberOn = false; // Monthly: NO "Each" (days of the month), YES "On the"
    int theWeekNumber = 0;        // a single week day's number: 1-4, -1 last, 0 none
    int thePosition = 0;          // index of the position last picked (0-4)
    std::optional<EKRecurrenceEnd> theEndRule;
    std::optional<NSDate> endDate;
    int endOccurrenceCount = 0; // 0 none; -1 read from a rule saved with "Never"
    int eventSpanOption = 0;    // EKSpan of every save

protected:
    int startDay = 0;   // the item's start: day of the month
    int startMonth = 0; // and month
};
