/*
 * Fills in the application's reminder store if it is still unset, then adds the list there;
 * without an application delegate the store passed on is null.
 */
#include "reminders/BV_MyEKCalendarChooser.h"

#include "Classes/QuillbookAppDelegate.h"

Ref<EKCalendar> BV_MyEKCalendarChooser::addAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !app->eventStoreInDelegate_forReminder)
        app->eventStoreInDelegate_forReminder = QuillbookAppDelegate::sharedEventStoreForReminder();
    return addReminderList(app ? app->eventStoreInDelegate_forReminder : nullptr, false);
}
