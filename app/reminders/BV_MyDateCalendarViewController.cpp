#include "reminders/BV_MyDateCalendarViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "uikit/UINavigationController.h"

void BV_MyDateCalendarViewController::nextButtonClick(BV_SupplementViewForCalendar&) { showMonthsFromCurrent(1); }

void BV_MyDateCalendarViewController::previousButtonClick(BV_SupplementViewForCalendar&) { showMonthsFromCurrent(-1); }

void BV_MyDateCalendarViewController::editReminderDidFinishReminder(BV_MyReminderEditViewController&,
                                                                    const Ref<EKReminder>& reminder) {
    saveToDefaultList(reminder);
}

void BV_MyDateCalendarViewController::connectHeader(MonthCalendarHeaderBase& header) {
    if (auto* own = dynamic_cast<BV_SupplementViewForCalendar*>(&header)) own->theDelegate = this;
}

void BV_MyDateCalendarViewController::reportPickedDate(NSDate date) {
    if (theDelegate) theDelegate->selectDateDidFinishSelectedDate(*this, date);
}

Ref<EKEventStore> BV_MyDateCalendarViewController::reminderStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate_forReminder : nullptr;
}

void BV_MyDateCalendarViewController::presentReminderEditor(const Ref<EKReminder>& reminder) {
    auto editor = std::make_shared<BV_MyReminderEditViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    editor->theDelegate = this;
    editor->theReminder = reminder;
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(editor);
    presentViewControllerAnimatedCompletion(nav, true);
}
