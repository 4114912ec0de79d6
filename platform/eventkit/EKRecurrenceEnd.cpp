/*
 * Builds a rule's end from a date or a count, leaving the other field default.
 */
#include "eventkit/EKRecurrenceEnd.h"

EKRecurrenceEnd EKRecurrenceEnd::recurrenceEndWithEndDate(NSDate endDate) {
    EKRecurrenceEnd e;
    e.endDate_ = endDate;
    return e;
}

EKRecurrenceEnd EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(NSInteger occurrenceCount) {
    EKRecurrenceEnd e;
    // Unclamped, so 0 makes ends() false.
    e.occurrenceCount_ = occurrenceCount;
    return e;
}
