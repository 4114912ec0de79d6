/*
 * Runs the reminder list screen: it fetches reminders, shows them by section, searches them, and
 * copies, moves or deletes the chosen ones. retrieveAllReminders starts a fetch whose result is
 * grouped on the store's thread and installed on the main thread by installFetch. The table
 * callbacks then take snapshots of the sections, and reminderAt reads rows from those snapshots,
 * for the search results as well. Chosen reminders travel through a hand-over list kept by the app
 * delegate. startJob copies that list for a worker thread, and action() closes the job on the main
 * thread with at most one alert.
 */
#include "reminders/BV_ReminderListViewController.h"

#include <algorithm>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLog.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"
#include "reminders/BV_ActivityProvider.h"
#include "reminders/BV_CalendarLayout.h"
#include "reminders/BV_CleanReminderTableViewController.h"
#include "reminders/BV_ReminderCopy.h"
#include "reminders/BV_ReminderRemoval.h"
#include "reminders/BV_ReminderTabs.h"
#include "reminders/BV_SetupFile.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIToolbar.h"

namespace {

// checkAccess passes these texts to NSLocalizedString as lookup keys. They differ by one space, so
// each is a key of its own, and editing a character means editing the matching entry in the
// strings table too.
const char kLoadWarning[] =
    "App needs permission to access your Reminders.\n Please go to iPhone Settings, then Privacy > Reminders, turn on this app.";
const char kAppearWarning[] =
    "App needs permission to access your Reminders.\n Please go to iPhone Settings, then Privacy > Reminders, turn on  this app.";

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// Gives a reference, so callers assign to or clear the shared list directly. Without an app
// delegate a local static list stands in, which spares the callers a null test.
std::vector<Ref<EKReminder>>& handOver() {
    static std::vector<Ref<EKReminder>> none;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->selectedReminders : none;
}

} // namespace

// The store can be null, so the methods here test the result before using it.
Ref<EKEventStore> BV_ReminderListViewController::listStore() const { return BV_ReminderTabs::store(); }

// setEnableMyToolBarItems finds buttons by comparing these localized titles with the items' own.
// They must therefore be made from the same keys as in createToolbarItems. "All" is left out
// because it has to stay usable while no row is selected.
std::vector<std::string> BV_ReminderListViewController::jobButtonTitles() const {
    return {NSLocalizedString("Copy"), NSLocalizedString("Delete"), NSLocalizedString("Move")};
}

// The store-change handler captures this object, and the alerts and search controller point back
// to it as their delegate. They may be held elsewhere and outlive it, so these links are cut
// first.
BV_ReminderListViewController::~BV_ReminderListViewController() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (alertForConfirmation) alertForConfirmation->delegate = nullptr;
    if (nothingToShareAlert) nothingToShareAlert->delegate = nullptr;
    if (searchController) searchController->delegate = nullptr;
}

void BV_ReminderListViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Reminders"));
    tabBarItem()->image = UIImage::imageNamed("reminder");
}

void BV_ReminderListViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    dataSourceArray.clear();
    // Set before any fetch can start: retrieveAllReminders copies these keys for the grouping, and
    // searchScopeTitles below uses them as button titles.
    sectionKeys = BV_ReminderSectionKeys::localized();
    tableView()->allowsSelectionDuringEditing = true;
    tableView()->allowsMultipleSelectionDuringEditing = true;
    reminderDict.clear();
    eventsArray.clear();
    // Opens the gate in retrieveAllReminders, which until now stops after settling the predicate.
    // The old data is already cleared, so the reload that follows shows an empty table until the
    // first fetch arrives.
    loaded_ = true;
    tableView()->reloadData();
    tableView()->scrollEnabled = true;
    const std::string nib = isTablet() ? BV_ReminderListCell::kTabletNibName : BV_ReminderListCell::kPhoneNibName;
    // The results table below registers the same nib under the same identifier, because one cell
    // callback serves both tables.
    tableView()->registerNibForCellReuseIdentifier(UINib::nibWithNibNameBundle(nib, nullptr), kCellIdentifier);
    BV_ReminderTabs::fillStoreSlot();

    navigationItem()->setRightBarButtonItem(editButtonItem());
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("List"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem*) { listViewAction(); }, this));
    // Observing this one store object keeps changes announced by other stores from triggering a
    // fetch here.
    if (const Ref<EKEventStore> store = listStore())
        NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, store.get(),
                                                          [this](const NSNotification&) { storeChanged(); });
    createToolbarItems();

    theSearchBar = std::make_shared<UISearchBar>(tableView()->frame());
    theSearchBar->placeholder = NSLocalizedString("Search");
    theSearchBar->autocorrectionType = UITextAutocorrectionTypeNo;
    theSearchBar->setShowsCancelButton(true);
    theSearchBar->showsSearchResultsButton = true;
    theSearchBar->showsScopeBar = true;
    theSearchBar->delegate = this;
    theSearchBar->scopeButtonTitles = searchScopeTitles();
    theSearchBar->sizeToFit();
    tableView()->setTableHeaderView(theSearchBar);
    searchController = std::make_shared<UISearchDisplayController>(theSearchBar, this);
    searchController->delegate = this;
    searchController->setSearchResultsDataSource(this);
    searchController->setSearchResultsDelegate(this);
    searchController->searchResultsTableView()->registerNibForCellReuseIdentifier(
        UINib::nibWithNibNameBundle(nib, nullptr), kCellIdentifier);
    filteredListContent = reminderDict;
    // viewDidDisappear leaves these values behind, so a view that is loaded again reopens its
    // search with the same scope and text. Resetting the term makes the restoration happen once
    // per saved search.
    if (savedSearchTerm) {
        searchController->setActive(searchWasActive);
        theSearchBar->setSelectedScopeButtonIndex(savedScopeButtonIndex);
        theSearchBar->setText(*savedSearchTerm);
        savedSearchTerm.reset();
    }

    // Delete is the button at index 0, which is the index actionSheetClickedButtonAtIndex accepts
    // as the confirmation.
    alertForConfirmation = UIActionSheet::make(std::nullopt, this, NSLocalizedString("Cancel"), NSLocalizedString("Delete"));
    alertForConfirmation->actionSheetStyle = UIActionSheetStyleDefault;

    // startJob, updateProgressView and action() use the bar and the label without a null test, so
    // this must come before any job can start.
    BV_ReminderTabs::addProgressDisplay(*tableView(), progressBar, progressLabel);

    // With permission in place the fetch starts at once. Otherwise checkAccess asks for it and
    // starts the fetch itself when the user agrees.
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeReminder) == EKAuthorizationStatusAuthorized)
        retrieveAllReminders();
    else
        checkAccess(kLoadWarning);
}

// Does nothing once access is authorized, so viewWillAppear can call it on each appearance.
// Otherwise the warning is shown first and the system request follows; a refusal leaves the list
// as it is.
void BV_ReminderListViewController::checkAccess(const char* warning) {
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeReminder) == EKAuthorizationStatusAuthorized) return;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        app->showStoreAccessWarning(NSLocalizedString(warning), EKEntityTypeReminder);
    const Ref<EKEventStore> store = listStore();
    if (!store) return;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // The completion may arrive on a thread other than the main one, so the work on the table is
    // queued to the main thread.
    store->requestAccessToEntityTypeCompletion(EKEntityTypeReminder, [weakSelf, this](bool granted, const NSError*) {
        if (!granted) return;
        dispatch_async(dispatch_get_main_queue(), [weakSelf, this] {
            // The controller may have been released while the user was deciding; the weak
            // reference is tested before any member is touched.
            if (!weakSelf.lock()) return;
            if (const Ref<EKEventStore> store = listStore()) store->refreshSourcesIfNecessary();
            retrieveAllReminders();
            tableView()->reloadData();
        });
    });
}

void BV_ReminderListViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // viewWillDisappear hides the toolbar even in the middle of editing, so returning to a screen
    // still in edit mode has to bring it back.
    if (isEditing())
        if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, false);
    BV_ReminderTabs::fillStoreSlot();
    checkAccess(kAppearWarning);
}

void BV_ReminderListViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(true, false);
}

// Keeps the search for viewDidLoad to restore. Testing searchController is enough here, since
// viewDidLoad creates the search bar before it.
void BV_ReminderListViewController::viewDidDisappear(bool animated) {
    UITableViewController::viewDidDisappear(animated);
    if (!searchController) return;
    searchWasActive = searchController->isActive();
    savedSearchTerm = theSearchBar->text();
    savedScopeButtonIndex = theSearchBar->selectedScopeButtonIndex();
}

// Entering edit mode starts with no row chosen, so Copy, Delete and Move are disabled until
// tableViewDidSelectRowAtIndexPath or selectAllAction enables them. This is done without a
// navigation controller too, where there is no toolbar to show or hide.
void BV_ReminderListViewController::setEditingAnimated(bool editing, bool animated) {
    UITableViewController::setEditingAnimated(editing, animated);
    tableView()->allowsSelectionDuringEditing = true;
    tableView()->allowsMultipleSelectionDuringEditing = true;
    if (UINavigationController* nav = navigationController()) {
        if (editing) {
            nav->setToolbarHiddenAnimated(false, false);
            setEnableMyToolBarItems(false, jobButtonTitles());
        } else {
            nav->setToolbarHiddenAnimated(true, true);
        }
    } else if (editing) {
        setEnableMyToolBarItems(false, jobButtonTitles());
    }
    // Rows already on screen keep their check box as it was. A reload sends them through the cell
    // callback again, which decides from isEditing() whether the box is hidden.
    if (behaviour.reloadOnEditing) tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Model

BV_ReminderSectionTable BV_ReminderListViewController::getRemindersFromArrayOption(
    const BV_FetchedReminders& reminders, const std::vector<std::string>& keys) const {
    // sectionKeys carries the grouping rules as well as the names: its byMoment flag decides how
    // due times are compared and whether sections are sorted.
    return BV_ReminderGrouping::group(reminders, keys, sectionKeys);
}

std::vector<BV_ReminderSectionList> BV_ReminderListViewController::getSortedValuesFromDict(
    const BV_ReminderSectionTable& table) const {
    return BV_ReminderGrouping::sortedValues(table, sectionKeys);
}

std::vector<std::string> BV_ReminderListViewController::getSortedKeysFromDict(const BV_ReminderSectionTable& table) const {
    return BV_ReminderGrouping::sortedKeys(table, sectionKeys);
}

// Works out which lists to read, then starts an asynchronous fetch. With behaviour.everyList the
// lists are asked from the store on each call; otherwise the user's selection is used, read from
// the set-up file the first time. Rows do not change here: the result arrives later through
// installFetch.
void BV_ReminderListViewController::retrieveAllReminders() {
    const Ref<EKEventStore> store = listStore();
    if (!store) return;
    if (behaviour.everyList) {
        predicate = store->predicateForRemindersInCalendars(store->calendarsForEntityType(EKEntityTypeReminder));
        if (!loaded_) return;
        // clear() swaps in an empty list instead of changing the shared one, so the section lists
        // still on screen keep the reminders of the previous fetch.
        eventsArray.clear();
    } else if (!selectedCalendarArray) {
        // Engaging the optional first means the file is read once, even when it yields no list.
        // Identifiers for which the store returns no calendar are dropped.
        selectedCalendarArray.emplace();
        for (const std::string& identifier : BV_SetupFile::readListIdentifiers(
                 BV_SetupFile::pathInLibrary(QuillbookAppDelegate::applicationLibraryDirectory())))
            if (Ref<EKCalendar> calendar = store->calendarWithIdentifier(identifier))
                selectedCalendarArray->push_back(calendar);
    }
    if (!behaviour.everyList) predicate = store->predicateForRemindersInCalendars(*selectedCalendarArray);
    // Before viewDidLoad a call settles the predicate and the selection but fetches nothing, since
    // there is no table to fill.
    if (!loaded_) return;
    // Fetches may overlap and finish in any order; the number lets installFetch recognise a result
    // that has been overtaken.
    const long number = ++fetchesStarted_;
    // The grouping runs on the store's thread, so it gets its own copy of the keys and does not
    // read the member while the main thread might change it.
    const BV_ReminderSectionKeys keys = sectionKeys;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    store->fetchRemindersMatchingPredicateCompletion(predicate, [weakSelf, this, number, keys](
                                                                    std::vector<Ref<EKReminder>> found) {
        // On the store's thread: only the fetched list is read here.
        BV_FetchedReminders fetched(std::move(found));
        // Grouping works a date out of each distinct set of due components, so it is done here and
        // the main thread has only to move the finished table in.
        BV_ReminderSectionTable table = BV_ReminderGrouping::group(fetched, keys.inDisplayOrder(), keys);
        performSelectorOnMainThread([weakSelf, this, number, fetched = std::move(fetched), table = std::move(table)]() mutable {
            if (weakSelf.lock()) installFetch(number, std::move(fetched), std::move(table));
        }, false);
    });
}

void BV_ReminderListViewController::installFetch(long number, BV_FetchedReminders reminders,
                                                 BV_ReminderSectionTable table) {
    // Example: fetches 1 and 2 are running and 2 ends first, setting fetchInstalled_ to 2. When 1
    // arrives, 1 <= 2 holds and its older reminders are dropped.
    if (number <= fetchInstalled_) return; // a later fetch is already shown
    fetchInstalled_ = number;
    // The list and its table are replaced together, so that a later regrouping of eventsArray
    // starts from the same fetch the sections show.
    eventsArray = std::move(reminders);
    reminderDict = std::move(table);
    // The results follow the store: a ticked reminder changes section, a deleted one leaves.
    if (searchController && searchController->isActive()) filterWithBar();
    reloadShownTable();
}

void BV_ReminderListViewController::listControllerDidFinishSelectCalendars(
    BV_ListViewController&, const std::vector<std::string>& calendarIdentifiers) {
    // An engaged selection, even an empty one, also keeps retrieveAllReminders from reading the
    // set-up file over the choice just made.
    if (!selectedCalendarArray) selectedCalendarArray.emplace();
    selectedCalendarArray->clear();
    if (const Ref<EKEventStore> store = listStore())
        for (const std::string& identifier : calendarIdentifiers)
            if (Ref<EKCalendar> calendar = store->calendarWithIdentifier(identifier))
                selectedCalendarArray->push_back(calendar);
    retrieveAllReminders();
    tableView()->reloadData();
}

// Two updates follow a store change. The reload here redraws the reminders already held, whose
// values may have changed, and installFetch reloads once more when the new fetch arrives.
void BV_ReminderListViewController::storeChanged() {
    if (behaviour.refreshSourcesOnChange)
        if (const Ref<EKEventStore> store = listStore()) store->refreshSourcesIfNecessary();
    retrieveAllReminders();
    if (isViewLoaded()) reloadShownTable();
}

// Compares references rather than identifiers: a second object for the same stored reminder, such
// as one from another fetch, does not count as present.
bool BV_ReminderListViewController::isReminderInDict(const Ref<EKReminder>& reminder,
                                                     const BV_ReminderSectionTable& table) {
    for (const auto& [key, list] : table)
        if (std::find(list.begin(), list.end(), reminder) != list.end()) return true;
    return false;
}

// Selection, jobs and reloads go through this so that they act on the table the user sees. An
// index path means something different in each of the two tables.
UITableView& BV_ReminderListViewController::shownTable() {
    if (searchController && searchController->isActive())
        return *searchController->searchResultsTableView();
    return *tableView();
}

void BV_ReminderListViewController::reloadShownTable() {
    if (!isViewLoaded()) return;
    shownTable().reloadData();
}

// ---------------------------------------------------------------------------------------------
// Bars

void BV_ReminderListViewController::listViewAction() {
    auto lists = std::make_shared<BV_ListViewController>();
    lists->initWithStyle(UITableViewStyleGrouped);
    lists->hidesBottomBarWhenPushed = true;
    // The chosen lists come back through listControllerDidFinishSelectCalendars, which starts the
    // new fetch.
    lists->theDelegate = this;
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(lists);
    presentViewControllerAnimatedCompletion(nav, true);
}

// Lays the buttons out with flexible spaces between them. The text buttons get localized titles,
// by which setEnableMyToolBarItems later finds them, and each handler runs a method of this
// controller.
void BV_ReminderListViewController::createToolbarItems() {
    auto flexible = [] { return UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace); };
    auto bordered = [this](const char* title, std::function<void()> act) {
        return UIBarButtonItem::itemWithTitle(NSLocalizedString(title), UIBarButtonItemStyleBordered,
                                              [act](UIBarButtonItem*) { act(); }, this);
    };
    // Kept as a member because shareAction anchors the tablet popover to this button.
    shareItem = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAction,
                                                             [this](UIBarButtonItem*) { shareAction(); }, this);
    setToolbarItems({flexible(),
                     UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd,
                                                                  [this](UIBarButtonItem*) { addReminderAction(); }, this),
                     flexible(), bordered("Copy", [this] { copyPasteAction(); }),
                     flexible(), bordered("Delete", [this] { deleteAction(); }),
                     flexible(), bordered("Move", [this] { moveAction(); }),
                     flexible(), bordered("All", [this] { selectAllAction(); }),
                     flexible(), shareItem});
    if (UINavigationController* nav = navigationController()) nav->toolbar()->translucent = true;
    setEnableMyToolBarItems(false, jobButtonTitles());
}

// Without titles each toolbar item is switched; with titles only those whose own title is in the
// list. For example, false with the three job titles greys out Copy, Delete and Move and leaves
// Add, All and Share as they were.
void BV_ReminderListViewController::setEnableMyToolBarItems(bool enable,
                                                            const std::optional<std::vector<std::string>>& titles) {
    for (const Ref<UIBarButtonItem>& item : toolbarItems()) {
        if (!titles) {
            item->enabled = enable;
            continue;
        }
        if (item->title && std::find(titles->begin(), titles->end(), *item->title) != titles->end())
            item->enabled = enable;
    }
}

void BV_ReminderListViewController::presentEditor(const Ref<EKReminder>& reminder) {
    auto editor = std::make_shared<BV_MyReminderEditViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    // The editor reports back to editReminderDidFinishReminder, which does the saving; nothing is
    // written to the store here.
    editor->theDelegate = this;
    editor->theReminder = reminder;
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(editor);
    presentViewControllerAnimatedCompletion(nav, true);
}

void BV_ReminderListViewController::addReminderAction() {
    const Ref<EKEventStore> store = listStore();
    if (!store) return;
    Ref<EKReminder> reminder = EKReminder::reminderWithEventStore(store);
    // A destination picked earlier wins over the store's default list.
    reminder->calendar = destineCalendar ? destineCalendar : store->defaultCalendarForNewReminders();
    // The new reminder stays out of the hand-over list: until it is saved it is no one's choice.
    presentEditor(reminder);
}

Ref<MoveEventTableViewController> BV_ReminderListViewController::makeSetUpScreen() const {
    return std::make_shared<BV_MoveEventTableViewController>();
}

// The tablet layout is used for copying alone; moving uses the same file on both kinds of device.
const char* BV_ReminderListViewController::setUpNibName(bool copy) const {
    return copy && isTablet() ? "BV_MoveEventTableViewController-iPad" : "BV_MoveEventTableViewController";
}

void BV_ReminderListViewController::presentSetUpScreen(bool copy, const char* title) {
    const Ref<MoveEventTableViewController> setUp = makeSetUpScreen();
    setUp->initWithNibNameBundle(std::string(setUpNibName(copy)), nullptr);
    setUp->isForReminder = true;
    // The screen takes a shared pointer to its delegate, so this controller must itself be owned
    // by one for shared_from_this to work.
    setUp->theDelegate = std::static_pointer_cast<BV_ReminderListViewController>(shared_from_this());
    setUp->setTitle(NSLocalizedString(title));
    UIViewController* from = navigationController();
    (from ? *from : static_cast<UIViewController&>(*this))
        .presentModalViewControllerAnimated(UINavigationController::withRootViewController(setUp), true);
}

// Copy and move take their reminders when the button is tapped: the table's selection does not
// outlive the set-up screen.
void BV_ReminderListViewController::copyPasteAction() {
    handOverSelectedRows();
    // Nothing is copied yet. The job starts when the set-up screen calls one of the didFinishSetup
    // methods, and the hand-over list filled above waits until then.
    typeOfWork = kCopy;
    presentSetUpScreen(true, "Paste Reminder");
}

void BV_ReminderListViewController::moveAction() {
    handOverSelectedRows();
    // didFinishSetupMovingEvents starts whatever kind of work is stored here, so it has to be set
    // before the screen is presented.
    typeOfWork = kMove;
    presentSetUpScreen(false, "Move Reminder");
}

// Asks for confirmation and takes no reminders yet: startJob reads the selected rows once the user
// confirms. The sheet is shown over the tab bar controller's view when there is one, else over
// this view.
void BV_ReminderListViewController::deleteAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    alertForConfirmation->showInView(app && app->MyTabBarController ? app->MyTabBarController->view().get()
                                                                    : view().get());
}

// Works as a toggle: one tap selects all rows of the visible table, the next deselects them. The
// flag flips with each tap and does not look at rows selected or deselected by hand in between.
void BV_ReminderListViewController::selectAllAction() {
    selectAll = !selectAll;
    UITableView& table = shownTable();
    std::vector<Ref<EKReminder>> shown;
    const long sections = table.numberOfSections();
    for (long s = 0; s < sections; ++s) {
        const long rows = table.numberOfRowsInSection(s);
        for (long r = 0; r < rows; ++r) {
            const NSIndexPath path = NSIndexPath::indexPathForRowInSection(r, s);
            if (selectAll) {
                // UIKit does not call the delegate's selection methods for rows selected from
                // code, so the buttons and the list of shown reminders are brought up to date
                // here.
                table.selectRowAtIndexPathAnimatedScrollPosition(path, true, UITableViewScrollPositionNone);
                setEnableMyToolBarItems(true, jobButtonTitles());
                if (Ref<EKReminder> reminder = reminderAt(table, path)) shown.push_back(reminder);
            } else {
                table.deselectRowAtIndexPathAnimated(path, true);
                setEnableMyToolBarItems(false, jobButtonTitles());
            }
        }
    }
    // Selecting in a table without sections leaves the hand-over list as it was, while deselecting
    // empties it even then.
    if (behaviour.selectAllHandsOver && (sections > 0 || !selectAll)) handOver() = selectAll ? shown : std::vector<Ref<EKReminder>>{};
}

// Replaces the whole hand-over list with the current selection instead of adding to it, so
// repeated calls leave no duplicates. Paths that no longer lead to a reminder are skipped.
void BV_ReminderListViewController::handOverSelectedRows() {
    UITableView& table = shownTable();
    std::vector<Ref<EKReminder>> chosen;
    for (const NSIndexPath& path : table.indexPathsForSelectedRows())
        if (Ref<EKReminder> reminder = reminderAt(table, path)) chosen.push_back(reminder);
    handOver() = std::move(chosen);
}

void BV_ReminderListViewController::shareAction() {
    handOverSelectedRows();
    if (handOver().empty()) {
        nothingToShareAlert = UIAlertView::make(NSLocalizedString("Nothing to Share"), "", this, NSLocalizedString("OK"));
        nothingToShareAlert->show();
        return;
    }
    auto sheet = BV_ActivityProvider::makeShareSheet();
    if (isTablet()) {
        // An earlier popover is dismissed before its reference is replaced. The member keeps the
        // new one alive while it is on screen.
        if (popOver) popOver->dismissPopoverAnimated(true);
        popOver = UIPopoverController::withContentViewController(sheet);
        popOver->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(shareItem.get(), UIPopoverArrowDirectionAny,
                                                                                 false);
        return;
    }
    // Climbs two parents, normally the navigation and then the tab controller, to present over the
    // whole screen. If either is missing, this controller presents the sheet.
    UIViewController* nav = parentViewController();
    UIViewController* tabs = nav ? nav->parentViewController() : nullptr;
    (tabs ? tabs : this)->presentViewControllerAnimatedCompletion(sheet, true);
}

// Pushes a month calendar set to pick a day. The cast yields a null delegate if this object does
// not implement the calendar's delegate interface, and without a navigation controller nothing is
// shown.
void BV_ReminderListViewController::dateAction() {
    auto layout = std::make_shared<BV_CalendarLayout>();
    auto calendar = std::make_shared<BV_MyDateCalendarViewController>();
    calendar->initWithCollectionViewLayout(layout);
    calendar->usage = MonthCalendarViewController::kUsagePickDay;
    calendar->theDelegate = std::dynamic_pointer_cast<BV_MyDateCalendarViewControllerDelegate>(selfRef());
    calendar->setTitle(NSLocalizedString("Date"));
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(calendar, true);
}
void BV_ReminderListViewController::testAction() {}

// ---------------------------------------------------------------------------------------------
// Rows

Ref<EKReminder> BV_ReminderListViewController::reminderAt(UITableView& table, NSIndexPath indexPath) {
    // Rows are looked up in the snapshots taken by numberOfSectionsInTableView, not in
    // reminderDict or filteredListContent. A path therefore still means the row on screen when the
    // data has changed but the table has not been reloaded. Paths outside the snapshot give null,
    // which callers have to test.
    const bool results = isResultsTable(table);
    // The main table's sections as it last counted them.
    const std::vector<BV_ReminderSectionList>& sections = results ? searchSections : dataSourceArray;
    if (indexPath.section < 0 || indexPath.section >= (long)sections.size()) return nullptr;
    const BV_ReminderSectionList& rows = sections[size_t(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= (long)rows.size()) return nullptr;
    return rows[size_t(indexPath.row)];
}

// This is where new data reaches the rows: each count takes a fresh snapshot in display order,
// which the row count and reminderAt then use until the next reload.
long BV_ReminderListViewController::numberOfSectionsInTableView(UITableView& table) {
    if (isResultsTable(table)) {
        searchSections = getSortedValuesFromDict(filteredListContent);
        if (!filteredListContent.empty()) {
            const std::string nib = isTablet() ? BV_ReminderListCell::kTabletNibName : BV_ReminderListCell::kPhoneNibName;
            table.registerNibForCellReuseIdentifier(UINib::nibWithNibNameBundle(nib, nullptr), kCellIdentifier);
        }
        // The filter stores no empty section, so this size equals that of searchSections, from
        // which the rows are read.
        return (long)filteredListContent.size();
    }
    dataSourceArray = getSortedValuesFromDict(reminderDict);
    return (long)dataSourceArray.size();
}

long BV_ReminderListViewController::tableViewNumberOfRowsInSection(UITableView& table, long section) {
    if (isResultsTable(table))
        return section >= 0 && section < (long)searchSections.size() ? (long)searchSections[size_t(section)].size() : 0;
    // Counts the sections the data holds now, which may differ from the snapshot. If the snapshot
    // has 3 sections and reminderDict has dropped to 2, asking for section 2 is logged, yet the
    // snapshot's row count is still returned so that it agrees with reminderAt.
    long present = 0;
    for (const auto& [key, list] : reminderDict) present += list.empty() ? 0 : 1;
    if (section >= present) NSLogf("error, line: %i", 1115);
    if (section < 0 || section >= (long)dataSourceArray.size()) return 0;
    return (long)dataSourceArray[size_t(section)].size();
}

std::optional<std::string> BV_ReminderListViewController::tableViewTitleForHeaderInSection(UITableView& table,
                                                                                          long section) {
    // Keys and row lists follow the same display order, and neither table stores an empty section,
    // so the index of a key is also the index of its rows. An index out of range gets an empty
    // title.
    const std::vector<std::string> keys = getSortedKeysFromDict(isResultsTable(table) ? filteredListContent : reminderDict);
    return section >= 0 && section < (long)keys.size() ? keys[size_t(section)] : "";
}

Ref<UITableViewCell> BV_ReminderListViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                  NSIndexPath indexPath) {
    Ref<UITableViewCell> made = table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<BV_ReminderListCell>(made);
    // Covers a dequeued cell of another type: the row is then made in code, with its views loaded
    // from the row's own nib.
    if (!cell) cell = BV_ReminderListCell::initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kCellIdentifier);
    // Cells are reused across rows, so the delegate, texts, colour, tick and hidden state are set
    // again for each row with a reminder.
    cell->theDelegate = this;
    cell->selectionStyle = behaviour.graySelection ? UITableViewCellSelectionStyleGray : UITableViewCellSelectionStyleBlue;
    const Ref<EKReminder> reminder = reminderAt(table, indexPath);
    if (!reminder) return cell;
    cell->titleLabel->setText(reminder->title);
    // Stays empty for an undated reminder, or when the components make no date, which clears the
    // date a reused row showed before.
    std::string due;
    if (reminder->dueDateComponents)
        if (std::optional<NSDate> date = reminder->dueDateComponents->date()) {
            NSDateFormatter formatter;
            formatter.setDateFormat(behaviour.dueDateFormat);
            due = formatter.stringFromDate(*date);
        }
    cell->dueDateLabel->setText(due);
    cell->calendarNameLabel->setText(reminder->calendar ? reminder->calendar->title : "");
    cell->calendarNameLabel->textColor = reminder->calendar && reminder->calendar->CGColor
                                             ? UIColor::colorWithCGColor(reminder->calendar->CGColor)
                                             : UIColor::blackColor();
    cell->setCompleteStatus(reminder->isCompleted());
    cell->completeButton->setHidden(isEditing() && !behaviour.checkBoxWhileEditing);
    return cell;
}

// A tap means two things. Outside editing it opens the editor and hands over that one reminder;
// while editing it adds to a multiple selection, and the hand-over list is rebuilt from all
// selected rows.
void BV_ReminderListViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    const Ref<EKReminder> reminder = reminderAt(table, indexPath);
    if (!isEditing()) {
        // Done before the null test so that the row does not stay highlighted, whether or not it
        // leads to a reminder.
        table.deselectRowAtIndexPathAnimated(indexPath, false);
        if (!reminder) return;
        handOver() = {reminder};
        presentEditor(reminder);
        return;
    }
    if (table.indexPathsForSelectedRows().empty()) return;
    setEnableMyToolBarItems(true, jobButtonTitles());
    handOverSelectedRows();
}

void BV_ReminderListViewController::tableViewDidDeselectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    if (!isEditing()) return;
    // Either the list is rebuilt from the rows still selected, or just this reminder is taken out
    // and the rest keeps its order, as behaviour.deselectRefills decides.
    if (behaviour.deselectRefills) handOverSelectedRows();
    else if (const Ref<EKReminder> reminder = reminderAt(table, indexPath)) std::erase(handOver(), reminder);
    if (table.indexPathsForSelectedRows().empty()) setEnableMyToolBarItems(false, jobButtonTitles());
}

// Finds the row from the cell, checks that the reminder still exists in the store, changes it,
// redraws and then saves. The cell has already flipped its own tick, so each path past the checks
// must end in a redraw or a new fetch.
void BV_ReminderListViewController::didTouchCompleteButtonCompleteStatus(BV_ReminderListCell& cell, bool completeStatus) {
    const bool results = searchController && searchController->isActive();
    UITableView& table = results ? *searchController->searchResultsTableView() : *tableView();
    const std::optional<NSIndexPath> path = table.indexPathForCell(&cell);
    // A cell that no longer belongs to a row of the visible table has no path, so there is no
    // reminder to change.
    if (!path) return;
    const Ref<EKReminder> reminder = reminderAt(table, *path);
    const Ref<EKEventStore> store = listStore();
    if (!reminder || !store) return;
    // Removed or changed elsewhere since the fetch: saving would bring it back, so fetch again.
    if (!reminder->refresh()) {
        completionSaveFailed();
        retrieveAllReminders();
        return;
    }
    // The tables share this one object, so the new state is visible through all of them without
    // copying anything.
    reminder->setCompleted(completeStatus);
    if (results) {
        table.reloadData();
    } else {
        // Regrouping the fetched list moves the row to its new section at once, without waiting
        // for the store: ticking a past due reminder puts it under Completed. In the results it
        // stays in its section until the next filtering.
        reminderDict = getRemindersFromArrayOption(eventsArray, sectionKeys.inDisplayOrder());
        tableView()->reloadData();
    }
    if (!store->saveReminderCommitError(reminder, true)) completionSaveFailed();
}

// ---------------------------------------------------------------------------------------------
// Editor

void BV_ReminderListViewController::editReminderDidFinishReminder(BV_MyReminderEditViewController&,
                                                                  const Ref<EKReminder>& reminder) {
    const Ref<EKEventStore> store = listStore();
    // The editor may finish without a reminder; there is then nothing to save.
    if (!store || !reminder) return;
    // A reminder removed elsewhere, or whose list became read-only, is not saved again: the
    // failure is shown and the list fetched afresh.
    NSError error;
    if (!store->saveReminderCommitError(reminder, true, &error)) editorSaveFailed(error);
}

void BV_ReminderListViewController::editorSaveFailed(const NSError& error) {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        app->showWarningMessage1AndMsg2(NSLocalizedString("The reminder could not be saved."), error.localizedDescription);
    retrieveAllReminders();
}

// ---------------------------------------------------------------------------------------------
// Jobs

void BV_ReminderListViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) {
    // Compares the sheet's address so that another sheet with the same delegate cannot start a
    // deletion, and index 0 so that Cancel does not.
    if (&actionSheet != alertForConfirmation.get() || buttonIndex != 0) return;
    startJob(kDelete);
}

// Switches the clean-up screen, which also works on reminders. startJob turns it off for a
// deletion only, while action() turns it on after each kind of job; doing so when it was never off
// changes nothing.
void BV_ReminderListViewController::setOtherTabEnabled(bool enabled) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->theCleanViewController) return;
    BV_CleanReminderTableViewController& clean = *app->theCleanViewController;
    if (clean.findButton) clean.findButton->enabled = enabled;
    if (clean.cleanButton) clean.cleanButton->enabled = enabled;
    clean.tabBarItem()->enabled = enabled;
}

void BV_ReminderListViewController::didFinishSetupMovingEventsWithMovingTimeInterval(MoveEventTableViewController&,
                                                                                     int interval) {
    movingTimeInterval = interval;
    // Uses the kind of work stored when the toolbar button was tapped, unlike the pasting variant
    // below, which names kCopy itself.
    startJob(typeOfWork);
}

void BV_ReminderListViewController::didFinishSetupPastingEventsWithMovingTimeInterval(MoveEventTableViewController&,
                                                                                      int interval) {
    movingTimeInterval = interval;
    startJob(kCopy);
}

// Copies the reminders, time shift and destination into job members before the thread starts, so
// the worker does not depend on a selection or setting that the user changes meanwhile. The
// results of the previous job are cleared here as well.
void BV_ReminderListViewController::startJob(int code) {
    typeOfWork = code;
    // Copy and move filled the list when their button was tapped. A deletion reads the selection
    // now, after the confirmation.
    if (code == kDelete) handOverSelectedRows();
    jobReminders_ = handOver();
    jobShift_ = movingTimeInterval;
    jobDestination_ = destineCalendar;
    jobSkipped_ = 0;
    jobError_.reset();
    jobLeftovers_.reset();
    // The worker may finish before the lines below have run. Its closing action() is queued to the
    // main thread, where this method is still running, so progressShowing is set by the time
    // action() tests it.
    NSThread::detachNewThread([this] { performAction(); });
    if (code == kDelete) setOtherTabEnabled(false);
    progressBar->setHidden(false);
    progressLabel->setHidden(false);
    progressShowing = true;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->showActivityViewer();
}

// Runs on the worker thread. action() is posted even when the job returned early for lack of a
// store; otherwise the progress display and activity view would stay up.
void BV_ReminderListViewController::performAction() {
    if (typeOfWork == kDelete) deleteSelectedReminders();
    else if (typeOfWork == kCopy || typeOfWork == kMove) moveReminders();
    performSelectorOnMainThread([this] { action(); }, false);
}

void BV_ReminderListViewController::moveReminders() {
    const Ref<EKEventStore> store = listStore();
    if (!store) return;
    const BV_ReminderCopy::Result result = BV_ReminderCopy::copyReminders(
        store, jobReminders_, jobDestination_, jobShift_, typeOfWork == kMove, [this](size_t done, size_t total) {
            progressDone_ = done;
            progressTotal_ = total;
            // Converted before dividing, since whole-number division would give 0 until the end: 3
            // of 12 becomes 0.25. The display is updated on the main thread without waiting, so
            // the job does not pause for it.
            floatProgressView = float(done) / float(total);
            performSelectorOnMainThread([this] { updateProgressView(); }, false);
        }, behaviour.copiesPriority);
    // Read on the main thread once action() runs there, after this job has ended.
    jobSkipped_ = result.skipped;
    // The error is kept only if the commit failed, because action() treats a set jobError_ as the
    // outcome of the whole job.
    if (!result.committed) jobError_ = result.error;
    // Sources that a move could not remove are kept for the closing alert; an empty result leaves
    // the member unset so that no alert is raised for it.
    if (!result.keptSources.empty()) jobLeftovers_ = result.keptSources;
}

void BV_ReminderListViewController::deleteSelectedReminders() {
    const Ref<EKEventStore> store = listStore();
    if (!store) return;
    // Collects the reminders that could not be removed, along with the reasons, while
    // removeReminders works through the list.
    RemovalLeftovers leftovers(RemovalLeftovers::Items::Reminders, RemovalLeftovers::Work::Remove);
    BV_ReminderRemoval::removeReminders(*store, jobReminders_,
                                        [this](size_t done, size_t total) {
                                            progressDone_ = done;
                                            progressTotal_ = total;
                                            floatProgressView = float(done) / float(total);
                                            performSelectorOnMainThread([this] { updateProgressView(); }, false);
                                        },
                                        nullptr, behaviour.removalLogName, {}, &leftovers);
    if (!leftovers.empty()) jobLeftovers_ = std::move(leftovers);
}

// Shows the figures last written by the worker. Updates may queue up, so a late one can already
// show newer progress than when it was posted.
void BV_ReminderListViewController::updateProgressView() {
    const float fraction = floatProgressView;
    progressBar->setProgress(fraction);
    MyUtilities::setProgressLabelText(*progressLabel, BV_ReminderTabs::progressText(progressDone_, progressTotal_));
}

// Ends a job on the main thread: hides the progress views, drops the reminder references,
// refetches if asked, and reports. A call without a job in progress returns at once, so the
// closing steps run once per job.
void BV_ReminderListViewController::action() {
    if (!progressShowing) return;
    progressBar->setHidden(true);
    progressLabel->setHidden(true);
    handOver().clear();
    jobReminders_.clear();
    if (behaviour.refetchAfterJob) retrieveAllReminders();
    tableView()->reloadData();
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->hideActivityViewer();
    setOtherTabEnabled(true);
    progressShowing = false;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // One alert at most, in order of weight: a failed commit, then leftovers with their reasons,
    // then a plain count of skipped reminders.
    if (jobError_) {
        app->showWarningMessage1AndMsg2(NSLocalizedString("The reminders could not be saved."), *jobError_);
    } else if (jobLeftovers_) {
        // One alert: the lists that take no changes by name, then the rest skipped.
        if (jobSkipped_ > jobLeftovers_->count())
            jobLeftovers_->failed(NSLocalizedString("they or their list were removed, or cannot be changed"),
                                  jobSkipped_ - jobLeftovers_->count());
        // With 5 reminders skipped and 3 of them already counted among the leftovers, failed() has
        // just been given the other 2, so none is counted twice.
        jobLeftovers_->showAlert();
    } else if (jobSkipped_ > 0)
        app->showWarningMessage1AndMsg2(
            stringWithFormat(NSLocalizedString("%i reminders were skipped: they or their list were removed, or cannot be changed."),
                             int(jobSkipped_)),
            "");
    jobSkipped_ = 0;
    jobError_.reset();
    jobLeftovers_.reset();
}

// ---------------------------------------------------------------------------------------------
// Search

namespace {

// With these options "cafe" equals "CAFÉ" in a search.
constexpr NSStringCompareOptions kSearchOptions = NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch;

// The field's first characters, as many as the text has, equal the text with case and
// diacritics ignored. An absent or empty field, or one shorter than the text, does not match.
bool beginsWith(const std::string* field, const std::string& text, NSUInteger textLength) {
    // The length test also keeps the range below within the field. Example: "caf" has length 3 and
    // matches the first three characters of "Café au lait", but "milk" does not match "Buy milk",
    // since only the start is compared.
    if (!field || field->empty() || NSString::length(*field) < textLength) return false;
    return NSString::compareOptionsRangeLocale(*field, text, kSearchOptions, NSRange{0, textLength}, nullptr) ==
           NSOrderedSame;
}

// Turns an absent text into the null pointer beginsWith expects. The pointer leads into the
// reminder's own field, so it is good only while that field is unchanged.
const std::string* present(const EKOptionalText& field) { return field ? &*field : nullptr; }

// Lets the title be compared once per filtering instead of once per reminder.
enum class Scope { All, PastDue, Today, Upcoming, Completed };

Scope scopeNamed(const std::string& title, const BV_ReminderSectionKeys& keys) {
    if (title == keys.keyPastDue) return Scope::PastDue;
    if (title == keys.keyToday) return Scope::Today;
    if (title == keys.keyUpComing) return Scope::Upcoming;
    if (title == keys.keyCompleted) return Scope::Completed;
    return Scope::All; // "All" and any other title
}

// Compares whole days, not moments. If today is the 10th, a reminder due that day at 09:00 counts
// as Today even at 15:00, and one due on the 9th at 23:00 as PastDue. The caller must pass the
// start of the current day in the same calendar.
bool inScope(const EKReminder& reminder, Scope scope, NSDate today, const NSCalendar& calendar) {
    if (scope == Scope::All) return true;
    if (scope == Scope::Completed) return reminder.isCompleted();
    if (reminder.isCompleted()) return false;
    // Stays empty both without due components and when they make no date; the Today scope takes
    // both cases.
    std::optional<NSDate> dueDay;
    if (reminder.dueDateComponents)
        if (const std::optional<NSDate> due = reminder.dueDateComponents->date()) dueDay = calendar.startOfDayForDate(*due);
    switch (scope) {
    case Scope::PastDue: return dueDay && dueDay->timeIntervalSinceReferenceDate() < today.timeIntervalSinceReferenceDate();
    case Scope::Today: return !dueDay || dueDay->timeIntervalSinceReferenceDate() == today.timeIntervalSinceReferenceDate();
    case Scope::Upcoming: return dueDay && dueDay->timeIntervalSinceReferenceDate() > today.timeIntervalSinceReferenceDate();
    // All and Completed have returned above, so this branch only completes the switch.
    default: return true;
    }
}

} // namespace

// Phones leave out Past due, so the same index means different scopes: index 1 is Past due on a
// tablet and Today on a phone. This is why the filter methods look up the title and pass that on.
// Localized keys fill in if sectionKeys has not been set.
std::vector<std::string> BV_ReminderListViewController::searchScopeTitles() const {
    const BV_ReminderSectionKeys keys = sectionKeys.keyToday.empty() ? BV_ReminderSectionKeys::localized() : sectionKeys;
    if (isTablet()) return {NSLocalizedString("All"), keys.keyPastDue, keys.keyToday, keys.keyUpComing, keys.keyCompleted};
    return {NSLocalizedString("All"), keys.keyToday, keys.keyUpComing, keys.keyCompleted};
}

// Applies the filter's test to a single reminder. It reads the calendar and the date on each call,
// which the filter avoids by reading them once per pass.
bool BV_ReminderListViewController::isReminderInSearchScope(const Ref<EKReminder>& reminder,
                                                            const std::string& scope) const {
    if (!reminder) return false;
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    return inScope(*reminder, scopeNamed(scope, sectionKeys), calendar->startOfDayForDate(NSDate::date()), *calendar);
}

// Rebuilds the results from reminderDict, section by section, keeping each section's order. A
// reminder passes if it is in scope and its title, location or notes begin with the text.
void BV_ReminderListViewController::filterContentForSearchTextScope(const std::string& searchText,
                                                                    const std::string& scope) {
    filteredListContent.clear();
    // Once per keystroke: the scope, today and the text's length; then one pass over the reminders.
    const Scope wanted = scopeNamed(scope, sectionKeys);
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDate today = calendar->startOfDayForDate(NSDate::date());
    const NSUInteger length = NSString::length(searchText);
    for (const auto& [key, list] : reminderDict) {
        std::vector<uint32_t> found;
        for (size_t i = 0; i < list.size(); ++i) {
            const Ref<EKReminder>& reminder = list[i];
            if (!reminder || !inScope(*reminder, wanted, today, *calendar)) continue;
            if (!beginsWith(&reminder->title.str(), searchText, length) &&
                !beginsWith(present(reminder->location), searchText, length) &&
                !beginsWith(present(reminder->notes), searchText, length))
                continue;
            // The fetched position is stored, not i. If a section holds positions 7, 2, 9 and its
            // second reminder matches, i is 1 but 2 is recorded, because the new list reads from
            // the same fetched reminders.
            found.push_back(list.positionAt(i));
        }
        // Sections without a match are left out; numberOfSectionsInTableView relies on this when
        // it returns the table's size.
        if (!found.empty()) filteredListContent.emplace(key, BV_ReminderSectionList(list.fetched(), std::move(found)));
    }
}

// Tells the two tables apart by address. Before the search controller exists, any table counts as
// the main one.
bool BV_ReminderListViewController::isResultsTable(const UITableView& table) const {
    return searchController && &table == searchController->searchResultsTableView().get();
}

// Filters with the bar's present text and scope, for callers that get no new value passed in. An
// index outside the titles gives an empty title, which scopeNamed treats as All. The caller has to
// reload the table itself.
void BV_ReminderListViewController::filterWithBar() {
    if (!theSearchBar) return;
    const long index = theSearchBar->selectedScopeButtonIndex();
    const std::vector<std::string>& titles = theSearchBar->scopeButtonTitles;
    filterContentForSearchTextScope(theSearchBar->text(),
                                    index >= 0 && index < (long)titles.size() ? titles[size_t(index)] : "");
}

void BV_ReminderListViewController::setListAndEditEnabled(bool enabled) {
    if (const Ref<UIBarButtonItem> left = navigationItem()->leftBarButtonItem()) left->setEnabled(enabled);
    if (const Ref<UIBarButtonItem> right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

// The new text comes from the argument and the scope from the bar. Returning true makes the search
// controller reload the results after filtering.
bool BV_ReminderListViewController::searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                                          const std::string& searchString) {
    const long index = theSearchBar->selectedScopeButtonIndex();
    const std::vector<std::string>& titles = theSearchBar->scopeButtonTitles;
    filterContentForSearchTextScope(searchString, index >= 0 && index < (long)titles.size() ? titles[size_t(index)] : "");
    return true;
}

// The reverse of the method above: the scope comes from the argument and the text from the bar.
bool BV_ReminderListViewController::searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&,
                                                                                         long searchOption) {
    const std::vector<std::string>& titles = theSearchBar->scopeButtonTitles;
    filterContentForSearchTextScope(theSearchBar->text(), searchOption >= 0 && searchOption < (long)titles.size()
                                                              ? titles[size_t(searchOption)]
                                                              : "");
    return true;
}

void BV_ReminderListViewController::searchBarSelectedScopeButtonIndexDidChange(UISearchBar&, long) { filterWithBar(); }

// Leaves edit mode first, so that no selection or job button stays active under the search. List
// and Edit are disabled while the field has the keyboard, and searchBarTextDidEndEditing enables
// them again.
void BV_ReminderListViewController::searchBarTextDidBeginEditing(UISearchBar& bar) {
    if (isEditing()) setEditingAnimated(false, true);
    setListAndEditEnabled(false);
    bar.setShowsCancelButtonAnimated(true, true);
}

void BV_ReminderListViewController::searchBarTextDidChange(UISearchBar&, const std::string&) {
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(true, false);
}

void BV_ReminderListViewController::searchBarTextDidEndEditing(UISearchBar& bar) {
    bar.setShowsCancelButtonAnimated(false, true);
    setListAndEditEnabled(true);
}

void BV_ReminderListViewController::searchBarSearchButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    setListAndEditEnabled(true);
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(true, false);
}

// Ends the search and returns to the full list. The text is tested before it is erased, and the
// results are emptied before their table reloads so that it does not show old matches.
void BV_ReminderListViewController::searchBarCancelButtonClicked(UISearchBar& bar) {
    setEditingAnimated(false, true);
    if (!bar.text().empty()) filteredListContent.clear();
    if (searchController) searchController->searchResultsTableView()->reloadData();
    bar.resignFirstResponder();
    bar.setText("");
    setListAndEditEnabled(true);
    // Makes the main table count its sections again, picking up a fetch that was installed while
    // the results covered it.
    tableView()->reloadData();
}

// Reloads both tables from the data already held, without filtering or fetching again.
void BV_ReminderListViewController::searchBarResultsListButtonClicked(UISearchBar&) {
    tableView()->reloadData();
    if (searchController) searchController->searchResultsTableView()->reloadData();
}
