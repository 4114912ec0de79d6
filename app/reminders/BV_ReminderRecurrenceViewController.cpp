#include "reminders/BV_ReminderRecurrenceViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKReminder.h"

void BV_ReminderRecurrenceViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !app->selectedReminders.empty() && app->selectedReminders.front())
        readRuleOfReminder(*app->selectedReminders.front());
}

void BV_ReminderRecurrenceViewController::readRuleOfReminder(const EKReminder& reminder) {
    std::optional<NSDate> start;
    if (reminder.startDateComponents) start = reminder.startDateComponents->date();
    readRecurrenceRules(reminder.recurrenceRules(), start);
}
