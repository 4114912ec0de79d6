// The events list as a screen: bars, search, rows, the viewer and editor, Filter and FAQ.
#include "Classes/events/AllMyEventViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "Classes/events/CalendarViewController.h"
#include "Classes/events/FilterEventTableViewController.h"
#include "Classes/events/MyEventViewController.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSString.h"
#include "reminders/BV_ReminderTabs.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIToolbar.h"

// Builds an events screen around one table, and a search display controller over the same data
// source methods. Rows come from eventsArray, or from filteredListContent when isResultsTable
// recognises the search results table. viewDidLoad sets up the bars and search first, then takes
// the event store from the app delegate and either loads and sorts the events or asks for calendar
// access, in which case the completion block loads them. The store, the date range and the
// selected events live in the app delegate, so the row code, the buttons and the jobs on the
// selection work on the same state. The editor's completion changes eventsArray and leaves a flag
// that viewDidAppear turns into a reload.
NSDate eventsListDayFromNow(NSInteger days, NSInteger months); // +Model

namespace {

// The whole text is also the key given to NSLocalizedString, so any change here, even to the
// spacing, needs the same change in the translation tables.
const char kAccessWarning[] =
    "App needs permission to access your Calendars.\n Please go to iPhone Settings, then Privacy > Calendars, turn on  this app.";

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

} // namespace

// The notification block holds a plain pointer to this object, and the search objects and the
// sheet are shared and may outlive it. Each link back is cut here, so that none of them calls a
// destroyed controller.
AllMyEventViewController::~AllMyEventViewController() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (searchController) searchController->delegate = nullptr;
    if (theSearchBar) theSearchBar->delegate = nullptr;
    if (styleAlertForEventConfirmation) styleAlertForEventConfirmation->delegate = nullptr;
}

void AllMyEventViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    theUtilities = std::make_shared<MyUtilities>();
    eventsArray.clear();
    tabBarItem()->image = UIImage::imageNamed("allevent.png");
    setTitle(NSLocalizedString("Events"));
    navigationItem()->title = NSLocalizedString("All Events");
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) {
        // The offsets are days, then months: the default range starts at -7 days and ends at +1
        // month. Each end is filled in only while it is empty, so a range already chosen is kept
        // when this screen is created again.
        if (!app->fromDateForEvent) app->fromDateForEvent = eventsListDayFromNow(-7, 0);
        if (!app->toDateForEvent) app->toDateForEvent = eventsListDayFromNow(0, 1);
    }
}

// Keeps one registration, for the store the app delegate holds at the moment. Calling it again
// with the same store does nothing; with another store it drops the old registration and makes a
// new one.
void AllMyEventViewController::observeStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const EKEventStore* store = app ? app->eventStoreInDelegate.get() : nullptr;
    // observedStore_ is null both before the first registration and while listening to any store,
    // so the flag is needed to tell these apart. On a first call with an empty slot the two
    // pointers match, but the flag is still false and registration goes ahead.
    if (observingAny_ && observedStore_ == store) return;
    // This removes every registration of this object, not just the one for the store. Another
    // notification observed by this controller would have to be registered again after it.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    observedStore_ = store;
    observingAny_ = true;
    NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, store,
                                                      [this](const NSNotification&) { storeChanged(); });
}

// The order matters in several places: toolbar items exist before the toolbar is shown, the search
// bar before the display controller that wraps it, and the store before access is checked. The
// method can end early at the access check, so setup that must happen in any case belongs above
// it.
void AllMyEventViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    AllMyEventViewController* self = this;
    // 1. Store changes of the store the slot holds now (any store while it is empty).
    observeStore();
    // 2. Navigation bar.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemAction, [self](UIBarButtonItem* b) { self->action(b); }, this));
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("Filter"), UIBarButtonItemStylePlain, [self](UIBarButtonItem*) { self->filterAction(); }, this));
    // 3. The jobs' progress.
    BV_ReminderTabs::addProgressDisplay(*tableView(), progressBar, progressLabel);
    placeProgressDisplay();
    progressShowing = false;
    // 4. Tool bar.
    createToolbarItems(true);
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, false);
    // 5. The span sheet of the jobs.
    styleAlertForEventConfirmation = UIActionSheet::make(
        NSLocalizedString("For repeating event"), this, NSLocalizedString("Cancel"), std::nullopt,
        {NSLocalizedString("This Event Only"), NSLocalizedString("All Future Events")});
    // The two-segment control that no view shows.
    segmentedControl = std::make_shared<UISegmentedControl>(
        std::vector<UISegmentedControl::Item>{NSLocalizedString("Title"), NSLocalizedString("Time")});
    // The control sending the action is the segmented control itself, which is why the static cast
    // in the block holds.
    segmentedControl->addTargetActionForControlEvents(
        this, [self](UIControl* c) { self->segmentAction(static_cast<UISegmentedControl&>(*c)); }, UIControlEventValueChanged);
    // 6. Search bar as the table's header.
    theSearchBar = std::make_shared<UISearchBar>(CGRectMake(0, 0, tableView()->frame().size.width, 0));
    theSearchBar->placeholder = NSLocalizedString("Search");
    theSearchBar->autocorrectionType = UITextAutocorrectionTypeNo;
    theSearchBar->setShowsCancelButton(true);
    theSearchBar->showsSearchResultsButton = true;
    theSearchBar->showsScopeBar = true;
    theSearchBar->scopeButtonTitles = scopeTitles();
    theSearchBar->delegate = this;
    // The bar was created with height 0. It is sized once the scope bar and its titles are set,
    // and before it becomes the table header, because the table takes the header's height from its
    // frame at that moment.
    theSearchBar->sizeToFit();
    tableView()->setTableHeaderView(theSearchBar);
    // 7.
    filteredListContent.clear();
    filteredListContent.reserve(eventsArray.size());
    // 9. (the saved search state comes back once the display controller exists, below)
    tableView()->reloadData();
    tableView()->scrollEnabled = true;
    // 10. The search display controller.
    searchController = std::make_shared<UISearchDisplayController>(theSearchBar, this);
    searchController->delegate = this;
    searchController->setSearchResultsDataSource(this);
    searchController->setSearchResultsDelegate(this);
    // 8. The search state saved when the view went.
    if (savedSearchTerm) {
        // The scope is restored before the text, so that any filtering the text sets off reads the
        // right scope through selectedScopeTitle.
        searchController->setActive(searchWasActive);
        theSearchBar->setSelectedScopeButtonIndex(savedScopeButtonIndex);
        theSearchBar->setText(*savedSearchTerm);
        // The saved term doubles as the sign that there is a state to restore. It is cleared once
        // used and set again by viewDidDisappear.
        savedSearchTerm.reset();
    }
    // 11. Calendar access.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    // The slot may have been empty at the first call, which then listened to any store. This call
    // narrows the registration to the store just put there; if the slot was already filled, it
    // returns at once.
    observeStore();
    // The address book function serves as the test for a system that has privacy permissions at
    // all. Where it is unavailable, the status is not asked for and the events are loaded
    // directly.
    if (ABAddressBookCreateWithOptionsAvailable() &&
        EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) != EKAuthorizationStatusAuthorized) {
        // Nothing is loaded on this path. The list is filled later, from the completion block, if
        // the user grants access.
        warnAndRequestAccess(false);
        return;
    }
    // 12.
    retrieveAllEvents();
    typeOfSort = 1;
    // The events must be loaded before they can be sorted. Null is passed because no toolbar
    // button started this sort.
    sortByTitle(nullptr);
}

void AllMyEventViewController::viewDidUnload() {
    UITableViewController::viewDidUnload();
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // Both fields are reset along with the registration. If the flag stayed true, observeStore
    // would find the same store at the next viewDidLoad, return early, and leave the list deaf to
    // store changes.
    observingAny_ = false;
    observedStore_ = nullptr;
}

// Puts the items together from the given callbacks without touching the controller's own toolbar;
// createToolbarItems installs the result. With Select All there are 8 items, without it 7, and the
// row then begins with a flexible space.
std::vector<Ref<UIBarButtonItem>> AllMyEventViewController::makeToolbarItems(bool withSelectAll,
                                                                        const ToolbarActions& actions,
                                                                        const void* target) {
    // Makes a new spacer at each call, since each gap in the bar needs an item of its own.
    auto flexible = [] { return UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace); };
    std::vector<Ref<UIBarButtonItem>> items;
    if (withSelectAll)
        items.push_back(UIBarButtonItem::itemWithTitle(NSLocalizedString("Select All"), UIBarButtonItemStyleBordered,
                                                       actions.selectAll, target));
    items.push_back(flexible());
    Ref<UIBarButtonItem> byTitle =
        UIBarButtonItem::itemWithImage(UIImage::imageNamed("abc.png"), UIBarButtonItemStyleBordered, actions.sortByTitle, target);
    // An image button has no title for VoiceOver to read, so it gets a label here.
    byTitle->accessibilityLabel = "abc";
    items.push_back(byTitle);
    Ref<UIBarButtonItem> byDate =
        UIBarButtonItem::itemWithImage(UIImage::imageNamed("time2.png"), UIBarButtonItemStyleBordered, actions.sortByDate, target);
    byDate->accessibilityLabel = NSLocalizedString("ToolsIcon");
    items.push_back(byDate);
    items.push_back(flexible());
    items.push_back(UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd, actions.add, target));
    items.push_back(flexible());
    items.push_back(UIBarButtonItem::itemWithTitle("FAQ", UIBarButtonItemStylePlain, actions.help, target));
    return items;
}

// Replaces the whole set of items, so it can be called repeatedly as the number of rows changes.
// The callbacks hold a plain pointer: the controller owns the items, and a strong reference back
// would form a cycle that keeps it alive.
void AllMyEventViewController::createToolbarItems(bool withSelectAll) {
    AllMyEventViewController* self = this;
    ToolbarActions actions{[self](UIBarButtonItem* b) { self->selectAllAction(b); },
                           [self](UIBarButtonItem* b) { self->sortByTitle(b); },
                           [self](UIBarButtonItem* b) { self->sortByDate(b); },
                           [self](UIBarButtonItem*) { self->addEvent(); },
                           [self](UIBarButtonItem*) { self->helpAction(); }};
    setToolbarItems(makeToolbarItems(withSelectAll, actions, this));
    if (UINavigationController* nav = navigationController()) nav->toolbar()->translucent = true;
}

void AllMyEventViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, animated);
}

// The confirmed job is started by calling the sheet's handler directly. The sheet has three
// buttons, with indexes 0 to 2, so 10 cannot be mistaken for a tap on one of them.
void AllMyEventViewController::viewDidAppear(bool animated) {
    UITableViewController::viewDidAppear(animated);
    // A copy or move confirmed on the set-up screen starts now.
    if (shouldRemove && styleAlertForEventConfirmation)
        actionSheetClickedButtonAtIndex(styleAlertForEventConfirmation.get(), 10);
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, false);
    // The flag is set when the editor finishes, while this view is still covered. The table is
    // reloaded once, after the view is back, and the flag is lowered so that later appearances
    // don't reload.
    if (shouldReloadData) {
        tableView()->reloadData();
        shouldReloadData = false;
    }
}

void AllMyEventViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    // The toolbar belongs to the navigation controller and is shared by the screens on its stack.
    // It is hidden on leaving so that the next screen doesn't inherit it, and viewWillAppear shows
    // it again.
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(true, animated);
}

// Saves the search state for the case that the view is unloaded and viewDidLoad runs again. An
// empty search text is saved too: the term then still counts as present, and the active state and
// scope are restored with it.
void AllMyEventViewController::viewDidDisappear(bool animated) {
    UITableViewController::viewDidDisappear(animated);
    if (!searchController || !theSearchBar) return;
    searchWasActive = searchController->isActive();
    savedSearchTerm = theSearchBar->text();
    savedScopeButtonIndex = theSearchBar->selectedScopeButtonIndex();
}

// Answers the older rotation question, while supportedInterfaceOrientations answers the newer one.
// Both allow every orientation on a tablet and only portrait elsewhere, and have to be changed
// together.
bool AllMyEventViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

unsigned AllMyEventViewController::supportedInterfaceOrientations() {
    return isTablet() ? (unsigned)UIInterfaceOrientationMaskAll : (unsigned)UIInterfaceOrientationMaskPortrait;
}

// ---------------------------------------------------------------------------------------------
// Rows

bool AllMyEventViewController::isResultsTable(const UITableView& table) {
    // Tables are compared by address. The main table is ruled out before the search controller is
    // asked for its results table, and anything not recognised counts as the main list.
    return searchController && &table != tableView().get() &&
           &table == searchController->searchResultsTableView().get();
}

long AllMyEventViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// Counting the main table's rows also rebuilds the toolbar, so Select All follows the size of the
// list at each reload. The limit is inclusive: with exactly kSelectAllLimit events the button is
// still there. The results table returns earlier and leaves the toolbar alone.
long AllMyEventViewController::tableViewNumberOfRowsInSection(UITableView& table, long) {
    if (isResultsTable(table)) return (long)filteredListContent.size();
    createToolbarItems(eventsArray.size() <= kSelectAllLimit);
    return (long)eventsArray.size();
}

// Builds the second line of a row from the time left and the place, leaving out parts that are
// zero. With 2 days, 0 hours, 5 minutes and the location "Room 4" it gives "2 days  5 minutes
// Room 4". With nothing left and no location the result is just the two separating spaces.
std::string AllMyEventViewController::detailTextForEvent(const EKEvent& event) const {
    // Falls back on a temporary helper if initWithStyle has not created the shared one.
    const TimeLeft left = theUtilities ? theUtilities->daysUntil(event.startDate) : MyUtilities().daysUntil(event.startDate);
    std::string text;
    if (left.days != 0) text += stringWithFormat("%i", left.days) + " " + NSLocalizedString("days") + "  ";
    if (left.hours != 0) text += stringWithFormat("%i", left.hours) + " " + NSLocalizedString("hours") + "  ";
    if (left.minutes != 0) text += stringWithFormat("%i", left.minutes) + " " + NSLocalizedString("minutes");
    text += "  ";
    if (event.location) text += *event.location;
    return text;
}

Ref<UITableViewCell> AllMyEventViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    static const std::string kIdentifier = "Event Cell";
    const std::vector<Ref<EKEvent>>& events = isResultsTable(table) ? filteredListContent : eventsArray;
    // The cast gives null both when there is no cell to reuse and when the reused one is of
    // another class; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<CustomCell>(table.dequeueReusableCellWithIdentifier(kIdentifier));
    if (!cell) cell = std::make_shared<CustomCell>(UITableViewCellStyleSubtitle, kIdentifier);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    const long row = indexPath.row;
    // The row is checked while still signed, because a negative value cast to size_t would become
    // a huge index. A null entry is turned away here as well, so the code below can use the event
    // freely.
    if (row < 0 || row >= (long)events.size() || !events[size_t(row)]) return cell;
    const Ref<EKEvent>& event = events[size_t(row)];
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (const Ref<ViewForCell>& rowView = cell->theViewForCell) {
        rowView->typeOfCell = 6;
        rowView->theEvent = event;
        rowView->eventID = event->eventIdentifier();
        rowView->eventStartDate = event->startDate;
        // Cells are reused, so an event without a calendar must clear the name and the colour
        // explicitly, or the row would keep those of the event it showed before.
        rowView->calendarName = event->calendar ? std::optional<std::string>(event->calendar->title) : std::nullopt;
        rowView->calendarColor = event->calendar ? UIColor::colorWithCGColor(event->calendar->CGColor) : nullptr;
        rowView->showSelectEventButton = true;
        // The tick comes from the app delegate's selection and not from the cell, so it survives
        // scrolling and is the same in the main list and in the search results.
        rowView->eventSelected = app && app->selectedEvents.contains(*event);
        // Called after the selection fields are set, so that it works from this row's values and
        // not from those of the cell's previous row.
        rowView->setSelectEventButtonImage();
    }
    cell->indentationLevel = tableViewIndentationLevelForRowAtIndexPath(table, indexPath);
    // The placeholder is for display; the event itself keeps its empty title.
    cell->textLabel()->setText(event->title.empty() ? NSLocalizedString("New Event") : event->title.str());
    cell->detailTextLabel()->setText(detailTextForEvent(*event));
    // The row view covers the content view: the indented texts go over it, to its right.
    cell->contentView()->bringSubviewToFront(cell->textLabel().get());
    cell->contentView()->bringSubviewToFront(cell->detailTextLabel().get());
    return cell;
}

long AllMyEventViewController::tableViewIndentationLevelForRowAtIndexPath(UITableView&, NSIndexPath) {
    // The row view draws the date, the calendar and the check button at the left.
    return isTablet() ? 30 : 14;
}

void AllMyEventViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    const std::vector<Ref<EKEvent>>& events = isResultsTable(table) ? filteredListContent : eventsArray;
    const long row = indexPath.row;
    // The same bounds and null checks as in the cell method, so a tap on a row that no longer has
    // an event opens nothing.
    if (eventsArray.empty() || row < 0 || row >= (long)events.size() || !events[size_t(row)]) return;
    auto viewer = std::make_shared<MyEventViewController>();
    viewer->init();
    viewer->event = events[size_t(row)];
    viewer->allowsEditing = true;
    shownViewer = viewer;
    // On a tablet the viewer is shown modally in a navigation controller of its own and needs this
    // object as delegate to be closed. Elsewhere it is pushed, and the back button closes it
    // without a delegate.
    if (isTablet()) {
        viewer->setDelegate(this);
        presentModalViewControllerAnimated(UINavigationController::withRootViewController(viewer), true);
    } else if (UINavigationController* nav = navigationController()) {
        nav->pushViewControllerAnimated(viewer, true);
    }
}

// ---------------------------------------------------------------------------------------------
// The editor and the viewer

void AllMyEventViewController::addEvent() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // EventKit objects belong to the store that made them, so the editor is given the shared store
    // and not a new one. The slot is filled here if no earlier screen has done so.
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    auto editor = std::make_shared<EKEventEditViewController>();
    editor->init();
    editor->eventStore = app->eventStoreInDelegate;
    presentModalViewControllerAnimated(editor, true);
    // The editor does not close itself. It reports to this delegate, and
    // eventEditViewControllerDidCompleteWithAction dismisses it.
    editor->editViewDelegate = this;
}

void AllMyEventViewController::eventEditViewControllerDidCompleteWithAction(EKEventEditViewController& controller,
                                                                            EKEventEditViewAction action) {
    const Ref<EKEvent> event = controller.event();
    const Ref<EKEventStore> store = controller.eventStore;
    // The editor has saved or removed the event already; the second save or removal is kept
    // as it always was, and its errors are not reported.
    if (event && store && action == EKEventEditViewActionDeleted) {
        // Only events of the default calendar change the rows here. The calendar is tested for
        // null first, because an event without one would otherwise match while defaultCalendar is
        // still unset.
        if (event->calendar && event->calendar == defaultCalendar)
            std::erase_if(eventsArray, [&](const Ref<EKEvent>& e) { return e == event; });
        store->removeEventSpanCommitError(event, EKSpanThisEvent, true);
        // The table is not reloaded here; viewDidAppear does it once the editor has gone.
        shouldReloadData = true;
    } else if (event && store && action == EKEventEditViewActionSaved) {
        if (event->calendar && event->calendar == defaultCalendar) {
            // One row per occurrence: an edited event already listed is not added twice.
            const EKEvent::OccurrenceKey key = event->occurrenceKey();
            // The key is compared, not the object or the event identifier: the store may hand out
            // another object for the same occurrence, and the occurrences of a repeating event
            // share one identifier.
            if (std::none_of(eventsArray.begin(), eventsArray.end(),
                             [&](const Ref<EKEvent>& e) { return e->occurrenceKey() == key; }))
                eventsArray.push_back(event);
        }
        // A repeating event is saved for its future occurrences too. Saving it for this one alone
        // would split the occurrence off from its series.
        store->saveEventSpanCommitError(event, event->hasRecurrenceRules() ? EKSpanFutureEvents : EKSpanThisEvent, true);
        shouldReloadData = true;
    }
    // Reached for every action. A cancelled edit skips both branches above and just closes the
    // editor.
    controller.dismissViewControllerAnimatedCompletion(true);
}

void AllMyEventViewController::eventViewControllerDidCompleteWithAction(EKEventViewController& controller,
                                                                        EKEventViewAction) {
    controller.dismissViewControllerAnimatedCompletion(true);
}

// ---------------------------------------------------------------------------------------------
// Buttons

bool AllMyEventViewController::checkAccessForButtons() {
    // Tells a button whether it may go on. When access is missing it starts the request and
    // returns false, so the current tap does nothing further and the user taps again after
    // granting access.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return false;
    // On a system without privacy permissions no completion block will run, so the default
    // calendar is read here at once.
    if (!ABAddressBookCreateWithOptionsAvailable()) {
        if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
        defaultCalendar = app->eventStoreInDelegate->defaultCalendarForNewEvents();
        return true;
    }
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) == EKAuthorizationStatusAuthorized) return true;
    warnAndRequestAccess(true);
    return false;
}

// Shows the warning, then asks the system for access and loads the events if it is granted. A
// refusal leaves the list as it was. The flag says whether the default calendar is to be read as
// well: the buttons ask for it, viewDidLoad does not.
void AllMyEventViewController::warnAndRequestAccess(bool rememberDefaultCalendar) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->eventStoreInDelegate) return;
    app->showStoreAccessWarning(NSLocalizedString(kAccessWarning), EKEntityTypeEvent);
    // The answer may come after the screen has gone, so the blocks carry a weak pointer and use
    // this only after checking it. The controller has to be owned by a shared pointer: otherwise
    // the weak pointer is empty and the answer is ignored.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    app->eventStoreInDelegate->requestAccessToEntityTypeCompletion(
        EKEntityTypeEvent, [weakSelf, this, rememberDefaultCalendar](bool granted, const NSError*) {
            if (!granted) return;
            // EventKit may call the completion on any queue, while the table and the event lists
            // are used on the main one.
            dispatch_async(dispatch_get_main_queue(), [weakSelf, this, rememberDefaultCalendar] {
                if (!weakSelf.lock()) return;
                QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
                if (!app || !app->eventStoreInDelegate) return;
                if (rememberDefaultCalendar) defaultCalendar = app->eventStoreInDelegate->defaultCalendarForNewEvents();
                // The sources are refreshed before the events are fetched, so that calendars which
                // have just become readable are included.
                app->eventStoreInDelegate->refreshSourcesIfNecessary();
                retrieveAllEvents();
                tableView()->reloadData();
            });
        });
}

void AllMyEventViewController::filterAction() {
    if (!checkAccessForButtons()) return;
    retrieveAllEvents();
    auto filter = std::make_shared<FilterEventTableViewController>();
    filter->initWithStyle(UITableViewStyleGrouped);
    // The pointer is null when the screen is not inside a navigation controller; the filter is
    // then presented from this controller itself.
    UIViewController* from = navigationController();
    (from ? *from : static_cast<UIViewController&>(*this))
        .presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(filter), true);
}

void AllMyEventViewController::helpAction() {
    // A help document that is not in the bundle shows an empty help page, closed with Cancel.
    MyUtilities::loadHelpViewControllerForTypeOfHelp(*this, "almanacPackHelp");
}


// ---------------------------------------------------------------------------------------------
// Search

std::string AllMyEventViewController::selectedScopeTitle() const {
    // The filter takes the scope's title, not its index. With no search bar, or with no scope
    // selected (index -1), the result is an empty string.
    if (!theSearchBar) return "";
    const long index = theSearchBar->selectedScopeButtonIndex();
    const auto& titles = theSearchBar->scopeButtonTitles;
    return index >= 0 && index < (long)titles.size() ? titles[size_t(index)] : std::string();
}

void AllMyEventViewController::searchBarTextDidBeginEditing(UISearchBar& searchBar) {
    // Editing of rows ends before the search starts. Both navigation buttons are then switched
    // off, and the end of editing, Search and Cancel each switch them on again.
    if (tableView()->isEditing()) tableView()->setEditingAnimated(false, true);
    if (const Ref<UIBarButtonItem>& left = navigationItem()->leftBarButtonItem()) left->enabled = false;
    if (const Ref<UIBarButtonItem>& right = navigationItem()->rightBarButtonItem()) right->enabled = false;
    searchBar.setShowsCancelButtonAnimated(true, true);
}

// Typing just hides the toolbar here. The filtering is done in the display controller's callback
// for the search string.
void AllMyEventViewController::searchBarTextDidChange(UISearchBar&, const std::string&) {
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(true, false);
}

namespace {
void enableNavigationButtons(UINavigationItem& item) {
    if (const Ref<UIBarButtonItem>& left = item.leftBarButtonItem()) left->enabled = true;
    if (const Ref<UIBarButtonItem>& right = item.rightBarButtonItem()) right->enabled = true;
}
} // namespace

void AllMyEventViewController::searchBarTextDidEndEditing(UISearchBar& searchBar) {
    searchBar.setShowsCancelButtonAnimated(false, true);
    enableNavigationButtons(*navigationItem());
}

void AllMyEventViewController::searchBarSearchButtonClicked(UISearchBar& searchBar) {
    searchBar.resignFirstResponder();
    enableNavigationButtons(*navigationItem());
}

void AllMyEventViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) {
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, false);
    // The text is tested before it is emptied below. In the opposite order the test would always
    // find an empty text, and the old results would stay in filteredListContent.
    if (!searchBar.text().empty()) filteredListContent.clear();
    tableView()->reloadData();
    searchBar.resignFirstResponder();
    searchBar.setText("");
    enableNavigationButtons(*navigationItem());
}

void AllMyEventViewController::searchBarResultsListButtonClicked(UISearchBar&) {
    if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, false);
    tableView()->reloadData();
}

void AllMyEventViewController::searchBarSelectedScopeButtonIndexDidChange(UISearchBar& searchBar, long) {
    // The index argument is not needed, because selectedScopeTitle reads the selection from the
    // bar.
    filterContentForSearchTextScope(searchBar.text(), selectedScopeTitle());
}

bool AllMyEventViewController::searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                                      const std::string& searchString) {
    // Returning true makes the display controller reload the results table, so filteredListContent
    // has to be ready before the return.
    filterContentForSearchTextScope(searchString, selectedScopeTitle());
    return true;
}

bool AllMyEventViewController::searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&,
                                                                                     long searchOption) {
    const std::vector<std::string> titles = theSearchBar ? theSearchBar->scopeButtonTitles : scopeTitles();
    // Uses the option passed in, not the bar's current selection. An index outside the titles
    // gives an empty scope.
    const std::string scope = searchOption >= 0 && searchOption < (long)titles.size() ? titles[size_t(searchOption)] : "";
    filterContentForSearchTextScope(theSearchBar ? theSearchBar->text() : "", scope);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Operations no control reaches

void AllMyEventViewController::segmentAction(UISegmentedControl& control) {
    // The events are fetched afresh before sorting. Segment 0 sorts by title and segment 1 by
    // date; with no segment selected the order stays as retrieveAllEvents left it.
    retrieveAllEvents();
    if (control.selectedSegmentIndex() == 0) sortByTitle(nullptr);
    else if (control.selectedSegmentIndex() == 1) sortByDate(nullptr);
}

void AllMyEventViewController::weekAction() {
    auto grid = std::make_shared<CalendarViewController>();
    grid->init();
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(grid, true);
}

void AllMyEventViewController::cutSelectEvents() { NSLog("cut"); }
void AllMyEventViewController::pasteSelectEvents() { NSLog("paste"); }

// Creates one new event in the shared store for each selected one and copies the fields one at a
// time. A field not listed here keeps the new event's default, so a field that should survive
// duplication has to be added to the list.
void AllMyEventViewController::duplicateSelectedEvents() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->eventStoreInDelegate) return;
    const Ref<EKEventStore>& store = app->eventStoreInDelegate;
    for (const Ref<EKEvent>& event : app->selectedEvents.events()) {
        auto copy = EKEvent::eventWithEventStore(store);
        copy->title = event->title;
        copy->location = event->location;
        copy->calendar = event->calendar;
        copy->notes = event->notes;
        copy->setAlarms(event->alarms());
        copy->allDay = event->allDay;
        // With its rules copied, each duplicate is a series of its own. Two selected occurrences
        // of one weekly event give two weekly series, each starting on the date of its occurrence.
        copy->setRecurrenceRules(event->recurrenceRules());
        copy->availability = event->availability;
        copy->startDate = event->startDate;
        copy->endDate = event->endDate;
        store->saveEventSpanError(copy, eventSpanOption);
    }
    // The selection is emptied after the loop, not inside it, because the loop is still walking
    // through the selected events.
    app->selectedEvents.clear();
}
