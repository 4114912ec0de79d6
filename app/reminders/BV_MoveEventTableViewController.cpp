/*
 * Leaves the direction rows to the inherited screen and draws the destination row itself. The
 * destination is not kept here: it is read from the reminder list tab each time the row is drawn,
 * which is why the row is reloaded when the screen appears. isForReminder decides both what that
 * row says and how its chooser is opened.
 */
#include "reminders/BV_MoveEventTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "reminders/BV_ReminderListViewController.h"
#include "reminders/BV_SelectCalendarTableViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITableViewCell.h"

void BV_MoveEventTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // The chooser presented from here has just written the destination.
    tableView()->reloadRowsAtIndexPathsWithRowAnimation({NSIndexPath{1, 0}}, UITableViewRowAnimationNone);
}

long BV_MoveEventTableViewController::numberOfSectionsInTableView(UITableView&) { return 2; }

Ref<UITableViewCell> BV_MoveEventTableViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                    NSIndexPath indexPath) {
    if (indexPath.section == 0) return MoveEventTableViewController::tableViewCellForRowAtIndexPath(table, indexPath);
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kIdentifier);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    // Outside reminder mode the row stays blank, though it can still be tapped.
    if (!isForReminder) return cell;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // A missing application delegate or reminder list tab counts as no destination, and the row
    // then reads "to different calendar" with "no" beside it.
    const Ref<EKCalendar> target =
        app && app->theReminderListViewController ? app->theReminderListViewController->destineCalendar : nullptr;
    cell->textLabel()->setText(NSLocalizedString(target ? "to calendar: " : "to different calendar"));
    cell->detailTextLabel()->setText(target ? target->title : NSLocalizedString("no"));
    return cell;
}

void BV_MoveEventTableViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    if (indexPath.section == 0) {
        // Only the mode changes: the rows and the wheels stay as they are.
        selectedIndexPath = indexPath;
        directionRow = indexPath.row;
        return;
    }
    auto chooser = std::make_shared<BV_SelectCalendarTableViewController>();
    chooser->initWithStyle(UITableViewStyleGrouped);
    // Outside reminder mode the chooser is pushed as it is, and without a navigation controller
    // nothing opens. In reminder mode it is presented over this screen, so it needs a navigation
    // controller of its own to have a bar for the Done button.
    if (!isForReminder) {
        if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(chooser, true);
        return;
    }
    chooser->isForReminder = true;
    chooser->showDoneButton = true;
    presentModalViewControllerAnimated(UINavigationController::withRootViewController(chooser), true);
}
