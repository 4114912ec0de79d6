/*
 * Lets the user edit a repeat rule and give it to every reminder in the application's selection.
 * The first selected reminder's rule fills the inherited state when the view loads, and the
 * pickers then change that state. Done only asks; the sheet's answer builds one rule from the
 * state and saves it to the selected reminders. The selection must therefore stay filled from
 * loading until the answer. It is cleared only after a full success, so after a refusal or a
 * failed save the screen stays open with its selection.
 */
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

// Runs again when a pushed picker is popped, so the rows are reloaded here to show what the picker
// changed.
void BV_ReminderRecurrenceViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

// The start is passed as an empty optional when the reminder has no start components, so the model
// is given no start day to read from.
void BV_ReminderRecurrenceViewController::readRuleOfReminder(const EKReminder& reminder) {
    std::optional<NSDate> start;
    if (reminder.startDateComponents) start = reminder.startDateComponents->date();
    readRecurrenceRules(reminder.recurrenceRules(), start);
}

void BV_ReminderRecurrenceViewController::cancelAction() {
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

std::string BV_ReminderRecurrenceViewController::confirmationText() const {
    return NSLocalizedString("Are you sure you want to change a repeating rule for this reminder?") + "\n" +
           NSLocalizedString("Your change will apply to all future occurrences of the reminder.");
}

// An interval of 0 is also what a reminder without rules reads as, so Done does nothing until an
// interval has been set.
void BV_ReminderRecurrenceViewController::doneAndSave() {
    if (theInterval == 0) return;
    auto sheet = UIActionSheet::make(confirmationText(), this, NSLocalizedString("Cancel"), std::nullopt,
                                     {NSLocalizedString("Change")});
    sheet->showInView(view().get());
}

void BV_ReminderRecurrenceViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    // Index 0 is "Change". Any other answer leaves the reminders, the selection and the screen as
    // they are.
    if (buttonIndex != 0) return;
    if (!applyRule(buildRecurrenceRule())) return;
    // Must come after applyRule, which walks this same list.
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

void BV_ReminderRecurrenceViewController::adjustDateOfRepeatingReminderWithHourAndMinuteForEventStore(
    const Ref<EKReminder>& reminder, int hour, int minute, const Ref<EKEventStore>& store) {
    // The due date is tested before the lines below dereference it. Only hour and minute are
    // replaced: a due date of 09:00 given 14 and 30 becomes 14:30 on the same day.
    if (!reminder || !store || reminder->calendarItemIdentifier().empty() || !reminder->dueDateComponents) return;
    reminder->dueDateComponents->hour = hour;
    reminder->dueDateComponents->minute = minute;
    store->saveReminderCommitError(reminder, true);
}

Ref<EKEventStore> BV_ReminderRecurrenceViewController::reminderStore() const { return BV_ReminderTabs::store(); }

// An empty result means the reminder can take the rule. giveRule dereferences the due date without
// testing it, so an override that accepts reminders without one must come with its own giveRule.
std::optional<std::string> BV_ReminderRecurrenceViewController::refusal(const EKReminder& reminder) const {
    // The rule repeats from the due date.
    if (!reminder.dueDateComponents) return NSLocalizedString("A repeating reminder needs a due date.");
    return std::nullopt;
}

void BV_ReminderRecurrenceViewController::giveRule(EKReminder& reminder, const Ref<EKRecurrenceRule>& rule) {
    // The due hour and minute stay those of this reminder; the start becomes the due date.
    NSDateComponents due = *reminder.dueDateComponents;
    // Only the zone is replaced, the clock fields are not converted: 09:00 set in another zone
    // becomes 09:00 in the system zone, which is a different moment.
    due.timeZone = NSTimeZone::systemTimeZone();
    reminder.dueDateComponents = due;
    reminder.startDateComponents = due;
    // Replaces the whole list, so a reminder that had several rules ends with this one.
    reminder.setRecurrenceRules({rule});
}

// Works in two passes over the selection: the first only asks refusal, the second changes and
// saves. Null entries are skipped in both, and an empty selection counts as success.
bool BV_ReminderRecurrenceViewController::applyRule(const Ref<EKRecurrenceRule>& rule) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = reminderStore();
    if (!app || !store) return false;
    // Nothing is changed when one of them cannot take the rule.
    for (const Ref<EKReminder>& reminder : app->selectedReminders)
        if (reminder)
            if (std::optional<std::string> warning = refusal(*reminder)) {
                app->showWarningMessage1AndMsg2(*warning, "");
                return false;
            }
    for (const Ref<EKReminder>& reminder : app->selectedReminders) {
        if (!reminder) continue;
        // Copies taken before giveRule overwrites the rules and both dates; the failure branch
        // needs them.
        const std::vector<Ref<EKRecurrenceRule>> oldRules = reminder->recurrenceRules();
        const std::optional<NSDateComponents> oldDue = reminder->dueDateComponents, oldStart = reminder->startDateComponents;
        giveRule(*reminder, rule);
        NSError error;
        // Each save commits by itself. If the second of three fails, the first keeps its new rule,
        // the second is put back and the third is never touched.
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
