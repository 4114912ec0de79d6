/*
 * Collects how the checked events or reminders are to be shifted and passes the choice on when
 * Done is tapped. The selected row decides the mode: a row of section 0 means an offset from the
 * three wheels, section 1 a fixed start date from a pushed date wheel. In events mode the result
 * is written into the fields of the events list, after which its action sheet handler is called
 * with a button index. In reminder mode only the signed offset goes to theDelegate.
 */
#include "Classes/events/MoveEventTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/SelectCalendarTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {

// Only exactly 1 takes the singular, so zero reads "0 days".
std::string unit(int n, const char* one, const char* many) { return NSLocalizedString(n == 1 ? one : many); }

} // namespace

void MoveEventTableViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    theUtilities = std::make_shared<MyUtilities>();
    UITableViewController::initWithNibNameBundle(nibName, bundle);
}

// The app delegate's list wins over allEventViewController, which serves only as a fallback. The
// result can be null, so callers test it.
AllMyEventViewController* MoveEventTableViewController::list() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->theAllEventViewController ? app->theAllEventViewController.get() : allEventViewController;
}

void MoveEventTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    theUtilities = std::make_shared<MyUtilities>();
    // The button blocks capture a plain pointer: a Ref would make the screen own itself through
    // its own navigation item.
    MoveEventTableViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("Done"), UIBarButtonItemStyleDone, [self](UIBarButtonItem*) { self->continueAction(); }, this));
    // Drops a destination left from an earlier use, so the calendar row starts at "no" and events
    // change calendar only after a new choice.
    if (!isForReminder)
        if (AllMyEventViewController* l = list()) l->destineCalendar = nullptr;
    selectedIndexPath = NSIndexPath{0, 0};
    if (dateTimeView) {
        dateTimeView->dataSource = this;
        dateTimeView->delegate = this;
        dateTimeView->reloadAllComponents();
    }
}

void MoveEventTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // The calendar row too: the chooser pushed from here has just written the destination.
    tableView()->reloadRowsAtIndexPathsWithRowAnimation({NSIndexPath{1, 0}, NSIndexPath{2, 0}}, UITableViewRowAnimationNone);
}

// Adds up the wheels in seconds and applies the direction. 1 day, 2 hours and 30 minutes give
// 86400 + 7200 + 1800 = 95400, or -95400 for backward. The largest wheel setting, 2768400, fits
// easily in an int.
int MoveEventTableViewController::offset() const {
    const int seconds = numberOfDays * 86400 + numberOfHours * 3600 + numberOfMinutes * 60;
    // When the selected row lies outside section 0, its row number says nothing about direction,
    // so the remembered directionRow is used.
    const long direction = selectedIndexPath.section == 0 ? selectedIndexPath.row : directionRow;
    return direction == 1 ? -seconds : seconds;
}

std::string MoveEventTableViewController::offsetText() const {
    return stringWithFormat(" %i ", numberOfDays) + unit(numberOfDays, "day", "days") +
           stringWithFormat(" %i ", numberOfHours) + unit(numberOfHours, "hour", "hours") +
           stringWithFormat(" %i ", numberOfMinutes) + unit(numberOfMinutes, "min", "mins");
}

// ---------------------------------------------------------------------------------------------
// Table

long MoveEventTableViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

long MoveEventTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    return section == 0 ? 2 : 1;
}

Ref<UITableViewCell> MoveEventTableViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                 NSIndexPath indexPath) {
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kIdentifier);
    // Reused cells keep their earlier content, so accessory and both texts are reset before the
    // section fills in its own.
    cell->accessoryType = UITableViewCellAccessoryNone;
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    switch (indexPath.section) {
    case 0:
        cell->textLabel()->setText(NSLocalizedString(indexPath.row == 0 ? "forward: " : "backward: "));
        // Only the chosen direction shows the offset; the other row, or both in date mode, stays
        // without detail.
        if (indexPath == selectedIndexPath) cell->detailTextLabel()->setText(offsetText());
        break;
    case 1:
        cell->textLabel()->setText(NSLocalizedString("to date:"));
        if (moveToEventStartDate)
            cell->detailTextLabel()->setText(NSDateFormatter::localizedStringFromDateDateStyleTimeStyle(
                *moveToEventStartDate, NSDateFormatterMediumStyle, NSDateFormatterShortStyle));
        break;
    default: {
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        if (isForReminder) break;
        const AllMyEventViewController* l = list();
        const Ref<EKCalendar> target = l ? l->destineCalendar : nullptr;
        cell->textLabel()->setText(NSLocalizedString(target ? "to calendar: " : "to different calendar"));
        cell->detailTextLabel()->setText(target ? target->title : NSLocalizedString("no"));
        break;
    }
    }
    return cell;
}

// Turns a tap into a mode or opens a chooser. In events mode the calendar row leaves
// selectedIndexPath alone, so picking a destination does not undo the chosen offset or date.
void MoveEventTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    // Recorded before the modes part, so offset() knows the direction in both of them.
    if (indexPath.section == 0) directionRow = indexPath.row;
    if (isForReminder) {
        if (indexPath.section == 1) {
            auto chooser = std::make_shared<SelectCalendarTableViewController>();
            chooser->initWithStyle(UITableViewStyleGrouped);
            chooser->isForReminder = true;
            chooser->showDoneButton = true;
            presentModalViewControllerAnimated(UINavigationController::withRootViewController(chooser), true);
        } else {
            selectedIndexPath = indexPath;
        }
        return;
    }
    if (indexPath.section == 0) {
        selectedIndexPath = indexPath;
        // Offset and fixed date exclude each other: choosing a direction forgets the date, and the
        // reload clears it from the date row.
        moveToEventStartDate.reset();
        if (dateTimeView) dateTimeView->setHidden(false);
        table.reloadData();
    } else if (indexPath.section == 1) {
        if (dateTimeView) dateTimeView->setHidden(true);
        selectedIndexPath = indexPath;
        auto picker = std::make_shared<KW_SelectDateViewController>();
        picker->initWithNibNameBundle("KW_SelectDateViewController", nullptr);
        // shared_from_this needs this screen to be owned by a shared pointer already. The wheel
        // keeps only a weak reference, so the two do not keep each other alive.
        picker->theDelegate = std::dynamic_pointer_cast<MoveEventTableViewController>(shared_from_this());
        picker->theMode = UIDatePickerModeDateAndTime;
        picker->currentDate = moveToEventStartDate;
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        // The wheel opens at the date chosen before, else at the start of the first selected
        // event; with neither it falls back to now.
        if (!picker->currentDate && app && !app->selectedEvents.empty() && app->selectedEvents.front())
            picker->currentDate = app->selectedEvents.front()->startDate;
        if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(picker, true);
    } else {
        auto chooser = std::make_shared<SelectCalendarTableViewController>();
        chooser->initWithStyle(UITableViewStyleGrouped);
        if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(chooser, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Wheels

long MoveEventTableViewController::numberOfComponentsInPickerView(UIPickerView&) { return 3; }

// Rows count from zero, so a row's index is its value: 32 day rows cover 0 to 31.
long MoveEventTableViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long component) {
    return component == 0 ? kDayRows : component == 1 ? kHourRows : component == 2 ? kMinuteRows : 0;
}

std::optional<std::string> MoveEventTableViewController::pickerViewTitleForRowForComponent(UIPickerView& picker,
                                                                                          long row, long component) {
    std::string title = stringWithFormat("%i ", (int)row);
    // Only the row resting in the middle carries its unit: with 2 hours selected it reads "2
    // hours" while its neighbour is just "3 ".
    if (picker.selectedRowInComponent(component) != row) return title;
    const int n = (int)row;
    if (component == 0) title += unit(n, "day", "days");
    else if (component == 1) title += unit(n, "hour", "hours");
    else if (component == 2) title += unit(n, "min", "mins");
    return title;
}

void MoveEventTableViewController::pickerViewDidSelectRowInComponent(UIPickerView& picker, long row, long component) {
    // Rebuilds the wheel's titles so that the unit moves to the newly selected row. The titles ask
    // the picker for its selection, so this may come before the number is stored.
    picker.reloadComponent(component);
    if (component == 0) numberOfDays = (int)row;
    else if (component == 1) numberOfHours = (int)row;
    else if (component == 2) numberOfMinutes = (int)row;
    // Both direction rows are reloaded, after the number is stored because offsetText() reads it.
    // The chosen row fades: with backward selected that is row 1, and row 0 is redrawn without
    // animation. In date mode forward counts as the chosen one.
    const bool backward = selectedIndexPath.section == 0 && selectedIndexPath.row == 1;
    tableView()->reloadRowsAtIndexPathsWithRowAnimation({NSIndexPath{0, backward ? 1 : 0}}, UITableViewRowAnimationFade);
    tableView()->reloadRowsAtIndexPathsWithRowAnimation({NSIndexPath{0, backward ? 0 : 1}}, UITableViewRowAnimationNone);
}

// ---------------------------------------------------------------------------------------------
// Done and Cancel

void MoveEventTableViewController::selectDateDidFinishSelectedDate(KW_SelectDateViewController&, NSDate selectedDate) {
    // Arrives when the date wheel disappears, thus before Done can be tapped here. The list gets
    // the date at once, but continueAction sets both fields again, so a direction chosen
    // afterwards still wins.
    moveToEventStartDate = selectedDate;
    if (AllMyEventViewController* l = list()) {
        l->shouldMoveToDate = true;
        l->moveToEventStartDate = selectedDate;
    }
    tableView()->reloadData();
}

// Done: reports the offset to the delegate in reminder mode; otherwise fills in the list's fields
// first and then triggers its handler, which depends on them.
void MoveEventTableViewController::continueAction() {
    // The offset counts when a direction row is the chosen mode (not a row's passing highlight).
    const bool byOffset = selectedIndexPath.section == 0;
    if (isForReminder) {
        // The reminder mode has no date mode: a tap on its calendar or destination row does not
        // make the wheels' offset void.
        movingTimeInterval = offset();
        if (theDelegate) {
            // The screen's title decides between pasting and moving, so whoever presents it must
            // set exactly this localized string to get a paste.
            if (title() == NSLocalizedString("Paste Event"))
                theDelegate->didFinishSetupPastingEventsWithMovingTimeInterval(*this, movingTimeInterval);
            else
                theDelegate->didFinishSetupMovingEventsWithMovingTimeInterval(*this, movingTimeInterval);
        }
        dismissViewControllerAnimatedCompletion(true);
        return;
    }
    AllMyEventViewController* l = list();
    if (l) {
        l->shouldRemove = true;
        // In date mode the list's earlier interval is left as it was; shouldMoveToDate tells the
        // two modes apart.
        if (byOffset) l->movingTimeInterval = offset();
        if (selectedIndexPath.section == 1 && moveToEventStartDate) {
            l->shouldMoveToDate = true;
            l->moveToEventStartDate = moveToEventStartDate;
        } else {
            l->shouldMoveToDate = false;
        }
    }
    // Dismissed first: the list's dispatcher only records the job, which starts when the list
    // appears again.
    const bool paste = title() == NSLocalizedString("Paste Event");
    // Holds this screen until the method returns, even if the handler or the dismissal drops the
    // last other reference.
    Ref<UIViewController> keep = shared_from_this();
    // The index stands in for a tapped button, with no sheet behind it: 0 for paste, 2 otherwise.
    if (l) l->actionSheetClickedButtonAtIndex(nullptr, paste ? 0 : 2);
    dismissViewControllerAnimatedCompletion(true);
}

// In reminder mode it just closes, and the delegate hears nothing. In events mode shouldRemove is
// cleared before the list's handler runs with index 6.
void MoveEventTableViewController::cancel() {
    if (isForReminder) {
        dismissViewControllerAnimatedCompletion(true);
        return;
    }
    if (AllMyEventViewController* l = list()) {
        l->shouldRemove = false;
        l->actionSheetClickedButtonAtIndex(nullptr, 6);
    }
    dismissViewControllerAnimatedCompletion(true);
}

// Dismisses through the navigation controller, and does nothing when the screen is not inside one.
void MoveEventTableViewController::calendarChooserDidFinish(EKCalendarChooser&) {
    if (UINavigationController* nav = navigationController()) nav->dismissViewControllerAnimatedCompletion(true);
}

void MoveEventTableViewController::calendarChooserDidCancel(EKCalendarChooser&) {
    if (UINavigationController* nav = navigationController()) nav->dismissViewControllerAnimatedCompletion(true);
}
