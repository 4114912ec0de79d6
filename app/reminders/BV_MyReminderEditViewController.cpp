/*
 * Edits one reminder in a table with one row per section. The text views, pickers and list chooser
 * write straight into theReminder, and a snapshot keeps the values that Cancel puts back. Done
 * hands the object to theDelegate, while the repeat, alert and share screens get it through the
 * application's selectedReminders. Deleting and setting a location write to the store at once,
 * without waiting for Done. theReminder must be set before the view loads, because the title, the
 * flags and the first snapshot are taken then.
 */
#include "reminders/BV_MyReminderEditViewController.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKAlarm.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "eventkit/EKStructuredLocation.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "reminders/BV_ActivityProvider.h"
#include "reminders/BV_AlarmViewController.h"
#include "reminders/BV_EditCell.h"
#include "reminders/BV_MyUtilities.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"
#include "reminders/BV_ReminderTabs.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"
#include "uikit/UITableViewCell.h"

namespace {

// Each cell layout has its own reuse identifier: the text cell from the interface file, the label
// and value cell, and the coloured action cell. Sharing one would hand a row a cell of the wrong
// layout.
constexpr const char* kEditCell = "EditCell";
constexpr const char* kValueCell = "cellStyle1";
constexpr const char* kActionCell = "DeleteCell";

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

} // namespace

Ref<EKEventStore> BV_MyReminderEditViewController::reminderStore() const { return BV_ReminderTabs::store(); }

void BV_MyReminderEditViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    setTitle(theReminder ? theReminder->title : "");
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelAction(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAction(); }, this));
    // Tablet and phone layouts are registered under the same identifier, so the code that fills
    // the cells need not ask which device it runs on.
    tableView()->registerNibForCellReuseIdentifier(
        UINib::nibWithNibNameBundle(isTablet() ? BV_EditCell::kTabletNibName : BV_EditCell::kNibName, nullptr), kEditCell);

    // Made and never shown.
    remindOnDateSwitch = std::make_shared<UISwitch>(CGRectZero);
    remindOnLocationSwitch = std::make_shared<UISwitch>(CGRectZero);
    theTitleTextField = std::make_shared<UITextField>(CGRectZero);
    theTitleTextField->delegate = this;
    isRemindOnDate = theReminder && theReminder->hasRecurrenceRules();
    // One alarm with a place is enough to set this flag; null alarms are skipped.
    isRemindOnLocation = false;
    if (theReminder)
        for (const Ref<EKAlarm>& alarm : theReminder->alarms())
            if (alarm && alarm->structuredLocation) isRemindOnLocation = true;
    // Must come before any editing, or Cancel would bring back values that were already changed.
    takeSnapshot();
}

// Copies the six fields Cancel restores, plus rowID and stamp, which are never put back and only
// show viewDidAppear that the reminder was saved meanwhile. Alarms and repeat rules are not part
// of it.
void BV_MyReminderEditViewController::takeSnapshot() {
    if (!theReminder) return;
    const EKReminder& r = *theReminder;
    snapshot_ = Snapshot{r.title, r.notes, r.startDateComponents, r.dueDateComponents, r.priority, r.calendar, r.rowID, r.stamp};
}

// Also runs on coming back from a pushed screen. While rowID and stamp are unchanged the older
// snapshot stands, so a due date or priority just picked can still be cancelled. The reload shows
// what the other screen changed, such as "Custom" beside Repeat.
void BV_MyReminderEditViewController::viewDidAppear(bool animated) {
    UITableViewController::viewDidAppear(animated);
    // A repeat or alert editor that saved the reminder meanwhile saved the whole object:
    // Cancel keeps that version.
    if (theReminder && (theReminder->rowID != snapshot_.rowID || theReminder->stamp != snapshot_.stamp)) takeSnapshot();
    tableView()->reloadData();
}

void BV_MyReminderEditViewController::cancelAction() {
    // The edit has to end before the fields are restored. Ending it makes textViewShouldEndEditing
    // write the typed text into theReminder, and after the restore that would overwrite the old
    // title or notes again.
    if (UIResponder* responder = UIResponder::currentFirstResponder()) responder->resignFirstResponder();
    // This restores the object in memory and does not touch the store. Alarms and repeat rules
    // stay as the other screens left them.
    if (theReminder) {
        EKReminder& r = *theReminder;
        r.title = snapshot_.title;
        r.notes = snapshot_.notes;
        r.startDateComponents = snapshot_.startDateComponents;
        r.dueDateComponents = snapshot_.dueDateComponents;
        r.priority = snapshot_.priority;
        r.calendar = snapshot_.calendar;
    }
    dismissViewControllerAnimatedCompletion(true);
}

void BV_MyReminderEditViewController::doneAction() {
    if (theReminder) {
        // Reads the text from the cell itself, since a text view still being edited has not yet
        // written its text back. A row scrolled out of view has no cell, and nullopt then keeps
        // what the reminder already holds. That differs from an emptied text view, whose empty
        // text does replace the old one.
        auto textOf = [&](long section) -> std::optional<std::string> {
            auto cell = std::dynamic_pointer_cast<BV_EditCell>(
                tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section)));
            if (!cell || !cell->textView) return std::nullopt;
            return cell->textView->text();
        };
        if (std::optional<std::string> title = textOf(titleSection())) theReminder->title = *title;
        if (std::optional<std::string> notes = textOf(notesSection())) theReminder->notes = *notes;
    }
    // Saving is left to the delegate; without one the edits stay in the object and the screen just
    // closes.
    if (theDelegate && theReminder) theDelegate->editReminderDidFinishReminder(*this, theReminder);
    dismissViewControllerAnimatedCompletion(true);
}

long BV_MyReminderEditViewController::numberOfSectionsInTableView(UITableView&) { return kSectionCount; }

// One row per section, so the section number alone tells which field a row shows.
long BV_MyReminderEditViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 1; }

// A missing due date and components that make no date both give an empty string, so the Due row
// then shows no value.
std::string BV_MyReminderEditViewController::dueText() const {
    if (!theReminder || !theReminder->dueDateComponents) return "";
    const std::optional<NSDate> date = theReminder->dueDateComponents->date();
    if (!date) return "";
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm");
    return formatter.stringFromDate(*date);
}

// Chooses one of three cell layouts by section. Each branch sets the texts and the accessory
// again, because a reused cell brings those of its last row.
Ref<UITableViewCell> BV_MyReminderEditViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    const long section = indexPath.section;
    if (section == kTitle || section == kNotes) {
        auto cell = std::dynamic_pointer_cast<BV_EditCell>(table.dequeueReusableCellWithIdentifierForIndexPath(kEditCell, indexPath));
        // If the text cell cannot be had, the row is a blank plain cell; doneAction then finds no
        // text view in it and keeps the reminder's text.
        if (!cell) return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kEditCell);
        cell->setAccessoryView(nullptr);
        cell->accessoryType = UITableViewCellAccessoryNone;
        cell->textLabel()->setText("");
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText("");
        if (cell->label) cell->label->setText(NSLocalizedString(section == kTitle ? "Title" : "Notes"));
        if (cell->textView) {
            // The delegate is this screen and not the cell, so the end of an edit reaches
            // theReminder. The tag carries the section, by which textViewShouldEndEditing tells
            // the title from the notes.
            cell->textView->setDelegate(this);
            cell->textView->tag = section;
            cell->textView->setText(theReminder ? (section == kTitle ? theReminder->title.str() : theReminder->notes.value_or("")) : "");
        }
        return cell;
    }
    if (section == kDelete || section == kShare) {
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kActionCell);
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kActionCell);
        const Ref<UIColor> colour = section == kDelete ? UIColor::colorWithHueSaturationBrightnessAlpha(0.6, 0.33, 0.69, 1)
                                                       : UIColor::colorWithRedGreenBlueAlpha(0, 0, 0.35, 1);
        cell->textLabel()->setText(NSLocalizedString(section == kDelete ? "Delete" : "Share"));
        cell->textLabel()->textAlignment = UITextAlignmentCenter;
        cell->textLabel()->textColor = UIColor::whiteColor();
        // The label is painted like the content view behind it, so that the row shows one even
        // colour.
        cell->textLabel()->backgroundColor = colour;
        cell->contentView()->backgroundColor = colour;
        cell->setAccessoryView(nullptr);
        cell->accessoryType = UITableViewCellAccessoryNone;
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText("");
        return cell;
    }
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kValueCell);
    // This style has the detail label that holds the value of the Due, Repeat, Alert, Priority and
    // List rows.
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kValueCell);
    cell->textLabel()->font = UIFont::systemFontOfSize(15);
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    std::string label, detail;
    const EKReminder* r = theReminder.get();
    switch (section) {
    case kDue:
        label = "Due";
        detail = dueText();
        break;
    case kRepeat:
        label = "Repeat";
        detail = r && r->hasRecurrenceRules() ? NSLocalizedString("Custom") : "";
        // A reminder that does not repeat shows no arrow, yet a tap still opens the repeat editor.
        if (!r || !r->hasRecurrenceRules()) cell->accessoryType = UITableViewCellAccessoryNone;
        break;
    case kAlert:
        label = "Alert";
        detail = r && r->hasAlarms() ? NSLocalizedString("Custom") : "";
        break;
    case kPriority:
        label = "Priority";
        detail = r ? BV_MyUtilities::getPriorityNameForPriority(r->priority).value_or("") : "";
        break;
    case kList:
        label = "List";
        detail = r && r->calendar ? r->calendar->title : "";
        break;
    default:
        break;
    }
    cell->textLabel()->setText(NSLocalizedString(label));
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
    return cell;
}

// Replaces the whole shared selection with this one reminder, so several reminders selected
// earlier are no longer selected afterwards. It has to run before the screen that reads the
// selection is opened.
void BV_MyReminderEditViewController::handOverThisReminder() {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->selectedReminders = {theReminder};
}

void BV_MyReminderEditViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    // Without a reminder no row opens anything. The title and notes rows fall through to the
    // default, as they are edited in place.
    if (!theReminder) return;
    switch (indexPath.section) {
    case kDue:
        pushDuePicker(std::make_shared<BV_MyDateTimePickerViewController>(),
                      isTablet() ? BV_MyDateTimePickerViewController::kTabletNibName : BV_MyDateTimePickerViewController::kNibName);
        break;
    case kRepeat:
        pushRepeatEditor(std::make_shared<BV_ReminderRecurrenceViewController>());
        break;
    case kAlert: {
        // Unlike the repeat editor, this one is presented over the screen and not pushed, so it is
        // wrapped in a navigation controller of its own.
        handOverThisReminder();
        auto editor = std::make_shared<BV_AlarmViewController>();
        editor->initWithStyle(UITableViewStyleGrouped);
        editor->setIsForReminder(true);
        presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(editor), true);
        break;
    }
    case kPriority:
        pushPriorityPicker(std::make_shared<BV_PriorityViewController>());
        break;
    case kList:
        pushListChooser();
        break;
    case kDelete:
        deleteAction();
        break;
    case kShare:
        shareAction();
        break;
    default:
        break;
    }
}

// Without a usable due date currentDate is empty and the wheel starts at the present time. The
// picker is pushed without setting usedAsModalView, so its report comes from leaving the screen
// and not from a Save button.
void BV_MyReminderEditViewController::pushDuePicker(const Ref<BV_MyDateTimePickerViewController>& picker,
                                                   const char* nibName) {
    picker->initWithNibNameBundle(std::string(nibName), nullptr);
    picker->setTitle(NSLocalizedString("Due"));
    picker->currentDate = theReminder && theReminder->dueDateComponents ? theReminder->dueDateComponents->date() : std::nullopt;
    picker->theDelegate = this;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(picker, true);
}

void BV_MyReminderEditViewController::pushRepeatEditor(const Ref<UITableViewController>& editor) {
    handOverThisReminder();
    editor->initWithStyle(UITableViewStyleGrouped);
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(editor, true);
}

void BV_MyReminderEditViewController::pushPriorityPicker(const Ref<BV_PriorityViewController>& picker) {
    picker->initWithStyle(UITableViewStyleGrouped);
    picker->theDelegate = this;
    picker->selectedPriority = theReminder ? theReminder->priority : 0;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(picker, true);
}

// Offers only lists that can be written to, one choice at a time, from the store this screen also
// saves to. The reminder's present list starts out chosen; a reminder without a list starts with
// no choice.
void BV_MyReminderEditViewController::pushListChooser() {
    auto chooser = std::make_shared<EKCalendarChooser>();
    chooser->initWithSelectionStyleDisplayStyleEntityTypeEventStore(
        EKCalendarChooserSelectionStyleSingle, EKCalendarChooserDisplayWritableCalendarsOnly, EKEntityTypeReminder,
        reminderStore());
    chooser->delegate = this;
    chooser->setShowsDoneButton(true);
    if (theReminder && theReminder->calendar) chooser->setSelectedCalendars({theReminder->calendar});
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(chooser, true);
}

// Runs when a text view is about to give up editing, and never refuses. Any tag other than the
// title's counts as notes, so a further text view in this table would need its own case here.
bool BV_MyReminderEditViewController::textViewShouldEndEditing(UITextView& textView) {
    if (!theReminder) return true;
    if (textView.tag == titleSection()) theReminder->title = textView.text();
    else theReminder->notes = textView.text();
    return true;
}

// The picker reports whenever it leaves the screen, so opening it and going straight back is
// enough to set a due date. Only year, month, day, hour and minute are taken: 14:30:45 on the
// wheel becomes 14:30. Start and due get the same value, and Cancel restores both.
void BV_MyReminderEditViewController::selectDateDidFinishSelectedDate(BV_MyDateTimePickerViewController&, NSDate selectedDate) {
    if (!theReminder) return;
    const NSDateComponents parts = NSCalendar::currentCalendar()->componentsFromDate(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute, selectedDate);
    theReminder->startDateComponents = parts;
    theReminder->dueDateComponents = parts;
    tableView()->reloadData();
}

void BV_MyReminderEditViewController::priorityViewControllerDidSelectPriority(BV_PriorityViewController&, NSInteger priority) {
    if (theReminder) theReminder->priority = priority;
    tableView()->reloadData();
}

void BV_MyReminderEditViewController::calendarChooserDidFinish(EKCalendarChooser& chooser) {
    // Done with nothing chosen keeps the reminder's list.
    if (theReminder && !chooser.selectedCalendars().empty()) theReminder->calendar = chooser.selectedCalendars().front();
    // The chooser was pushed by pushListChooser, so it is taken off the stack here.
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
    tableView()->reloadData();
}

// Only asks for confirmation; the removal waits for the sheet's answer. The sheet is kept in a
// member so that the answer can be matched to it.
void BV_MyReminderEditViewController::deleteAction() {
    deleteSheet = UIActionSheet::make(std::nullopt, this, NSLocalizedString("Cancel"), NSLocalizedString("Delete"));
    deleteSheet->showInView(view().get());
}

// Index 0 is the Delete button the sheet was made with. Cancel, or an answer from another sheet,
// changes nothing.
void BV_MyReminderEditViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) {
    if (&actionSheet != deleteSheet.get() || buttonIndex != 0) return;
    removeReminder();
}

// Saves the reminder with its present edits before removing it, and commits both steps. The editor
// closes only when the removal succeeds; otherwise it stays open with the reminder still in it.
void BV_MyReminderEditViewController::removeReminder() {
    if (!theReminder) return;
    const Ref<EKEventStore> store = reminderStore();
    if (!store) return;
    store->saveReminderCommitError(theReminder, true);
    if (store->removeReminderCommitError(theReminder, true)) dismissViewControllerAnimatedCompletion(true);
}

// The share sheet takes its reminder from the shared selection, so that is set before the sheet is
// made.
void BV_MyReminderEditViewController::shareAction() {
    handOverThisReminder();
    auto sheet = BV_ActivityProvider::makeShareSheet();
    if (isTablet()) {
        // A popover left from an earlier tap is closed before its reference is replaced. The
        // member also keeps the new popover alive while it is on screen. It points at the Done
        // button, the right item of the bar.
        if (popOver) popOver->dismissPopoverAnimated(true);
        popOver = UIPopoverController::withContentViewController(sheet);
        popOver->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(navigationItem()->rightBarButtonItem().get(),
                                                                                 UIPopoverArrowDirectionAny, false);
        return;
    }
    presentViewControllerAnimatedCompletion(sheet, true);
}

// Sets the place on the alarm and saves the whole reminder at once, so edits made in other rows
// reach the store with it, before Done is tapped. Without an alarm or a reminder nothing happens.
void BV_MyReminderEditViewController::structuredLocationViewControllerDidFinishSelectLocationForAlarm(
    UIViewController&, const Ref<EKStructuredLocation>& location, const Ref<EKAlarm>& alarm) {
    if (!theReminder || !alarm) return;
    alarm->structuredLocation = location;
    // An alarm the reminder already holds is changed in place, not added a second time.
    const std::vector<Ref<EKAlarm>>& alarms = theReminder->alarms();
    // The search compares objects and not their content: an alarm with equal settings in another
    // object is added as a further one.
    if (std::find(alarms.begin(), alarms.end(), alarm) == alarms.end()) theReminder->addAlarm(alarm);
    const Ref<EKEventStore> store = reminderStore();
    // The error is wanted only for the alert's text. After a failed save theReminder still holds
    // the new place, although the store did not take it. Without a store there is neither a save
    // nor an alert.
    NSError error;
    if (store && !store->saveReminderCommitError(theReminder, true, &error)) {
        saveFailedAlert = UIAlertView::make(std::nullopt, error.localizedDescription, this, NSLocalizedString("OK"));
        saveFailedAlert->show();
    }
}

// Tells the two switches apart by address. Any other switch leaves both flags alone, though the
// table is still reloaded.
void BV_MyReminderEditViewController::mySelector(UISwitch& sender) {
    if (&sender == remindOnDateSwitch.get()) isRemindOnDate = sender.isOn();
    else if (&sender == remindOnLocationSwitch.get()) isRemindOnLocation = sender.isOn();
    tableView()->reloadData();
}
