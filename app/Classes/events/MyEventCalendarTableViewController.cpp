/*
 * Drives the screen that looks for duplicate events in a date range and removes them. Find and
 * Remove open action sheets, and the button chosen there sets typeOfWork and calls startJob, which
 * takes a snapshot and hands it to a worker thread. The worker finishes by queuing action on the
 * main thread, where the outcome is installed and the controls come back. progressShowing is the
 * switch between idle and running: store changes, access grants and new start dates that arrive
 * while it is set are held back until the job has ended. Once a find is over, its marks are
 * checked against the store, and the find is repeated if the events have changed.
 */
#include "Classes/events/MyEventCalendarTableViewController.h"

#include <iterator>

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "eventkit/EKCalendar.h"
#include "eventkitui/EKEventViewController.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_ReminderTabs.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewCell.h"

namespace {

const char kAccessWarning[] =
    "App needs permission to access your Calendars.\n Please go to iPhone Settings, then Privacy > Calendars, turn on  this app.";

// Names the device's zone in the user's locale, in the short generic style, which does not tell
// daylight saving time from standard time.
std::string zoneShortName() {
    return NSTimeZone::systemTimeZone()->localizedNameLocale(NSTimeZoneNameStyleShortGeneric, NSLocale::currentLocale());
}

// A new formatter is made for each call and only its pattern is set, so month names and the zone
// follow the formatter's defaults. In an English locale 5 March 2024 gives "03/05" for "MM/dd" and
// "2024/Mar/05" for "yyyy/MMM/dd".
std::string formatted(NSDate date, const std::string& pattern) {
    NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

// Prefers the tab bar controller's view, so that the sheet is laid over the whole tabbed screen.
// The caller's own view is used when there is no app delegate or no tab bar controller yet.
UIView* sheetHost(UIViewController& fallback) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->MyTabBarController ? app->MyTabBarController->view().get() : fallback.view().get();
}

} // namespace

// The notification block captures a bare this and the sheets hold a bare delegate pointer. Both
// have to be cut here, since a sheet may be kept alive by another reference and would otherwise
// call a destroyed controller. Sheets that were not made yet are null and skipped.
MyEventCalendarTableViewController::~MyEventCalendarTableViewController() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    for (const Ref<UIActionSheet>& sheet : {styleAlertForEventConfirmation, theAlertFindAndDate, confirmationSheet})
        if (sheet) sheet->delegate = nullptr;
}

// Starts with an empty list and no marks; events are first read when the view loads. In UIKit
// setting a controller's title also sets the titles of its bar items, so the navigation item gets
// its own title afterwards.
void MyEventCalendarTableViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    duplicatedEventArray.clear();
    replaceList({});
    setTitle(NSLocalizedString("Delete Events"));
    navigationItem()->title = NSLocalizedString("Duplicate Events");
    tabBarItem()->image = UIImage::imageNamed("deleteevent.png");
}

void MyEventCalendarTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    clearsSelectionOnViewWillAppear = false;
    // The button blocks capture this without owning it, so the buttons form no ownership cycle
    // with the controller that holds them.
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStylePlain,
                                                [this](UIBarButtonItem*) { findDuplicatedEvents_1(); }, this);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Remove"), UIBarButtonItemStylePlain,
                                                 [this](UIBarButtonItem*) { cleanDuplicatedEvents(); }, this);
    navigationItem()->setRightBarButtonItem(findButton);
    navigationItem()->setLeftBarButtonItem(cleanButton);
    // A view loaded again while a job runs (a memory warning let the hidden one go) shows the
    // job as the one before did, and the job's end gives the controls back; cleared here, the
    // flag would have that end take the job for one starting, and leave them off.
    const bool jobRunning = progressShowing;
    // The bar and label belong to the table view just loaded, so the fields are filled anew on
    // each load. Before the first load they are null, which is why the job code tests them before
    // use.
    BV_ReminderTabs::addProgressDisplay(*tableView(), progressBar, progressLabel);
    if (jobRunning) {
        findButton->enabled = false;
        cleanButton->enabled = false;
        progressBar->setHidden(false);
        progressLabel->setHidden(false);
        // Brings the new bar and label to the job's present state at once, without waiting for the
        // next progress report.
        updateProgressView();
    }

    const UIActionSheetStyle style =
        navigationController() ? UIActionSheetStyle(navigationController()->navigationBar()->barStyle)
                               : UIActionSheetStyleDefault;
    // The sheets are made once per view load and kept in fields, because the button handler tells
    // them apart by address. Without a destructive button the listed titles start at index 0:
    // "This Event Only" is 0, "All Future Events" is 1, and Cancel comes after them.
    styleAlertForEventConfirmation = UIActionSheet::make(
        NSLocalizedString("For repeating event"), this, NSLocalizedString("Cancel"), std::nullopt,
        {NSLocalizedString("This Event Only"), NSLocalizedString("All Future Events")});
    styleAlertForEventConfirmation->actionSheetStyle = style;
    theAlertFindAndDate = UIActionSheet::make(NSLocalizedString("Duplicate Events"), this, NSLocalizedString("Cancel"),
                                              std::nullopt,
                                              {NSLocalizedString("Find Duplicate Events"), NSLocalizedString("Start Date")});
    theAlertFindAndDate->actionSheetStyle = style;

    // The range is settled by a fetch, so both ends may still be unset on a first load, and the
    // prompt is then left alone. This form is shorter than updatePrompt's: "03/05-04/05 Time Zone:
    // " and the zone's name, without the year.
    if (startDateOfRange && endDateOfRange)
        setPrompt(formatted(*startDateOfRange, "MM/dd") + "-" + formatted(*endDateOfRange, "MM/dd") + " " +
                  NSLocalizedString("Time Zone") + ": " + zoneShortName());

    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    // Observed once the slot is filled, and for that store only.
    observeStore();
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) == EKAuthorizationStatusAuthorized) {
        // The list a job runs over stays as it is; the job's end brings it up to date.
        if (!jobRunning) retrieveAllEvents();
    } else {
        // Without access nothing is fetched now. The list is filled later by accessGranted, if the
        // user agrees.
        app->showStoreAccessWarning(NSLocalizedString(kAccessWarning), EKEntityTypeEvent);
        requestAccess(nullptr);
    }
}

// Safe to call repeatedly: it returns early while the registration already matches the shared
// store. When the store differs, the old registration is dropped first, so that one change does
// not reach storeChanged twice. The observed store is kept as a bare pointer for comparison and as
// the notification's sender filter, not as an owner.
void MyEventCalendarTableViewController::observeStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->eventStoreInDelegate || observedStore_ == app->eventStoreInDelegate.get()) return;
    NSNotificationCenter::defaultCenter().removeObserver(this);
    observedStore_ = app->eventStoreInDelegate.get();
    NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, observedStore_,
                                                      [this](const NSNotification&) { storeChanged(); });
}

// alsoRefresh is a further store to refresh after a grant: the find passes its own, viewDidLoad
// passes null. A refusal ends here without a word, as the callers have shown the warning already.
void MyEventCalendarTableViewController::requestAccess(const Ref<EKEventStore>& alsoRefresh) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->eventStoreInDelegate) return;
    // The answer may come long after the screen has gone. The block holds the controller weakly
    // and uses the captured this only if the weak pointer still locks.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    app->eventStoreInDelegate->requestAccessToEntityTypeCompletion(
        EKEntityTypeEvent, [weakSelf, this, alsoRefresh](bool granted, const NSError*) {
            if (!granted) return;
            // EventKit may answer on any queue, while the list, the marks and the table belong to
            // the main thread.
            dispatch_async(dispatch_get_main_queue(), [weakSelf, this, alsoRefresh] {
                if (weakSelf.lock()) accessGranted(alsoRefresh);
            });
        });
}

void MyEventCalendarTableViewController::accessGranted(const Ref<EKEventStore>& alsoRefresh) {
    // A grant during a job waits for its end, like a store change.
    if (progressShowing) {
        changeWaitingForJob_ = true;
        return;
    }
    // The sources are refreshed before the fetch, so that calendars hidden until the grant can be
    // found by it. When both references name the same store it is merely asked twice.
    if (alsoRefresh) alsoRefresh->refreshSourcesIfNecessary();
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared(); app && app->eventStoreInDelegate)
        app->eventStoreInDelegate->refreshSourcesIfNecessary();
    retrieveAllEvents();
    if (isViewLoaded()) tableView()->reloadData();
}

// Forgetting observedStore_ matters as much as removing the observer: if it still named the store,
// observeStore would return early at the next viewDidLoad and no change would be noticed again.
void MyEventCalendarTableViewController::viewDidUnload() {
    UITableViewController::viewDidUnload();
    NSNotificationCenter::defaultCenter().removeObserver(this);
    observedStore_ = nullptr;
}

void MyEventCalendarTableViewController::viewDidAppear(bool animated) {
    UITableViewController::viewDidAppear(animated);
    if (showStyleAlertForEventConfirmation && styleAlertForEventConfirmation) {
        // The request is cleared before the sheet is shown, so it is served once and not again
        // each time the view appears.
        showStyleAlertForEventConfirmation = false;
        styleAlertForEventConfirmation->showInView(view()->window() ? (UIView*)view()->window() : view().get());
    }
}

// The iPad turns to any orientation, other devices stay in portrait.
// supportedInterfaceOrientations gives the same answer as a mask, and the two must be changed
// together.
bool MyEventCalendarTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) return true;
    return orientation == UIInterfaceOrientationPortrait;
}

unsigned MyEventCalendarTableViewController::supportedInterfaceOrientations() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? (unsigned)UIInterfaceOrientationMaskAll
               : (unsigned)UIInterfaceOrientationMaskPortrait;
}

void MyEventCalendarTableViewController::didReceiveMemoryWarning() {
    UITableViewController::didReceiveMemoryWarning();
    // The flag is atomic, so the main thread can raise it while a worker reads it.
    isMemoryWarning = true;
}

// ---------------------------------------------------------------------------------------------
// Store changes and the prompt

void MyEventCalendarTableViewController::storeChanged() {
    // Whatever is done with it now, the list is no longer known to be the store's.
    changeSinceListFetch_ = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (isRemovingNow || (app && app->isWorkingOnAddressbook)) return;
    // During a find: its end fetches again and compares with what it looked through.
    if (progressShowing) return;
    // Reached only when idle, so the list can be replaced at once.
    takeChangedEvents(fetchEventsOfTheRange());
}

// Takes its own copy of the fetch, which is moved into the list when it differs. The list is
// recorded as current in both cases: equal contents mean that the older list is as good as the new
// fetch. The All Events screen is told last, after this one is consistent.
void MyEventCalendarTableViewController::takeChangedEvents(std::vector<Ref<EKEvent>> fresh) {
    // A notice of a change that the list holds already (one the end of a find took in, whose
    // notice came after it), or of events outside the range, leaves the marks standing.
    if (!sameEventsForTheFind(eventsArray, fresh)) {
        duplicatedEventArray.clear();
        replaceList(std::move(fresh));
    }
    listIsLastFetch();
    if (isViewLoaded()) tableView()->reloadData();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && app->theAllEventViewController) app->theAllEventViewController->storeChanged(this);
}

// Called by action on the main thread once progressShowing is false again, because it may start
// another job. Each way out but the repeat sets findsAgain_ back to 0, so the next find has its
// full number of repeats.
void MyEventCalendarTableViewController::checkTheFindAgainstTheStore() {
    // Nothing changed since the list was read: the marks stand without a fetch.
    if (eventsArrayIsCurrent()) {
        findsAgain_ = 0;
        return;
    }
    std::vector<Ref<EKEvent>> fresh = fetchEventsOfTheRange();
    if (sameEventsForTheFind(eventsArray, fresh)) {
        listIsLastFetch();
        findsAgain_ = 0;
        return;
    }
    // Another application changed the events while they were looked through: the marks may
    // name events that went, or miss copies that came.
    takeChangedEvents(std::move(fresh));
    // With kFindsAgain at 3, the user's find may be followed by three more: the counter goes 0, 1,
    // 2, 3, and if the events changed during the fourth find as well, the alert is shown. The
    // marks were emptied just above, so none from the outdated find remain.
    if (findsAgain_ < kFindsAgain) {
        ++findsAgain_;
        typeOfWork = kFind;
        startJob();
        return;
    }
    findsAgain_ = 0;
    UIAlertView::make(NSLocalizedString("Duplicate Events"),
                      NSLocalizedString("The calendars kept changing while the duplicates were looked for. "
                                        "Choose Find to look again."),
                      nullptr, NSLocalizedString("OK"))
        ->show();
}

// Does nothing until a fetch has settled both ends of the range, so callers fetch first and update
// the prompt afterwards.
void MyEventCalendarTableViewController::updatePrompt() {
    if (!startDateOfRange || !endDateOfRange) return;
    setPrompt(formatted(*startDateOfRange, "yyyy/MMM/dd") + "-" + formatted(*endDateOfRange, "yyyy/MMM/dd") + " " +
              zoneShortName());
}

void MyEventCalendarTableViewController::setPrompt(const std::string& prompt) {
    // Read before the prompt is assigned, as only the first prompt changes the bar's height. Later
    // ones replace the text in a strip that is already there. Setting the bar's hidden state to
    // its present value changes nothing visible and serves only to start the layout.
    const bool hadPrompt = navigationItem()->prompt.has_value();
    navigationItem()->prompt = prompt;
    // The bar grows a strip for the prompt: the navigation controller places it and the table
    // below it again.
    if (UINavigationController* nav = navigationController(); nav && !hadPrompt)
        nav->setNavigationBarHidden(nav->isNavigationBarHidden());
}

// ---------------------------------------------------------------------------------------------
// The table

long MyEventCalendarTableViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// Row 0 is the summary, so there is one row even with no marks. Three marks give four rows, and
// row 3 shows duplicatedEventArray[2]. The cell and selection methods rely on the same shift by
// one.
long MyEventCalendarTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return (long)duplicatedEventArray.size() + 1;
}

Ref<UITableViewCell> MyEventCalendarTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                       NSIndexPath indexPath) {
    const long row = indexPath.row;
    // A row past the marks gets the summary cell instead of reading beyond the array, should the
    // table ask with an outdated row count.
    if (row == 0 || row > (long)duplicatedEventArray.size()) {
        static const std::string kIdentifier = "Normal Cell";
        Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, kIdentifier);
        cell->textLabel()->setText(NSLocalizedString("Duplicate Events:") +
                                   stringWithFormat(" %i", (int)duplicatedEventArray.size()));
        cell->detailTextLabel()->setText(NSLocalizedString("Total Events:") +
                                         stringWithFormat(" %i", (int)eventsArray.size()));
        return cell;
    }
    // Event cells are built new for each request and not dequeued, so nothing of another event has
    // to be cleared from them.
    auto cell = std::make_shared<CustomCell>(UITableViewCellStyleSubtitle, std::string("Event Cell for remove"));
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    const Ref<EKEvent>& event = duplicatedEventArray[size_t(row - 1)];
    if (const Ref<ViewForCell>& rowView = cell->theViewForCell) {
        rowView->typeOfCell = 6;
        rowView->theEvent = event;
        rowView->eventStartDate = event->startDate;
        // An event without a calendar keeps the row view's own default colour and name.
        if (event->calendar) {
            rowView->calendarColor = UIColor::colorWithCGColor(event->calendar->CGColor);
            rowView->calendarName = event->calendar->title;
        }
        rowView->eventID = event->eventIdentifier();
    }
    if (!event->title.empty()) {
        cell->indentationLevel = 15;
        cell->textLabel()->setText(event->title);
        cell->detailTextLabel()->setText(event->location.value_or(""));
        // Indented past the row view's start and calendar, the title and location show over it.
        cell->contentView()->bringSubviewToFront(cell->textLabel().get());
        cell->contentView()->bringSubviewToFront(cell->detailTextLabel().get());
    } else {
        cell->textLabel()->setText("");
        cell->detailTextLabel()->setText("");
    }
    return cell;
}

void MyEventCalendarTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView,
                                                                         NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, false);
    const long row = indexPath.row;
    // Leaves out the summary row, rows past the marks and null entries, so the viewer is given a
    // real event.
    if (row < 1 || row > (long)duplicatedEventArray.size() || !duplicatedEventArray[size_t(row - 1)]) return;
    auto viewer = std::make_shared<EKEventViewController>();
    viewer->init();
    viewer->event = duplicatedEventArray[size_t(row - 1)];
    viewer->allowsEditing = true;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(viewer, true);
}

// ---------------------------------------------------------------------------------------------
// Buttons, sheets and jobs

void MyEventCalendarTableViewController::findDuplicatedEvents_1() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    eventStore = QuillbookAppDelegate::sharedEventStoreForEvent();
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = eventStore;
    observeStore();
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) != EKAuthorizationStatusAuthorized) {
        app->showStoreAccessWarning(NSLocalizedString(kAccessWarning), EKEntityTypeEvent);
        requestAccess(eventStore);
        return;
    }
    retrieveAllEventsForFind();
    if (isViewLoaded()) tableView()->reloadData();
    theAlertFindAndDate->showInView(view()->window() ? (UIView*)view()->window() : view().get());
}

// One row means that only the summary is there, so nothing is marked and no sheet appears. The
// removal takes two confirmations: this sheet, then the one for repeating events, whose answer
// starts the job.
void MyEventCalendarTableViewController::cleanDuplicatedEvents() {
    if (tableViewNumberOfRowsInSection(*tableView(), 0) <= 1) return;
    // Kept in the field because the button handler recognises the sheet by its address and the
    // destructor has to clear its delegate.
    confirmationSheet = UIActionSheet::make(
        NSLocalizedString("Please backup Calendars before removing.\nChoose OK to start removing"), this,
        NSLocalizedString("Cancel"), NSLocalizedString("OK"));
    confirmationSheet->actionSheetStyle = UIActionSheetStyleDefault;
    confirmationSheet->showInView(sheetHost(*this));
}

void MyEventCalendarTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) {
    if (&actionSheet == theAlertFindAndDate.get()) {
        // Index 0 is "Find Duplicate Events" and 1 is "Start Date". Any other index, such as
        // Cancel's, falls through to the return.
        if (buttonIndex == 0) {
            findDuplicatedEvents();
        } else if (buttonIndex == 1) {
            QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
            auto picker = std::make_shared<SelectDateViewController>();
            picker->initWithNibNameBundle("SelectDateViewController", nullptr);
            picker->setCurrentDate(app ? app->startDateToRemoveEvent : std::nullopt);
            // shared_from_this requires that this controller is owned by a shared pointer. The
            // cast yields the delegate side of the same object and shares its ownership.
            picker->setTheDelegate(std::dynamic_pointer_cast<SelectDateViewControllerDelegate>(shared_from_this()));
            picker->setUsedAsModalView(true);
            presentModalViewControllerAnimated(UINavigationController::withRootViewController(picker), true);
        }
        return;
    }
    if (&actionSheet == confirmationSheet.get()) {
        // OK is the destructive button and the sheet has no other titles, so it has index 0.
        // Anything else cancels.
        if (buttonIndex != 0) return;
        typeOfWork = kRemove;
        styleAlertForEventConfirmation->showInView(sheetHost(*this));
        return;
    }
    if (&actionSheet == styleAlertForEventConfirmation.get()) {
        if (buttonIndex != 0 && buttonIndex != 1) return;
        // Set before startJob, since the span decides whether the later occurrences of a repeating
        // event go along with the marked one.
        eventSpanOption = buttonIndex == 0 ? EKSpanThisEvent : EKSpanFutureEvents;
        typeOfWork = kRemove;
        // Raised before the worker exists: the removal itself changes the store, and storeChanged
        // must ignore those notices from the very first one.
        isRemovingNow = true;
        startJob();
    }
}

// The user's own start of a find, so the count of automatic repeats begins anew. The repeat in
// checkTheFindAgainstTheStore calls startJob directly and keeps its count.
void MyEventCalendarTableViewController::findDuplicatedEvents() {
    typeOfWork = kFind;
    findsAgain_ = 0;
    startJob();
}

// Find, Remove and the All Events tab follow enabled in every call. With the second argument
// false, as at a job's start, this screen's own tab is left as it is, so the user can still come
// back to watch the progress.
void MyEventCalendarTableViewController::setJobControlsEnabled(bool enabled, bool ownTabAndContacts) {
    if (findButton) findButton->enabled = enabled;
    if (cleanButton) cleanButton->enabled = enabled;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (ownTabAndContacts) tabBarItem()->enabled = enabled;
    if (!app) return;
    if (app->theAllEventViewController) app->theAllEventViewController->tabBarItem()->enabled = enabled;
    // The end of a job switches the All Contacts tab on, though no job switched it off.
    if (ownTabAndContacts && enabled && app->myAllContactsController)
        app->myAllContactsController->tabBarItem()->enabled = true;
}

// Call on the main thread, with typeOfWork set and progressShowing false. Since the flag is
// toggled and not set, a second start during a job would turn it off and make the job's end look
// like a beginning.
void MyEventCalendarTableViewController::startJob() {
    // Must be complete before the thread starts, as the worker reads the snapshot without a lock.
    takeJobSnapshot();
    NSThread::detachNewThread([this] { performAction(); });
    setJobControlsEnabled(false, false);
    if (progressBar) progressBar->setHidden(false);
    if (progressLabel) progressLabel->setHidden(false);
    // The worker may already be done here, but its call to action waits in the main thread's queue
    // until this method has returned, so action finds the flag set.
    progressShowing = !progressShowing;
}

// The job type is read on the worker, so it must not change while a job runs. The false argument
// lets the thread end without waiting for action.
void MyEventCalendarTableViewController::performAction() {
    if (typeOfWork == kRemove) doActualCleanWork();
    else if (typeOfWork == kFind) doActualFindWork1();
    performSelectorOnMainThread([this] { action(); }, false);
}

void MyEventCalendarTableViewController::action() {
    // Both facts are taken before progressShowing is flipped below, because the steps after the
    // flip still depend on them.
    const bool jobEnded = progressShowing;
    const bool findEnded = jobEnded && typeOfWork == kFind;
    if (progressShowing) {
        const bool removal = typeOfWork == kRemove;
        // The outcome is installed before the table reloads, so the rows are counted from the new
        // marks and list.
        if (removal) installCleanResult();
        else if (typeOfWork == kFind) installFindResult();
        setJobControlsEnabled(true, true);
        if (progressBar) progressBar->setHidden(true);
        if (progressLabel) progressLabel->setHidden(true);
        if (isViewLoaded()) tableView()->reloadData();
        updatePrompt();
        // The summary row counts what went; the alert names what stayed.
        if (removal) removalLeftovers.showAlert();
    } else {
        setJobControlsEnabled(false, true);
        if (progressBar) progressBar->setProgress(floatProgressView);
    }
    // Flipped before the follow-up work: checkTheFindAgainstTheStore may call startJob, which
    // toggles the flag again and needs it to be false at that point.
    progressShowing = !progressShowing;
    if (!jobEnded || progressShowing) return;
    // A start date or an access grant that came while the job ran: the range is fetched anew.
    if (changeWaitingForJob_) {
        // Takes precedence over the check of a find. The range itself may have changed, so the
        // events are fetched anew and no find is repeated. The flag is cleared first, so the wait
        // is served once.
        changeWaitingForJob_ = false;
        findsAgain_ = 0;
        takeChangedEvents(fetchEventsOfTheRange());
        updatePrompt();
        return;
    }
    if (findEnded) checkTheFindAgainstTheStore();
}

void MyEventCalendarTableViewController::updateProgressView() {
    const float fraction = floatProgressView;
    if (progressBar) progressBar->setProgress(fraction);
    if (progressLabel) MyUtilities::setProgressLabelText(*progressLabel, BV_ReminderTabs::progressText(progressDone_, progressTotal_));
}

void MyEventCalendarTableViewController::startDateWasPicked() {
    // The range changes under no running job: a pick during one waits for its end.
    if (progressShowing) {
        // A flag is enough: several picks during one job lead to a single fetch at its end, made
        // with the date stored last.
        changeWaitingForJob_ = true;
        return;
    }
    // The fetch settles the new range, so it comes before the prompt that displays it and the
    // table that counts its events.
    retrieveAllEvents();
    updatePrompt();
    if (isViewLoaded()) tableView()->reloadData();
}

void MyEventCalendarTableViewController::selectDateDidFinishSelectedDate(SelectDateViewController&, NSDate selectedDate) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Stored before the screen is told, because the fetch that follows settles its range from the
    // stored date. The call goes to the controller registered with the app delegate, which may be
    // null if none is registered.
    app->startDateToRemoveEvent = selectedDate;
    if (app->theEventTableViewController) app->theEventTableViewController->startDateWasPicked();
    if (app->theMergeOptionTableViewController) app->theMergeOptionTableViewController->viewWillDisappear(true);
}
