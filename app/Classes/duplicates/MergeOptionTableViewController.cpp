/*
 * Draws five sections of settings from the application delegate's values and writes changes
 * straight back to the delegate, so the screen keeps no working copy of its own. Checkmark rows
 * change through tableViewDidSelectRowAtIndexPath, which reloads the table afterwards; switch rows
 * change through mySelector, which tells the switches apart by identity. The conflict rule and the
 * finder rule also reach the Merge tab when it exists. The table is reloaded at each appearance,
 * so values changed elsewhere show up.
 */
#include "Classes/duplicates/MergeOptionTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/SettingsFile.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "uikit/UIDevice.h"
#include "uikit/UIImage.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewCell.h"

namespace {

// The conflict rule the checkmarks show: the Merge tab's, which the rows keep equal to the
// delegate's.
int shownMergeAction(QuillbookAppDelegate& app) {
    return app.theMergeViewController ? app.theMergeViewController->theMergeAction.load() : app.theMergeAction;
}

// Both copies change together: the checkmarks read the Merge tab's value first, while
// viewWillDisappear saves the delegate's, so setting just one would show one rule and store
// another.
void setMergeAction(QuillbookAppDelegate& app, int action) {
    if (app.theMergeViewController) app.theMergeViewController->theMergeAction = action;
    app.theMergeAction = action;
}

// Three finder rules are held in two flags: Fast is false and false, Advanced true and false,
// Extensive false and true. Callers must not pass true for both, since two rows would then show a
// checkmark.
void setFinder(QuillbookAppDelegate& app, bool advanced, bool extensive) {
    app.lookForDuplicatesAdvanced = advanced;
    app.lookForDuplicatesExtensive = extensive;
    if (app.theMergeViewController) app.theMergeViewController->lookForDupOptionChanged = true;
}

} // namespace

// The title and the icon are set here rather than in viewDidLoad because a tab bar shows its item
// before the view of that tab is loaded.
void MergeOptionTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Settings"));
    tabBarItem()->image = UIImage::imageNamed("setting.png");
}

// The callback receives a plain UIControl, so it is cast before mySelector gets it. The lambda
// holds a bare this, so a switch must not fire after the controller is gone.
Ref<UISwitch> MergeOptionTableViewController::makeSwitch() {
    auto sw = std::make_shared<UISwitch>(CGRectZero);
    sw->addTargetActionForControlEvents(this, [this](UIControl* c) {
        if (auto* s = dynamic_cast<UISwitch*>(c)) mySelector(*s);
    }, UIControlEventValueChanged);
    return sw;
}

void MergeOptionTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    tableView()->setRowHeight(65);
    // Made once and kept as members, because mySelector recognises these two by address and the
    // vCard row attaches the same object on each fill.
    exportPhotoVcardSwitch = makeSwitch();
    exportNoteVcardSwitch = makeSwitch();
}

void MergeOptionTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

void MergeOptionTableViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // The writer below dereferences both strings, so missing ones get their default first; the
    // defaults stay in the delegate afterwards.
    if (!app->mailLinkString) app->mailLinkString = NSLocalizedString("None");
    if (!app->labelString) app->labelString = NSLocalizedString("All");
    // A failed write leaves the old file and is told (as by every settings writer).
    app->writeSetupDictionary([&](PlistValue& d) {
        d.setObjectForKey("mailLinkString", *app->mailLinkString);
        d.setObjectForKey("labelString", *app->labelString);
        d.setObjectForKey("deleteLinkedCard", app->deleteLinkedCard);
        d.setObjectForKey("lookForDuplicatesAdvanced", app->lookForDuplicatesAdvanced);
        d.setObjectForKey("lookForDuplicatesExtensive", app->lookForDuplicatesExtensive);
        // Stored as a boolean: 0 becomes false and 1 becomes true, which covers the two values the
        // conflict rows can set.
        d.setObjectForKey("theMergeAction", app->theMergeAction != 0);
        d.setObjectForKey("exportNoteInVcard", app->exportNoteInVcard);
        d.setObjectForKey("exportPhotoInVcard", app->exportPhotoInVcard);
        if (app->startDateToRemoveEvent) d.setObjectForKey("startDateToRemoveEvent", *app->startDateToRemoveEvent);
    });
}

bool MergeOptionTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // A pad may turn freely; other devices accept upright portrait and not upside down.
    // supportedInterfaceOrientations states the same rule as a mask, and the two must stay in
    // step.
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) return true;
    return orientation == UIInterfaceOrientationPortrait;
}

unsigned MergeOptionTableViewController::supportedInterfaceOrientations() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? (unsigned)UIInterfaceOrientationMaskAll
               : (unsigned)UIInterfaceOrientationMaskPortrait;
}

long MergeOptionTableViewController::numberOfSectionsInTableView(UITableView&) { return 5; }

// These counts decide which row branches the cell and selection methods can reach, so a new row
// needs a change in all three.
long MergeOptionTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    switch (section) {
    case kConflictSection: return 2;
    case kFinderSection: return 3;
    case kLinkedSection:
    case kVCardSection:
    case kEventSection: return 1;
    default: return 0;
    }
}

std::optional<std::string> MergeOptionTableViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    switch (section) {
    case kConflictSection: return NSLocalizedString("Conflict Resolution For Merge");
    case kLinkedSection: return NSLocalizedString("Linked Cards");
    case kFinderSection:
        return NSLocalizedString("Look for Duplicates") + " (" + NSLocalizedString("Merge") + ")";
    case kVCardSection: return NSLocalizedString("vCard");
    case kEventSection: return NSLocalizedString("Remove Duplicate Events");
    default: return std::nullopt;
    }
}

// In an English locale 5 March 2024 reads "Mar 05, 2024"; the day is padded to two digits.
std::string MergeOptionTableViewController::startDateText(const std::optional<NSDate>& date) {
    if (!date) return "";
    NSDateFormatter formatter;
    formatter.setDateFormat("MMM dd, yyyy");
    return formatter.stringFromDate(*date);
}

Ref<UITableViewCell> MergeOptionTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                    NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
    cell->textLabel()->lineBreakMode = UILineBreakModeMiddleTruncation;
    cell->textLabel()->numberOfLines = 3;
    // A reused cell may come from another section, so accessory, checkmark and detail text are
    // cleared before the section fills in its own; otherwise a switch or a date could turn up in a
    // row without one.
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryNone;
    cell->detailTextLabel()->setText("");

    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return cell;
    auto mark = [&](bool on) {
        cell->accessoryType = on ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
    };
    switch (indexPath.section) {
    case kConflictSection:
        if (indexPath.row == 0) {
            cell->textLabel()->setText(NSLocalizedString("Do not merge conflicts"));
            mark(shownMergeAction(*app) == 0);
        } else {
            cell->textLabel()->setText(NSLocalizedString("Merge and save conflicts in Note"));
            mark(shownMergeAction(*app) == 1);
        }
        break;
    case kLinkedSection: {
        cell->textLabel()->setText(NSLocalizedString("Delete linked cards"));
        // A new switch each time the row is filled.
        Ref<UISwitch> sw = makeSwitch();
        // This switch matches neither kept member, which is how mySelector knows it as the linked
        // card switch. Its tag is not consulted there.
        sw->tag = 0;
        sw->setOn(app->deleteLinkedCard);
        cell->addSubview(sw);
        cell->setAccessoryView(sw);
        break;
    }
    case kFinderSection:
        if (indexPath.row == 0) {
            cell->textLabel()->setText(NSLocalizedString("Fast"));
            mark(!app->lookForDuplicatesAdvanced && !app->lookForDuplicatesExtensive);
        } else if (indexPath.row == 1) {
            cell->textLabel()->setText(NSLocalizedString("Advanced"));
            mark(app->lookForDuplicatesAdvanced);
        } else {
            cell->textLabel()->setText(NSLocalizedString("Extensive"));
            mark(app->lookForDuplicatesExtensive);
        }
        break;
    case kVCardSection:
        if (indexPath.row == 0) {
            cell->textLabel()->setText(NSLocalizedString("Export notes in vCards"));
            if (exportNoteVcardSwitch) exportNoteVcardSwitch->setOn(app->exportNoteInVcard);
            cell->setAccessoryView(exportNoteVcardSwitch);
        } else {
            cell->textLabel()->setText(NSLocalizedString("Export photos in vCards"));
            if (exportPhotoVcardSwitch) exportPhotoVcardSwitch->setOn(app->exportPhotoInVcard);
            cell->setAccessoryView(exportPhotoVcardSwitch);
        }
        break;
    case kEventSection:
        cell->textLabel()->setText(NSLocalizedString("Date from"));
        cell->detailTextLabel()->setText(startDateText(app->startDateToRemoveEvent));
        break;
    default: break;
    }
    return cell;
}

void MergeOptionTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    switch (indexPath.section) {
    case kConflictSection: setMergeAction(*app, indexPath.row == 0 ? 0 : 1); break;
    case kFinderSection:
        if (indexPath.row == 0) setFinder(*app, false, false);
        else if (indexPath.row == 1) setFinder(*app, true, false);
        else setFinder(*app, false, true);
        break;
    case kEventSection: openDatePicker(); break;
    default: break;
    }
    tableView.reloadData();
}

// Shows the date picker as a modal screen, starting from the current date or from none. Nothing is
// stored here; the result comes back later through selectDateDidFinishSelectedDate.
void MergeOptionTableViewController::openDatePicker() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    auto picker = std::make_shared<SelectDateViewController>();
    picker->initWithNibNameBundle("SelectDateViewController", nullptr);
    picker->setCurrentDate(app ? app->startDateToRemoveEvent : std::nullopt);
    picker->setUsedAsModalView(true);
    picker->setTheDelegate(std::dynamic_pointer_cast<SelectDateViewControllerDelegate>(selfRef()));
    presentModalViewControllerAnimated(UINavigationController::withRootViewController(picker), true);
}

// The last branch takes whatever switch is not one of the two kept ones, so a further switch needs
// its own test before it, or it would change deleteLinkedCard.
void MergeOptionTableViewController::mySelector(UISwitch& sender) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    if (&sender == exportPhotoVcardSwitch.get()) app->exportPhotoInVcard = sender.isOn();
    else if (&sender == exportNoteVcardSwitch.get()) app->exportNoteInVcard = sender.isOn();
    else app->deleteLinkedCard = sender.isOn();
}

void MergeOptionTableViewController::selectDateDidFinishSelectedDate(SelectDateViewController&, NSDate selectedDate) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Stored before the events tab is told, because its search is to start from this value.
    app->startDateToRemoveEvent = selectedDate;
    // The duplicate-events tab searches from the new date at once; the settings file is
    // written when this tab goes.
    if (app->theEventTableViewController) app->theEventTableViewController->startDateWasPicked();
}
