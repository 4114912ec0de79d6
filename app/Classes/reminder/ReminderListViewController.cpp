/*
 * Adapts the shared reminder list to the events store. The constructor sets the behaviour flags;
 * viewDidLoad then readies the store, bars, cells and change observer before it fetches or asks
 * for access. Store access goes through the application delegate's eventStoreInDelegate, so that
 * field has to be filled before listStore() is of use. The remaining overrides supply the titles,
 * screens and log lines that differ, while the buttons hand their work to inherited actions or
 * open a further screen.
 */
#include "Classes/reminder/ReminderListViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "Classes/reminder/CalendarLayout.h"
#include "Classes/reminder/MyReminderEditViewController.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "foundation/NSNotificationCenter.h"
#include "reminders/BV_ReminderTabs.h"
#include "uikit/UIDevice.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIToolbar.h"

namespace {

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

} // namespace

// With refetchAfterJob off, fresh rows after a job depend on the store observer that viewDidLoad
// adds.
ReminderListViewController::ReminderListViewController() {
    behaviour.dueDateFormat = "yyyy-MM-dd";
    behaviour.checkBoxWhileEditing = true;
    behaviour.graySelection = false;
    behaviour.reloadOnEditing = false;
    behaviour.everyList = true;
    behaviour.refreshSourcesOnChange = false;
    behaviour.refetchAfterJob = false;
    behaviour.selectAllHandsOver = false;
    behaviour.deselectRefills = true;
    behaviour.removalLogName.clear();
    behaviour.copiesPriority = false;
}

void ReminderListViewController::initWithStyle(UITableViewStyle style) { UITableViewController::initWithStyle(style); }

// Null without an application delegate or before its store is made, so callers have to check.
Ref<EKEventStore> ReminderListViewController::listStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate : nullptr;
}

void ReminderListViewController::viewDidLoad() {
    // The call names UITableViewController and so passes over BV_ReminderListViewController; what
    // the list needs at load has to be done in this method.
    UITableViewController::viewDidLoad();
    setTitle(NSLocalizedString("Reminder"));
    sectionKeys = BV_ReminderSectionKeys::plain();
    tableView()->allowsSelectionDuringEditing = true;
    tableView()->allowsMultipleSelectionDuringEditing = true;
    reminderDict.clear();
    eventsArray.clear();
    loaded_ = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // A store already there is kept, because EventKit objects belong to the store that fetched
    // them. This has to come before the observer and the fetch below, which both need the store.
    if (app && !app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();

    // UIKit lays right bar items out from the outer edge inwards, so Edit stands to the right of
    // the calendar button.
    navigationItem()->setRightBarButtonItemsAnimated(
        {editButtonItem(), UIBarButtonItem::itemWithImage(UIImage::imageNamed("movecal.png"), UIBarButtonItemStyleBordered,
                                                          [this](UIBarButtonItem*) { dateAction(); }, this)},
        false);
    // Registration has to precede the first dequeue under kCellIdentifier. Rows then come from the
    // nib as whole cells, not through ReminderListCell::initWithStyleReuseIdentifier.
    tableView()->registerNibForCellReuseIdentifier(
        UINib::nibWithNibNameBundle(isTablet() ? ReminderListCell::kTabletNibName : ReminderListCell::kNibName, nullptr),
        kCellIdentifier);
    // Passing the store as the object limits the observer to changes posted by that store; a null
    // object would match every sender, so nothing is observed without one.
    if (const Ref<EKEventStore> store = listStore())
        NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, store.get(),
                                                          [this](const NSNotification&) { storeChanged(); });
    createToolbarItems();
    BV_ReminderTabs::addProgressDisplay(*tableView(), progressBar, progressLabel);

    // Authorized is the one status that fetches at once; undetermined, denied and restricted all
    // go to checkAccess.
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeReminder) == EKAuthorizationStatusAuthorized)
        retrieveAllReminders();
    else
        checkAccess("This app does not have access to your Reminder");
}

void ReminderListViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Covers the return from another screen while editing is still on; outside edit mode the tool
    // bar is left as it is.
    if (isEditing())
        if (UINavigationController* nav = navigationController()) nav->setToolbarHiddenAnimated(false, false);
}

// These are the same localized strings as the tool bar titles and have to stay so, as they tell
// setEnableMyToolBarItems which buttons are meant. "All" and "Test" are not among them.
std::vector<std::string> ReminderListViewController::jobButtonTitles() const {
    return {NSLocalizedString("Copy/Paste"), NSLocalizedString("Delete"), NSLocalizedString("Move")};
}

void ReminderListViewController::createToolbarItems() {
    auto flexible = [] { return UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace); };
    // The handler captures act by copy, because it runs on a later tap, when this function's
    // locals are gone.
    auto bordered = [this](const char* title, std::function<void()> act) {
        return UIBarButtonItem::itemWithTitle(NSLocalizedString(title), UIBarButtonItemStyleBordered,
                                              [act](UIBarButtonItem*) { act(); }, this);
    };
    // The three flexible spaces share the free width, so the four editing buttons stand as one
    // group and "Test" as another.
    setToolbarItems({flexible(), bordered("Copy/Paste", [this] { copyPasteAction(); }),
                     bordered("Delete", [this] { deleteAction(); }), bordered("Move", [this] { moveAction(); }),
                     bordered("All", [this] { selectAllAction(); }), flexible(), bordered("Test", [this] { testAction(); }),
                     flexible()});
    // Has to follow setToolbarItems, since the job buttons it disables must already be in the bar.
    setEnableMyToolBarItems(false, jobButtonTitles());
}

void ReminderListViewController::deleteAction() { startJob(kDelete); }

Ref<MoveEventTableViewController> ReminderListViewController::makeSetUpScreen() const {
    return std::make_shared<MoveEventTableViewController>();
}

// Both conditions are needed for the tablet file: a copy on a tablet gets
// "MoveEventTableViewController-iPad", while a move on the same tablet gets the plain one.
const char* ReminderListViewController::setUpNibName(bool copy) const {
    return copy && isTablet() ? "MoveEventTableViewController-iPad" : "MoveEventTableViewController";
}

// Does nothing while the delegate holds no events screen. The two buttons may still be null and
// are checked one by one; the tab item is switched in either case.
void ReminderListViewController::setOtherTabEnabled(bool enabled) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->theEventTableViewController) return;
    MyEventCalendarTableViewController& events = *app->theEventTableViewController;
    if (events.findButton) events.findButton->enabled = enabled;
    if (events.cleanButton) events.cleanButton->enabled = enabled;
    events.tabBarItem()->enabled = enabled;
}

void ReminderListViewController::presentEditor(const Ref<EKReminder>& reminder) {
    auto editor = std::make_shared<MyReminderEditViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    // Delegate and reminder are set before the presentation, which loads the editor's view; the
    // editor's answers then come back to this list.
    editor->theDelegate = this;
    editor->theReminder = reminder;
    presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(editor), true);
}

void ReminderListViewController::completionSaveFailed() { NSLog("save error"); }

void ReminderListViewController::editorSaveFailed(const NSError&) { NSLog("save error"); }

// The header's overload for the month calendar passes a date in each case, so "(null)" appears
// only when this one is called directly without a date.
void ReminderListViewController::selectDateDidFinishSelectedDate(UIViewController&, const std::optional<NSDate>& date) {
    NSLog("selected date: " + (date ? date->description() : std::string("(null)")));
}

void ReminderListViewController::dateAction() {
    auto calendar = std::make_shared<MyDateCalendarViewController>();
    calendar->initWithCollectionViewLayout(std::make_shared<CalendarLayout>());
    calendar->usage = MonthCalendarViewController::kUsagePickDay;
    // A cross-cast from the controller pointer to its delegate interface; it yields null if the
    // object does not implement that interface.
    calendar->theDelegate = std::dynamic_pointer_cast<MyDateCalendarViewControllerDelegate>(selfRef());
    calendar->setTitle(NSLocalizedString("Date"));
    // Without a navigation controller the new calendar is simply dropped and nothing appears.
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(calendar, true);
}

void ReminderListViewController::testAction() {
    auto composer = std::make_shared<MySMSComposeViewController>();
    // The aliasing constructor points at the delegate part of this list while sharing the list's
    // own reference count. If no shared_ptr owns the list, lock() is empty and the result still
    // points here but keeps nothing alive.
    composer->theDelegate = std::shared_ptr<MySMSComposeViewControllerDelegate>(weak_from_this().lock(), this);
    presentViewControllerAnimatedCompletion(composer, false);
}

void ReminderListViewController::addGroupContactsDidFinishAddedGroups(MySMSComposeViewController&,
                                                                      const std::vector<ABRecordRef>&) {
    // The composer answering is the one on screen: it is not presented again.
    NSLog("MySMSComposeViewControllerDelegate");
}
