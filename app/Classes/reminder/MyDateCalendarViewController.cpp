#include "Classes/reminder/MyDateCalendarViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSLog.h"
#include "uikit/UINavigationController.h"

void MyDateCalendarViewController::nextButtonClick(SupplementViewForCalendar&) { showMonthsFromCurrent(1); }

void MyDateCalendarViewController::previousButtonClick(SupplementViewForCalendar&) { showMonthsFromCurrent(-1); }

void MyDateCalendarViewController::editReminderDidFinishReminder(const Ref<EKReminder>& reminder) {
    if (!saveToDefaultList(reminder)) NSLog("save error");
}

void MyDateCalendarViewController::connectHeader(MonthCalendarHeaderBase& header) {
    if (auto* own = dynamic_cast<SupplementViewForCalendar*>(&header)) own->theDelegate = this;
}

void MyDateCalendarViewController::reportPickedDate(NSDate date) {
    if (theDelegate) theDelegate->selectDateDidFinishSelectedDate(*this, date);
}

Ref<EKEventStore> MyDateCalendarViewController::reminderStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate : nullptr;
}

void MyDateCalendarViewController::editReminderDidFinishReminder(BV_MyReminderEditViewController&,
                                                                 const Ref<EKReminder>& reminder) {
    editReminderDidFinishReminder(reminder);
}

void MyDateCalendarViewController::presentReminderEditor(const Ref<EKReminder>& reminder) {
    auto editor = std::make_shared<MyReminderEditViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    editor->theDelegate = this;
    editor->theReminder = reminder;
    presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(editor), true);
}
