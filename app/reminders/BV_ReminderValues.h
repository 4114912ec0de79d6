#pragma once
// The fields of a reminder that the duplicate test reads, as plain values: the test and the
// scan run on these, without a store or a screen.
#include <optional>
#include <string>
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSObjCRuntime.h"

class EKReminder;

struct BV_ReminderValues {
    std::string calendarItemIdentifier;
    std::optional<std::string> title; // none: untitled ("" is a title)
    std::optional<NSDateComponents> dueDateComponents;
    std::optional<NSDateComponents> startDateComponents;
    bool completed = false;
    std::optional<NSDate> completionDate;
    NSInteger priority = 0;
    bool hasRecurrenceRules = false;

    // The values of a store's reminder. The store keeps a title for every reminder.
    static BV_ReminderValues of(const EKReminder& reminder);
};
