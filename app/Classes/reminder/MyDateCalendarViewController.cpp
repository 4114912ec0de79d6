/*
 * Plugs its own header, event store, reminder editor and delegate into the shared month calendar;
 * the header's buttons move it by one month, and a picked day goes on to the delegate if one is
 * set.
 */
#include "Classes/reminder/MyDateCalendarViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSLog.h"

void MyDateCalendarViewController::nextButtonClick(SupplementViewForCalendar&) { showMonthsFromCurrent(1); }

void MyDateCalendarViewController::previousButtonClick(SupplementViewForCalendar&) { showMonthsFromCurrent(-1); }

void MyDateCalendarViewController::reminderSaveFailed() { NSLog("save error"); }

void MyDateCalendarViewController::connectHeader(MonthCalendarHeaderBase& header) {
    // A header of another class fails the cast and is left unconnected.
    if (auto* own = dynamic_cast<SupplementViewForCalendar*>(&header)) own->theDelegate = this;
}

void MyDateCalendarViewController::reportPickedDate(NSDate date) {
    if (theDelegate) theDelegate->selectDateDidFinishSelectedDate(*this, date);
}

Ref<EKEventStore> MyDateCalendarViewController::reminderStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate : nullptr;
}

Ref<BV_MyReminderEditViewController> MyDateCalendarViewController::makeReminderEditor() const {
    return std::make_shared<MyReminderEditViewController>();
}
