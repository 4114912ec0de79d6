/*
 * Connects the shared calendar chooser to the reminder tools. The store slot belongs to the
 * application delegate and the destination to the reminder list screen; both are looked up at each
 * call, so nothing is cached here.
 */
#include "reminders/BV_SelectCalendarTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "reminders/BV_ReminderListViewController.h"

namespace {

BV_ReminderListViewController* reminderList() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->theReminderListViewController.get() : nullptr;
}

} // namespace

// Gives the slot's address rather than the store; the slot itself may still hold null.
Ref<EKEventStore>* BV_SelectCalendarTableViewController::calendarStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? &app->eventStoreInDelegate_forReminder : nullptr;
}

Ref<EKCalendar> BV_SelectCalendarTableViewController::destination() const {
    const BV_ReminderListViewController* list = reminderList();
    return list ? list->destineCalendar : nullptr;
}

void BV_SelectCalendarTableViewController::setDestination(const Ref<EKCalendar>& calendar) {
    if (!isForReminder) return;
    if (BV_ReminderListViewController* list = reminderList()) list->destineCalendar = calendar;
}

bool BV_SelectCalendarTableViewController::isDestination(const EKCalendar& calendar, const EKCalendar& target) const {
    // Two objects can stand for one list, so differing addresses fall back to the identifiers.
    return &calendar == &target || calendar.calendarIdentifier() == target.calendarIdentifier();
}
