/*
 * Both factories build the value through one path: the plain one passes week number 0, and the
 * numbers are stored as given.
 */
#include "eventkit/EKRecurrenceDayOfWeek.h"

EKRecurrenceDayOfWeek EKRecurrenceDayOfWeek::dayOfWeek(EKWeekday dayOfTheWeek) {
    return dayOfWeekWeekNumber(dayOfTheWeek, 0);
}

EKRecurrenceDayOfWeek EKRecurrenceDayOfWeek::dayOfWeekWeekNumber(EKWeekday dayOfTheWeek,
                                                                 NSInteger weekNumber) {
    EKRecurrenceDayOfWeek d;
    d.day_ = dayOfTheWeek;
    d.weekNumber_ = weekNumber;
    return d;
}
