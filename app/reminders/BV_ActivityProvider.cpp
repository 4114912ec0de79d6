/*
 * Builds the share sheet for the reminders waiting in the application delegate's selectedReminders
 * and, once an activity is picked, turns them into text. The sheet asks the provider for its item,
 * the provider moves to the main thread if it is not there yet, and each reminder then goes
 * through the rule reader and one of two text makers. The delegate's list is borrowed during that
 * work and put back at the end.
 */
#include "reminders/BV_ActivityProvider.h"

#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "reminders/BV_MyUtilities.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"

Ref<UIActivityViewController> BV_ActivityProvider::makeShareSheet() {
    auto sheet = UIActivityViewController::withActivityItems({Ref<UIActivityItemSource>(std::make_shared<BV_ActivityProvider>())});
    sheet->excludedActivityTypes = {UIActivityTypePostToWeibo};
    sheet->completionHandler = [](const std::optional<std::string>&, bool) {};
    return sheet;
}

UIActivityItemValue BV_ActivityProvider::activityViewControllerPlaceholderItem(UIActivityViewController&) {
    return std::string();
}

UIActivityItemValue BV_ActivityProvider::activityViewControllerItemForActivityType(UIActivityViewController&,
                                                                                   const std::string& activityType) {
    if (NSThread::isMainThread()) return itemForActivityTypeOnMainThread(activityType);
    UIActivityItemValue item;
    // The block writes to the local item by reference, so the wait (true) is required: without it
    // this method could return before the text is made.
    performSelectorOnMainThread([&] { item = itemForActivityTypeOnMainThread(activityType); }, true);
    return item;
}

UIActivityItemValue BV_ActivityProvider::itemForActivityTypeOnMainThread(const std::string& activityType) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || app->selectedReminders.empty()) return std::monostate();
    // A copy, because the loop narrows the delegate's list to one reminder at a time and the text
    // makers are handed that list.
    const std::vector<Ref<EKReminder>> reminders = app->selectedReminders;
    const bool oneLine = activityType == UIActivityTypePostToTwitter;
    std::string text;
    for (const Ref<EKReminder>& reminder : reminders) {
        app->selectedReminders = {reminder};
        // A fresh rule reader for each reminder; its view is never loaded, so it makes no rows.
        BV_ReminderRecurrenceViewController reader;
        if (reminder) reader.readRuleOfReminder(*reminder);
        const std::string repeat =
            BV_MyUtilities::generateRepeatRuleStringForIntervalDayOfWeekArrayDayOfMonthArrayWeekNumberArraySetWeekNumberOn(
                reader.theFrequency, reader.theInterval, reader.dayOfWeekArray, reader.dayOfMonthArray,
                reader.weekNumberArray, reader.setWeekNumberOn);
        text += oneLine ? BV_MyUtilities::tweeterGenerateTxtForReminders(app->selectedReminders)
                        : BV_MyUtilities::generateTxtForRemindersAndRepeatStringInStore(
                              app->selectedReminders, repeat, app->eventStoreInDelegate_forReminder);
        text += "\n";
    }
    // Gives the delegate its whole list back; a return added inside the loop would have to do the
    // same.
    app->selectedReminders = reminders;
    return text;
}
