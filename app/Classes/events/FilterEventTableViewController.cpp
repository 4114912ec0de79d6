/*
 * Shows the app-wide start and end dates of the events range and opens a date picker for the
 * tapped one. The rows read both dates from the app object each time they are built, so the screen
 * keeps no copy of its own. Done writes the dates that are set into the settings, has the events
 * list read its events again, then closes; cancel only closes.
 */
#include "Classes/events/FilterEventTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/SettingsFile.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/KW_SelectDateViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

void FilterEventTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Filter"));
}

void FilterEventTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    FilterEventTableViewController* self = this;
    // The action captures a bare pointer, so it does not itself keep the screen alive.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("Done"), UIBarButtonItemStylePlain, [self](UIBarButtonItem*) { self->continueAction(); }, this));
}

void FilterEventTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Coming back from the picker also passes here, and the rows are rebuilt from the app's
    // current dates.
    tableView()->reloadData();
}

long FilterEventTableViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

long FilterEventTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 2; }

std::optional<std::string> FilterEventTableViewController::tableViewTitleForHeaderInSection(UITableView&, long) {
    return NSLocalizedString("Date");
}

Ref<UITableViewCell> FilterEventTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                   NSIndexPath indexPath) {
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kIdentifier);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const std::optional<NSDate> date =
        !app ? std::nullopt : indexPath.row == 0 ? app->fromDateForEvent : app->toDateForEvent;
    cell->textLabel()->setText(NSLocalizedString(indexPath.row == 0 ? "From" : "To"));
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterFullStyle);
    formatter.setTimeStyle(NSDateFormatterNoStyle);
    // An unset date must write an empty text, or a reused cell would keep showing its old one.
    cell->detailTextLabel()->setText(date ? formatter.stringFromDate(*date) : "");
    return cell;
}

void FilterEventTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    (void)tableView;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    auto picker = std::make_shared<KW_SelectDateViewController>();
    picker->initWithNibNameBundle("KW_SelectDateViewController", nullptr);
    picker->theMode = UIDatePickerModeDate;
    // The picker is handed the row's own title and present date, which may be none.
    if (indexPath.row == 0) {
        picker->currentField = NSLocalizedString("From");
        picker->currentDate = app ? app->fromDateForEvent : std::nullopt;
    } else {
        picker->currentField = NSLocalizedString("To");
        picker->currentDate = app ? app->toDateForEvent : std::nullopt;
    }
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(picker, true);
}

void FilterEventTableViewController::continueAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Without the app object nothing is saved and the screen stays open.
    if (!app) return;
    // The whole settings dictionary is written; without one, a new one holding only the range.
    app->writeSetupDictionary([app](PlistValue& d) {
        // A date that is not set is skipped, so this step leaves a value already stored under its
        // key as it is.
        if (app->fromDateForEvent) d.setObjectForKey("fromDateForEvent", *app->fromDateForEvent);
        if (app->toDateForEvent) d.setObjectForKey("toDateForEvent", *app->toDateForEvent);
    });
    // One set date is enough for a new read; with neither, the list keeps the events it has.
    if ((app->fromDateForEvent || app->toDateForEvent) && app->theAllEventViewController) {
        app->theAllEventViewController->retrieveAllEvents();
        // Asking an unloaded controller for its table would load its view, so the table is
        // reloaded only when the view already exists.
        if (app->theAllEventViewController->isViewLoaded()) app->theAllEventViewController->tableView()->reloadData();
    }
    dismissViewControllerAnimatedCompletion(true);
}

void FilterEventTableViewController::cancel() { dismissViewControllerAnimatedCompletion(true); }
