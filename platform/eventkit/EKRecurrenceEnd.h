#pragma once
// EKRecurrenceEnd: where a repeat rule stops, at a date or after a number of occurrences. A
// value: rules copy it. An end date covers its whole day (in the event's zone); an occurrence
// count below 1 (the application writes -1 for "Never") means the rule does not end.
#include <optional>
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"

class EKRecurrenceEnd {
public:
    static EKRecurrenceEnd recurrenceEndWithEndDate(NSDate endDate);
    static EKRecurrenceEnd recurrenceEndWithOccurrenceCount(NSInteger occurrenceCount);

    // Set for an end by date; absent for an end by count.
    const std::optional<NSDate>& endDate() const { return endDate_; }
    // 0 for an end by date; the count as given (-1 kept) otherwise.
    NSInteger occurrenceCount() const { return occurrenceCount_; }
    // Whether the end actually stops the rule (a date, or a count of at least 1).
    bool ends() const { return endDate_.has_value() || occurrenceCount_ >= 1; }

    bool operator==(const EKRecurrenceEnd&) const = default;

private:
    std::optional<NSDate> endDate_;
    NSInteger occurrenceCount_ = 0;
};
