#include "reminders/BV_ReminderRecurrenceViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_EndViewController.h"
#include "reminders/BV_ReminderTabs.h"
#include "reminders/BV_SelectDaysMonthsTableViewController.h"
#include "reminders/BV_SetRecurrenceTimeViewController.h"
#include "reminders/BV_SetWeekViewController.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

void BV_ReminderRecurrenceViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Repeat"));
}

void BV_ReminderRecurrenceViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !app->selectedReminders.empty() && app->selectedReminders.front())
        readRuleOfReminder(*app->selectedReminders.front());
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAndSave(); }, this));
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelAction(); }, this));
}

void BV_ReminderRecurrenceViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

void BV_ReminderRecurrenceViewController::readRuleOfReminder(const EKReminder& reminder) {
    std::optional<NSDate> start;
    if (reminder.startDateComponents) start = reminder.startDateComponents->date();
    readRecurrenceRules(reminder.recurrenceRules(), start);
}

void BV_ReminderRecurrenceViewController::cancelAction() {
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void BV_ReminderRecurrenceViewController::doneAndSave() {
    if (theInterval == 0) return;
    auto sheet = UIActionSheet::make(
        NSLocalizedString("Are you sure you want to change a repeating rule for this reminder?") + "\n" +
            NSLocalizedString("Your change will apply to all future occurrences of the reminder."),
        this, NSLocalizedString("Cancel"), std::nullopt, {NSLocalizedString("Change")});
    sheet->showInView(view().get());
}

void BV_ReminderRecurrenceViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    if (buttonIndex != 0) return;
    if (!applyRule(buildRecurrenceRule())) return;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->selectedReminders.clear();
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

Ref<UIViewController> BV_ReminderRecurrenceViewController::makePicker(Picker kind,
                                                                     const Ref<RecurrenceRuleEditor>& editor) {
    return makePickerOf<BV_SelectFrequencyViewController, BV_SetRecurrenceTimeViewController,
                        BV_SelectDaysMonthsTableViewController, BV_SetWeekViewController, BV_EndViewController>(
        kind, editor,
        {"BV_SelectFrequencyViewController", "BV_SetRecurrenceTimeViewController", "PositionViewController",
         "BV_EndViewController", "BV_EndViewController-iPad"});
}

void BV_ReminderRecurrenceViewController::selectFrequencyDidFinishSelectedFrequency(UIViewController&, int frequency) {
    theFrequency = frequency;
}

bool BV_ReminderRecurrenceViewController::applyRule(const Ref<EKRecurrenceRule>& rule) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = BV_ReminderTabs::store();
    if (!app || !store) return false;
    // The rule repeats from the due date: without one, nothing is changed.
    for (const Ref<EKReminder>& reminder : app->selectedReminders)
        if (reminder && !reminder->dueDateComponents) {
            app->showWarningMessage1AndMsg2(NSLocalizedString("A repeating reminder needs a due date."), "");
            return false;
        }
    for (const Ref<EKReminder>& reminder : app->selectedReminders) {
        if (!reminder) continue;
        const std::vector<Ref<EKRecurrenceRule>> oldRules = reminder->recurrenceRules();
        const std::optional<NSDateComponents> oldDue = reminder->dueDateComponents, oldStart = reminder->startDateComponents;
        // The due hour and minute stay those of this reminder; the start becomes the due date.
        NSDateComponents due = *reminder->dueDateComponents;
        due.timeZone = NSTimeZone::systemTimeZone();
        reminder->dueDateComponents = due;
        reminder->startDateComponents = due;
        reminder->setRecurrenceRules({rule});
        NSError error;
        if (!store->saveReminderCommitError(reminder, true, &error)) {
            reminder->setRecurrenceRules(oldRules);
            reminder->dueDateComponents = oldDue;
            reminder->startDateComponents = oldStart;
            app->showWarningMessage1AndMsg2(NSLocalizedString("The reminder could not be saved."), error.localizedDescription);
            return false;
        }
    }
    return true;
}
