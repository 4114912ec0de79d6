#pragma once
// The fields of a reminder that the duplicate test reads, as plain values: the test and the
// scan run on these, without a store or a screen. They are kept small, so that a list of tens
// of thousands of them is quick to take and to walk.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

class EKReminder;

// What the duplicate test compares of a due or start date: the day, the time of day, and
// whether a time zone fixes it. Fields not given hold NSDateComponentUndefined, as in the
// components they come from.
struct BV_ReminderDate {
    NSInteger year = NSDateComponentUndefined;
    NSInteger month = NSDateComponentUndefined;
    NSInteger day = NSDateComponentUndefined;
    NSInteger hour = NSDateComponentUndefined;
    NSInteger minute = NSDateComponentUndefined;
    bool zoned = false;

    BV_ReminderDate() = default;
    BV_ReminderDate(const NSDateComponents& c) // NOLINT: taken wherever components are given
        : year(c.year), month(c.month), day(c.day), hour(c.hour), minute(c.minute), zoned(bool(c.timeZone)) {}
};

struct BV_ReminderValues {
    std::string calendarItemIdentifier;
    std::optional<std::string> title; // none: untitled ("" is a title)
    std::optional<BV_ReminderDate> due;
    std::optional<BV_ReminderDate> start;
    bool completed = false;
    bool hasRecurrenceRules = false;
    std::optional<NSDate> completionDate;
    NSInteger priority = 0;

    // The values of a store's reminder. The store keeps a title for every reminder.
    static BV_ReminderValues of(const EKReminder& reminder);
    // The values of each of a list's reminders, in its order: what a scan of the list reads.
    static std::vector<BV_ReminderValues> ofReminders(const std::vector<Ref<EKReminder>>& reminders);
};
