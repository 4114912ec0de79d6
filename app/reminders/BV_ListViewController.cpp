/*
 * Loads the reminder store's sources and the saved list identifiers into two arrays when the view
 * loads, and draws the table from them. Row taps edit selectedCalendarArray and redraw, while the
 * lists of a source are asked for again at each draw. Section 0 is the row for all lists, so
 * section s stands for allSourceArray[s - 1]. The identifiers go to theDelegate on Done and to the
 * file whenever the screen disappears, so the file does not depend on Done.
 */
#include "reminders/BV_ListViewController.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "reminders/BV_SetupFile.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {
const char kCellIdentifier[] = "Cell";

// Null when there is no application delegate or it holds no reminder store; the callers check for
// that.
Ref<EKEventStore> reminderStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate_forReminder : nullptr;
}
} // namespace

void BV_ListViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    allSourceArray.clear();
    selectedCalendarArray.clear();
    setTitle(NSLocalizedString("Lists"));
}

std::optional<std::string> BV_ListViewController::applicationLibraryDirectory() {
    return QuillbookAppDelegate::applicationLibraryDirectory();
}

void BV_ListViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAction(); }, this));
    delegate = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = reminderStore();
    allSourceArray.clear();
    // The test is on calendars() and not on the reminder lists, so a listed source can turn out to
    // have a section without rows.
    if (store)
        for (const Ref<EKSource>& source : store->sources())
            if (source && !source->calendars().empty()) allSourceArray.push_back(source);
    tableView()->registerClassForCellReuseIdentifier(
        [](const std::string& identifier) { return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, identifier); },
        kCellIdentifier);
    // The total that stands for everything being ticked; a row tap compares the number of ticks
    // with it. Sources with 2 and 3 reminder lists give 5. allSourceArray must be filled before
    // this.
    numberOfAllCalendars = 0;
    for (const Ref<EKSource>& source : allSourceArray)
        numberOfAllCalendars += (long)source->calendarsForEntityType(EKEntityTypeReminder).size();
    // A saved identifier whose list the store no longer finds is dropped, so the ticks start with
    // lists that exist and the next write leaves the others out.
    selectedCalendarArray.clear();
    if (store)
        for (const std::string& identifier :
             BV_SetupFile::readListIdentifiers(BV_SetupFile::pathInLibrary(applicationLibraryDirectory())))
            if (store->calendarWithIdentifier(identifier)) selectedCalendarArray.push_back(identifier);
}

void BV_ListViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    // With nothing ticked the file keeps its former content, and the next load reads those earlier
    // ticks again.
    if (!selectedCalendarArray.empty())
        BV_SetupFile::writeListIdentifiers(BV_SetupFile::pathInLibrary(applicationLibraryDirectory()),
                                           selectedCalendarArray);
}

// The delegate hears the choice before the file is written in viewWillDisappear, so it has to take
// the identifiers from the argument and not from the file.
void BV_ListViewController::doneAction() {
    if (theDelegate) theDelegate->listControllerDidFinishSelectCalendars(*this, selectedCalendarArray);
    dismissViewControllerAnimatedCompletion(true);
}

// Clearing first keeps a list that is already ticked from being entered twice.
void BV_ListViewController::selectAllCalendars() {
    selectedCalendarArray.clear();
    for (const Ref<EKSource>& source : allSourceArray)
        for (const Ref<EKCalendar>& calendar : source->calendarsForEntityType(EKEntityTypeReminder))
            selectedCalendarArray.push_back(calendar->calendarIdentifier());
}

// Returns early when nothing is ticked, the identifier finds no list or the list is already opaque
// black, so the store is written only when the colour changes.
void BV_ListViewController::colorAction() {
    if (selectedCalendarArray.empty()) return;
    const Ref<EKEventStore> store = reminderStore();
    const Ref<EKCalendar> calendar = store ? store->calendarWithIdentifier(selectedCalendarArray.front()) : nullptr;
    if (!calendar) return;
    const CGColorRef black = CGColorCreateGenericRGB(0, 0, 0, 1);
    if (calendar->CGColor && CGColorEqualToColor(calendar->CGColor, black)) return;
    calendar->CGColor = black;
    store->saveCalendarCommitError(calendar, true);
    tableView()->reloadData();
}

bool BV_ListViewController::isTicked(const std::string& identifier) const {
    return std::find(selectedCalendarArray.begin(), selectedCalendarArray.end(), identifier) !=
           selectedCalendarArray.end();
}

// Turns a table position into a list: section 2, row 0 is the first reminder list of
// allSourceArray[1]. Section 0 makes k = -1 and gives null, as does a section or row past the end.
// The row is checked against the lists the source has now, which may differ from those last drawn.
Ref<EKCalendar> BV_ListViewController::calendarAt(NSIndexPath indexPath) const {
    const long k = indexPath.section - 1;
    if (k < 0 || k >= (long)allSourceArray.size()) return nullptr;
    const std::vector<Ref<EKCalendar>> calendars = allSourceArray[size_t(k)]->calendarsForEntityType(EKEntityTypeReminder);
    if (indexPath.row < 0 || indexPath.row >= (long)calendars.size()) return nullptr;
    return calendars[size_t(indexPath.row)];
}

long BV_ListViewController::numberOfSectionsInTableView(UITableView&) { return 1 + (long)allSourceArray.size(); }

long BV_ListViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section == 0) return 1;
    if (section - 1 >= (long)allSourceArray.size()) return 0;
    return (long)allSourceArray[size_t(section - 1)]->calendarsForEntityType(EKEntityTypeReminder).size();
}

std::optional<std::string> BV_ListViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    if (section == 0 || section - 1 >= (long)allSourceArray.size()) return std::nullopt;
    return allSourceArray[size_t(section - 1)]->title;
}

Ref<UITableViewCell> BV_ListViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                          NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, indexPath);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    // A reused cell brings the tick and colour of its last row, so these are reset before the row
    // is filled.
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText("");
    cell->accessoryType = UITableViewCellAccessoryNone;
    cell->textLabel()->textColor = UIColor::blackColor();
    if (indexPath.section == 0) {
        cell->textLabel()->setText(isSelectAll ? NSLocalizedString("Hide All Reminders")
                                               : NSLocalizedString("Show All Reminders"));
        return cell;
    }
    const Ref<EKCalendar> calendar = calendarAt(indexPath);
    if (!calendar) {
        cell->textLabel()->setText("");
        return cell;
    }
    cell->textLabel()->setText(calendar->title);
    // The title takes the list's own colour; without one it keeps the black set above.
    if (calendar->CGColor) cell->textLabel()->textColor = UIColor::colorWithCGColor(calendar->CGColor);
    if (isTicked(calendar->calendarIdentifier())) cell->accessoryType = UITableViewCellAccessoryCheckmark;
    return cell;
}

// The first row clears the ticks when isSelectAll is set and ticks everything when it is not. A
// row below it switches its own identifier on or off, and a position without a list changes no
// tick.
void BV_ListViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    if (indexPath.section == 0) {
        if (isSelectAll) selectedCalendarArray.clear();
        else selectAllCalendars();
        isSelectAll = !isSelectAll;
    } else if (const Ref<EKCalendar> calendar = calendarAt(indexPath)) {
        const std::string& identifier = calendar->calendarIdentifier();
        auto it = std::find(selectedCalendarArray.begin(), selectedCalendarArray.end(), identifier);
        if (it != selectedCalendarArray.end()) selectedCalendarArray.erase(it);
        else selectedCalendarArray.push_back(identifier);
    }
    // Counted again after each tap, so single ticks also change the first row: with 5 lists,
    // ticking the fifth makes it "Hide All Reminders" and unticking one turns it back. Only the
    // numbers are compared, so an identifier must not be held twice. Without lists, 0 equals 0 and
    // the flag is set.
    isSelectAll = (long)selectedCalendarArray.size() == numberOfAllCalendars;
    tableView.reloadData();
}
