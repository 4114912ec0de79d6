/*
 * Adapts the shared repeat editor to reminders in the events store by supplying its pickers,
 * question, store and the step that applies a rule. No reminder is refused here. giveRule()
 * changes the reminder in memory only, so the save has to follow it.
 */
#include "Classes/reminder/ReminderRecurrenceViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"

Ref<UIViewController> ReminderRecurrenceViewController::makePicker(Picker kind, const Ref<RecurrenceRuleEditor>& editor) {
    return RecurrenceRuleTableViewController::makePicker(kind, editor);
}

std::string ReminderRecurrenceViewController::confirmationText() const {
    return NSLocalizedString("Are you sure you want to change a repeating rule for this event?") + "\n" +
           NSLocalizedString("Your change will apply to all future occurrences of the event.");
}

Ref<EKEventStore> ReminderRecurrenceViewController::reminderStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate : nullptr;
}

std::optional<std::string> ReminderRecurrenceViewController::refusal(const EKReminder&) const { return std::nullopt; }

void ReminderRecurrenceViewController::giveRule(EKReminder& reminder, const Ref<EKRecurrenceRule>& rule) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Clearing first makes a new rule replace the old ones, and lets a null rule end the
    // repetition.
    reminder.setRecurrenceRules({});
    const std::optional<NSDate> ownStart = reminder.startDateComponents ? reminder.startDateComponents->date() : std::nullopt;
    const NSDate start = ownStart.value_or(NSDate::date());
    // Without a rule or the utilities object the start stays where it was.
    const NSDate nextStart = app && app->theUtilities && rule ? app->theUtilities->getNextStartDateForRecurrenceRuleForDate(*rule, start)
                                                              : start;
    // The due date keeps its distance from the start.
    const std::optional<NSDate> due = reminder.dueDateComponents ? reminder.dueDateComponents->date() : std::nullopt;
    // Measured before the start is overwritten. Start 3 June and due 5 June give 172800 seconds; a
    // next start of 10 June then puts the due on 12 June. Without a due date the span is 0, and
    // the due becomes the new start day.
    const double span = due ? due->timeIntervalSinceDate(start) : 0;
    const Ref<NSCalendar> gregorian = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    const NSCalendarUnit days = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay;
    // Only year, month and day are taken, so a time of day is lost.
    reminder.dueDateComponents = gregorian->componentsFromDate(days, nextStart.dateByAddingTimeInterval(span));
    reminder.startDateComponents = gregorian->componentsFromDate(days, nextStart);
    if (rule) reminder.addRecurrenceRule(rule);
}
