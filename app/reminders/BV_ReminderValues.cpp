#include "reminders/BV_ReminderValues.h"

#include "eventkit/EKReminder.h"

BV_ReminderValues BV_ReminderValues::of(const EKReminder& reminder) {
    BV_ReminderValues v;
    v.calendarItemIdentifier = reminder.calendarItemIdentifier();
    v.title = reminder.title;
    v.dueDateComponents = reminder.dueDateComponents;
    v.startDateComponents = reminder.startDateComponents;
    v.completed = reminder.isCompleted();
    v.completionDate = reminder.completionDate();
    v.priority = reminder.priority;
    v.hasRecurrenceRules = reminder.hasRecurrenceRules();
    return v;
}
