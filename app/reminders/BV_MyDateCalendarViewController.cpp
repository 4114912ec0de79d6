/*
 * Fills the hooks of the base month calendar with the reminders' own header, delegate, store and
 * editor. The header's buttons come back here and move the shown month by one in either direction.
 */
#include "reminders/BV_MyDateCalendarViewController.h"

#include "Classes/QuillbookAppDelegate.h"

void BV_MyDateCalendarViewController::nextButtonClick(BV_SupplementViewForCalendar&) { showMonthsFromCurrent(1); }

void BV_MyDateCalendarViewController::previousButtonClick(BV_SupplementViewForCalendar&) { showMonthsFromCurrent(-1); }

void BV_MyDateCalendarViewController::connectHeader(MonthCalendarHeaderBase& header) {
    // A header of another type is left without this delegate.
    if (auto* own = dynamic_cast<BV_SupplementViewForCalendar*>(&header)) own->theDelegate = this;
}

void BV_MyDateCalendarViewController::reportPickedDate(NSDate date) {
    if (theDelegate) theDelegate->selectDateDidFinishSelectedDate(*this, date);
}

Ref<EKEventStore> BV_MyDateCalendarViewController::reminderStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate_forReminder : nullptr;
}

Ref<BV_MyReminderEditViewController> BV_MyDateCalendarViewController::makeReminderEditor() const {
    return std::make_shared<BV_MyReminderEditViewController>();
}
