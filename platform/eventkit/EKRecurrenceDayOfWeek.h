#pragma once
// EKRecurrenceDayOfWeek: a week day of a repeat rule (1 Sunday ... 7 Saturday), with an optional
// week number: 0 every such day, 1 to 53 the n-th of the month or year, -1 to -53 counted from
// the end. A value.
#include "eventkit/EKTypes.h"

class EKRecurrenceDayOfWeek {
public:
    EKRecurrenceDayOfWeek() = default;
    static EKRecurrenceDayOfWeek dayOfWeek(EKWeekday dayOfTheWeek);
    static EKRecurrenceDayOfWeek dayOfWeekWeekNumber(EKWeekday dayOfTheWeek, NSInteger weekNumber);

    EKWeekday dayOfTheWeek() const { return day_; }
    NSInteger weekNumber() const { return weekNumber_; }

    bool operator==(const EKRecurrenceDayOfWeek&) const = default;

private:
    EKWeekday day_ = EKSunday;
    NSInteger weekNumber_ = 0;
};
