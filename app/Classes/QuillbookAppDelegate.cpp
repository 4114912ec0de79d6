/*
 * Starts the application and holds the state its screens share: the address-book handle with the
 * people and groups read from it, the settings, the tabs, the overlays and the event stores.
 * Launch reads the settings before it builds the tabs, because the saved tab order comes from
 * them, and makes the window before the overlays, which take its size. An outside change of the
 * address book sets flags, then either rereads the lists or is held back while a job walks them.
 * Showing and hiding an overlay, and disabling and enabling the conflicting controls, are separate
 * calls that undo each other.
 */
#include "Classes/QuillbookAppDelegate.h"

#include <mutex>

#include "Classes/InfoTableViewController.h"
#include "Classes/MyUtilities.h"
#include "Classes/SettingsFile.h"
#include "Classes/contacts/BackupViewController.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSPathUtilities.h"
#include "foundation/NSStringFromClass.h"
#include "reminders/BV_CleanReminderTableViewController.h"
#include "reminders/BV_ReminderListViewController.h"
#include "uikit/UIActivityIndicatorView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIWindow.h"

// Only the address matters: it is the context handed over with the change callback, and the
// callback ignores it.
const char kQuillbookChangeCallbackContext[] = "test object";

namespace {

// Does not own the delegate. It is set through setShared() and cleared by the destructor of the
// delegate it points to.
std::atomic<QuillbookAppDelegate*> sharedDelegate{nullptr};

// Registering and unregistering both take the context from here, so the two calls name the same
// callback and context pair. The cast is needed because the interface takes a plain void pointer.
void* changeCallbackContext() { return const_cast<char*>(kQuillbookChangeCallbackContext); }

void registerChangeCallback(const ABAddressBookRef& book) {
    if (book) ABAddressBookRegisterExternalChangeCallback(book, myAddressBookExternalChangeCallback,
                                                          changeCallbackContext());
}

// Works on the tab item of the screen itself, not of the navigation controller around it; a screen
// that has not been made is skipped.
template <class T> void setTabItemEnabled(const Ref<T>& controller, bool enabled) {
    if (controller) controller->tabBarItem()->enabled = enabled;
}

// A missing screen counts as enabled, so that it cannot block the choice of tabs.
template <class T> bool tabItemEnabled(const Ref<T>& controller) {
    return !controller || controller->tabBarItem()->enabled;
}

void setButtonEnabled(const Ref<UIBarButtonItem>& button, bool enabled) {
    if (button) button->enabled = enabled;
}

template <class T> Ref<UINavigationController> inNavigation(const Ref<T>& controller) {
    return UINavigationController::withRootViewController(controller);
}

} // namespace

QuillbookAppDelegate::QuillbookAppDelegate() : theUtilities(std::make_shared<MyUtilities>()) {}

QuillbookAppDelegate::~QuillbookAppDelegate() {
    // The exchange needs a variable holding the expected value. It clears the shared pointer only
    // if it still names this delegate, so another one installed in the meantime stays.
    QuillbookAppDelegate* self = this;
    sharedDelegate.compare_exchange_strong(self, nullptr);
    if (addressBook)
        ABAddressBookUnregisterExternalChangeCallback(addressBook, myAddressBookExternalChangeCallback,
                                                      changeCallbackContext());
}

// An installed delegate wins over the application's own. The cast gives null when the
// application's delegate is of another class, so callers have to check the result.
QuillbookAppDelegate* QuillbookAppDelegate::shared() {
    if (QuillbookAppDelegate* installed = sharedDelegate.load()) return installed;
    return dynamic_cast<QuillbookAppDelegate*>(UIApplication::sharedApplication().delegate());
}

// Passing null brings back the fallback to the application's own delegate.
void QuillbookAppDelegate::setShared(QuillbookAppDelegate* delegate) { sharedDelegate = delegate; }

// ---------------------------------------------------------------------------------------------
// Launch

void QuillbookAppDelegate::applicationDidFinishLaunching(UIApplication&) {
    // 1. The shared address-book handle and its outside-change callback. No access is asked.
    if (ABAddressBookRef book = copyMyAddressBook()) {
        // Kept only when a handle was made; the steps below accept a null `addressBook` and then
        // work with empty lists.
        addressBook = book;
        registerChangeCallback(addressBook);
    }
    // 2, 3. The settings files.
    readSettingsFiles();
    // 4. People and groups of the shared handle (empty without one).
    allPeopleList = addressBook ? ABAddressBookCopyArrayOfAllPeople(addressBook) : std::vector<ABRecordRef>{};
    allGroupList = addressBook ? ABAddressBookCopyArrayOfAllGroups(addressBook) : std::vector<ABRecordRef>{};
    // 5 to 8. The tabs in their saved order, the window.
    if (!window) window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    if (!MyTabBarController) {
        MyTabBarController = std::make_shared<UITabBarController>();
        MyTabBarController->init();
    }
    // Needs the tab bar controller made just above and the settings read in step 2, which hold the
    // saved positions.
    buildTabs();
    // The list under More has a navigation controller of its own, which needs its delegate set
    // separately from that of the tab bar controller.
    MyTabBarController->moreNavigationController()->delegate = this;
    MyTabBarController->delegate = this;
    window->setRootViewController(MyTabBarController);
    window->makeKeyAndVisible();
    // 9. The overlays, over the whole window.
    const CGRect bounds = window->bounds();
    // The overlays become subviews of the window, so their frame starts at 0, 0 whatever the
    // window's own origin is. They are only made here; the show methods put them into the window.
    const CGRect overlayFrame = CGRectMake(0, 0, bounds.size.width, bounds.size.height);
    activityView = std::make_shared<UIView>(overlayFrame);
    activityView_1 = std::make_shared<UIView>(overlayFrame);
    // 10. The callback once more (the handle keeps one registration of the same pair).
    registerChangeCallback(addressBook);
    // 11. The welcome text.
    if (!notShowWelcomeAgain) showWelcomeUnlessDeclined();
}

// Reads two separate files. The dictionary of the first stays in `theNewSetupDictionary`, which
// supplies the tab order and takes later changes; that of the second stays in `setupDictionary`
// and is written back at shutdown.
void QuillbookAppDelegate::readSettingsFiles() {
    SettingsValues values;
    theNewSetupDictionary = SettingsFile::readMySetup(SettingsFile::mySetupPath(), values);
    mailLinkString = values.mailLinkString;
    labelString = values.labelString;
    fromDateForEvent = values.fromDateForEvent;
    toDateForEvent = values.toDateForEvent;
    startDateToRemoveEvent = values.startDateToRemoveEvent;
    lookForDuplicatesAdvanced = values.lookForDuplicatesAdvanced;
    lookForDuplicatesExtensive = values.lookForDuplicatesExtensive;
    deleteLinkedCard = values.deleteLinkedCard;
    theMergeAction = values.theMergeAction;
    exportNoteInVcard = values.exportNoteInVcard;
    exportPhotoInVcard = values.exportPhotoInVcard;
    notShowWelcomeAgain = values.notShowWelcomeAgain;
    setupDictionary = SettingsFile::readSetup1(SettingsFile::setup1Path());
}

// The order of making is not the order of showing: the settings screen is made fourth but stands
// seventh in `tabs`. That vector gives the default order, and prepareViewControllersForTabBar()
// then applies the saved one.
void QuillbookAppDelegate::buildTabs() {
    // Made in this order; each at once inside its own navigation controller.
    theDuplicatesCleanerTableViewController = std::make_shared<DuplicatesCleanerTableViewController>();
    theDuplicatesCleanerTableViewController->initWithNibNameBundle("DuplicatesCleanerTableViewController", nullptr);
    theDuplicatesCleanerTableViewController->setTitle(NSLocalizedString("Duplicates"));
    auto duplicatesNav = inNavigation(theDuplicatesCleanerTableViewController);

    theGroupViewController = std::make_shared<GroupTableViewController>();
    theGroupViewController->init();
    theGroupViewController->setTitle(NSLocalizedString("Groups"));
    auto groupsNav = inNavigation(theGroupViewController);

    myAllContactsController = std::make_shared<allContactsViewController>();
    myAllContactsController->init();
    myAllContactsController->usedInAllContactsTabBar = true;
    myAllContactsController->setTitle(NSLocalizedString("All Contacts"));
    auto allContactsNav = inNavigation(myAllContactsController);

    theMergeOptionTableViewController = std::make_shared<MergeOptionTableViewController>();
    theMergeOptionTableViewController->initWithStyle(UITableViewStyleGrouped);
    auto settingsNav = inNavigation(theMergeOptionTableViewController);

    theInfoViewController = std::make_shared<InfoTableViewController>();
    theInfoViewController->initWithStyle(UITableViewStyleGrouped);
    auto helpNav = inNavigation(theInfoViewController);

    theMergeViewController = std::make_shared<MergeContactTableViewController>();
    theMergeViewController->init();
    theMergeViewController->setTitle(NSLocalizedString("Merge"));
    auto mergeNav = inNavigation(theMergeViewController);

    theEventTableViewController = std::make_shared<MyEventCalendarTableViewController>();
    theEventTableViewController->init();
    auto duplicateEventsNav = inNavigation(theEventTableViewController);

    // No member keeps this screen; its navigation controller holds it alive.
    auto backup = std::make_shared<BackupViewController>();
    backup->initWithNibNameBundle("BackupViewController", nullptr);
    backup->setTitle(NSLocalizedString("Backup"));
    auto backupNav = inNavigation(backup);

    theAllEventViewController = std::make_shared<AllMyEventViewController>();
    theAllEventViewController->initWithStyle(UITableViewStylePlain);
    auto eventsNav = inNavigation(theAllEventViewController);

    // Seven tabs here, then two for reminders where available, then backup and help: 11 in all, or
    // 9 without the reminders.
    std::vector<Ref<UIViewController>> tabs{duplicatesNav, mergeNav, duplicateEventsNav, eventsNav,
                                            groupsNav, allContactsNav, settingsNav};
    // The reminder tabs exist where the address book offers its newer creation call.
    if (ABAddressBookCreateWithOptionsAvailable()) {
        // Where the newer call is missing, this member and the reminder list below are not set, so
        // code using them must allow for null.
        theCleanViewController = std::make_shared<BV_CleanReminderTableViewController>();
        theCleanViewController->initWithStyle(UITableViewStylePlain);
        tabs.push_back(inNavigation(theCleanViewController));

        theReminderListViewController = std::make_shared<BV_ReminderListViewController>();
        theReminderListViewController->initWithStyle(UITableViewStyleGrouped);
        auto reminderListNav = inNavigation(theReminderListViewController);
        // The title is set on the navigation controller here, not on the screen inside it.
        reminderListNav->setTitle(NSLocalizedString("ToDo"));
        tabs.push_back(reminderListNav);
    }
    tabs.push_back(backupNav);
    tabs.push_back(helpNav);
    // The tabs are handed over in one call, already sorted, so the default order is not shown
    // first.
    MyTabBarController->setViewControllers(prepareViewControllersForTabBar(tabs));
}

// Without the text file, or when it cannot be read, launch goes on with no alert.
void QuillbookAppDelegate::showWelcomeUnlessDeclined() {
    std::optional<std::string> path = NSBundle::mainBundle().pathForResourceOfType("removeWelcome", "txt");
    if (!path) return;
    // Read as UTF-8, so that a translated text shows as written.
    std::optional<std::string> text = NSFileManager::defaultManager().contentsAtPath(*path);
    if (!text) return;
    // "Don't show me again" is passed as the cancel button and so has index 0, with OK at 1 and
    // Cancel at 2. The alert is kept in a member so that the click handler can tell it from
    // others.
    welcomeAlert_ = UIAlertView::make(NSLocalizedString("Welcome"), *text, this,
                                      NSLocalizedString("Don't show me again"),
                                      {NSLocalizedString("OK"), NSLocalizedString("Cancel")});
    welcomeAlert_->show();
}

// ---------------------------------------------------------------------------------------------
// Tab order

std::string QuillbookAppDelegate::tabKeyForController(const UIViewController& tab) {
    // A tab is known by the class name of the first screen in its navigation controller; without
    // this step all tabs would share the key of the navigation controller. Since the names are
    // stored, renaming a screen class loses its saved position.
    if (auto* nav = dynamic_cast<const UINavigationController*>(&tab))
        if (!nav->viewControllers().empty()) return NSStringFromClass(*nav->viewControllers().front());
    return NSStringFromClass(tab);
}

// Gets the order as indexes into `controllers`: for tabs A, B, C the order 2, 0, 1 gives C, A, B.
// Each index has to come exactly once, as one left out would drop its tab.
std::vector<Ref<UIViewController>> QuillbookAppDelegate::prepareViewControllersForTabBar(
    const std::vector<Ref<UIViewController>>& controllers) {
    std::vector<std::string> keys;
    keys.reserve(controllers.size());
    for (const auto& c : controllers) keys.push_back(tabKeyForController(*c));
    // Turns the optional dictionary into a plain pointer, null when there are no settings.
    const PlistValue* stored = theNewSetupDictionary ? &*theNewSetupDictionary : nullptr;
    std::vector<Ref<UIViewController>> sorted;
    sorted.reserve(controllers.size());
    for (size_t index : SettingsFile::orderByStoredPositions(keys, stored)) sorted.push_back(controllers[index]);
    return sorted;
}

// Takes the keys from tabKeyForController(), as the sorting at launch does, so that the stored
// positions are found again. The flag for a real change is ignored, and the order is written
// either way.
void QuillbookAppDelegate::tabBarControllerDidEndCustomizingViewControllersChanged(
    UITabBarController&, const std::vector<Ref<UIViewController>>& viewControllers, bool) {
    std::vector<std::string> keys;
    keys.reserve(viewControllers.size());
    for (const auto& c : viewControllers) keys.push_back(tabKeyForController(*c));
    writeSetupDictionary([&](PlistValue& d) { SettingsFile::storeTabPositions(d, keys); });
}

// Does not ask which tab was tapped: while the Duplicates or the Merge tab is disabled, no tab can
// be chosen at all. A running duplicates job that turned off Merge thus also keeps the user from
// moving to Backup or Help.
bool QuillbookAppDelegate::tabBarControllerShouldSelectViewController(UITabBarController&, UIViewController&) {
    return tabItemEnabled(theDuplicatesCleanerTableViewController) && tabItemEnabled(theMergeViewController);
}

// ---------------------------------------------------------------------------------------------
// Welcome alert, orientations, shutdown

void QuillbookAppDelegate::alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {
    // The warnings made in this class name it as their delegate too, so their clicks also arrive
    // here and are told apart by address. Index 0 is "Don't show me again".
    if (&alertView != welcomeAlert_.get() || buttonIndex != 0) return;
    // Set before the write, so the choice holds for this run even if the file cannot be saved.
    notShowWelcomeAgain = true;
    writeSetupDictionary([](PlistValue& d) { d.setObjectForKey("notShowWelcome", true); });
}

// On a tablet every orientation is allowed, on other devices only upright portrait.
unsigned QuillbookAppDelegate::applicationSupportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? (unsigned)UIInterfaceOrientationMaskAll
               : (unsigned)UIInterfaceOrientationMaskPortrait;
}

void QuillbookAppDelegate::applicationWillTerminate(UIApplication&) {
    // Comes before the database save because a failed save there ends the process, and this file
    // would then stay unwritten. The flag asks for an atomic write.
    if (setupDictionary) setupDictionary->writeToFile(SettingsFile::setup1Path(), true);
    saveMessageDatabaseIfMade();
}

// ---------------------------------------------------------------------------------------------
// People picker

void QuillbookAppDelegate::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) {}

bool QuillbookAppDelegate::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController&, const ABRecordRef&) {
    // True lets the picker go on to the details of the chosen person.
    return true;
}

bool QuillbookAppDelegate::peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
    ABPeoplePickerNavigationController&, const ABRecordRef&, ABPropertyID, ABMultiValueIdentifier) {
    // False keeps the picker from carrying out its default action for the tapped value, such as
    // calling a number.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Event stores and folders

namespace {
// A shared store is made once for the device folder in use. The application runs on one device
// for its whole life, so that is once per process; a test that moves to a new device folder
// gets a store of that folder instead of one still reading the folder of an earlier test.
struct DeviceStore {
    // Guards the check and the making of the store as one step, so that two threads asking
    // together get the same store.
    std::mutex lock;
    std::string folder;
    Ref<EKEventStore> store;

    Ref<EKEventStore> get() {
        std::lock_guard<std::mutex> guard(lock);
        const std::string& current = Device::current().folder();
        // A store replaced here stays alive as long as a caller still holds a reference to it.
        if (!store || folder != current) {
            store = EKEventStore::make();
            folder = current;
        }
        return store;
    }
};
} // namespace

Ref<EKEventStore> QuillbookAppDelegate::sharedEventStoreForEvent() {
    // This static is separate from the one in the reminder method, so events and reminders each
    // have their own store.
    static DeviceStore shared;
    return shared.get();
}

Ref<EKEventStore> QuillbookAppDelegate::sharedEventStoreForReminder() {
    static DeviceStore shared;
    return shared.get();
}

namespace {
// The last argument asks for full paths with the tilde expanded. An empty list gives an absent
// result, which callers must handle.
std::optional<std::string> firstUserDirectory(NSSearchPathDirectory directory) {
    std::vector<std::string> paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    if (paths.empty()) return std::nullopt;
    return paths.front();
}
} // namespace

std::optional<std::string> QuillbookAppDelegate::applicationLibraryDirectory() {
    return firstUserDirectory(NSLibraryDirectory);
}

std::optional<std::string> QuillbookAppDelegate::applicationDocumentsDirectory() {
    return firstUserDirectory(NSDocumentDirectory);
}

// ---------------------------------------------------------------------------------------------
// Address book

ABAddressBookRef QuillbookAppDelegate::copyMyAddressBook() {
    // The error of the newer call is dropped, so a null handle is the one sign of failure the
    // caller gets.
    if (ABAddressBookCreateWithOptionsAvailable()) {
        NSError ignored;
        return ABAddressBookCreateWithOptions(nullptr, &ignored);
    }
    return ABAddressBookCreate();
}

// Takes a snapshot for the gate that decides whether a refresh must wait. A screen that has not
// been made leaves its fields as TabJobStates sets them.
TabJobStates QuillbookAppDelegate::currentTabJobStates() const {
    TabJobStates s;
    if (const auto& d = theDuplicatesCleanerTableViewController) {
        s.duplicatesTypeOfWork = d->typeOfWork;
        s.duplicatesProgressShowing = d->progressShowing;
        s.duplicatesListCount = d->duplicatedContactArray.size();
    }
    if (const auto& m = theMergeViewController) {
        s.mergeTypeOfWork = m->typeOfWork;
        s.mergeProgressShowing = m->progressShowing;
        s.mergeListCount = m->duplicatedContactArray.size();
    }
    if (const auto& a = myAllContactsController) s.allContactsTypeOfWork = a->typeOfWork;
    s.groupMembersJobRunning = groupMembersJobRunning;
    return s;
}

// Uses none of its arguments and finds the delegate through shared(), so a call that arrives when
// there is none does nothing.
void myAddressBookExternalChangeCallback(ABAddressBookRef, const void*, void*) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Both flags are set before the gate is asked, so a change that is held back stays on record.
    // refreshMyAddressBook() clears the first one.
    app->hasExternalChange = true;
    if (app->myAllContactsController) app->myAllContactsController->gotChangeCallBack = true;
    // A job walking the lists keeps them; the change waits for the job's end.
    if (ExternalChangeGate::shouldHoldBackRefresh(app->currentTabJobStates())) return;
    app->refreshMyAddressBook();
}

void QuillbookAppDelegate::refreshMyAddressBook() {
    hasExternalChange = false;
    // Lists read while access was not granted are empty: people showing up now mean access came.
    const bool listsWereEmpty = allPeopleList.empty();
    // The handle keeps the state it has read, so without the revert the copies below would not
    // show the outside change. Reverting also throws away changes made on this handle but not yet
    // saved.
    if (addressBook) ABAddressBookRevert(addressBook);
    allPeopleList = addressBook ? ABAddressBookCopyArrayOfAllPeople(addressBook) : std::vector<ABRecordRef>{};
    if (myAllContactsController) myAllContactsController->gotChangeCallBack = true;
    allGroupList = addressBook ? ABAddressBookCopyArrayOfAllGroups(addressBook) : std::vector<ABRecordRef>{};
    if (auto& all = myAllContactsController) {
        // Has to be read before view() is called, because that call loads the view and the answer
        // would then be true every time.
        const bool wasLoaded = all->isViewLoaded();
        // Called only for its effect of loading the view.
        all->view();
        // Access just granted: the list is built at once, as the access-granted path builds it
        // (a view loaded just now has built it already). It replaces nothing shown, and no
        // rebuild waits behind an overlay for the tab to be shown again.
        if (listsWereEmpty && !allPeopleList.empty()) {
            // If the view was loaded before, its list is still the empty one, so it is built and
            // the table reloaded here.
            if (wasLoaded) {
                all->setUpDisplayListForAddressBook(all->forUnFiled, addressBook);
                all->tableView()->reloadData();
            }
            // The list now matches the address book, so the mark set above is taken back and no
            // second build follows.
            all->gotChangeCallBack = false;
        }
    }
    if (theGroupViewController) {
        // Set before view(), so that code running while the view loads already sees the mark.
        theGroupViewController->gotChangeCallBack = true;
        theGroupViewController->view();
    }
}

// Unlike refreshMyAddressBook(), this loads no view, reloads no table and leaves
// `hasExternalChange` as it is.
void QuillbookAppDelegate::reloadAfterContactsAccessGranted() {
    if (addressBook) ABAddressBookRevert(addressBook);
    allGroupList = addressBook ? ABAddressBookCopyArrayOfAllGroups(addressBook) : std::vector<ABRecordRef>{};
    allPeopleList = addressBook ? ABAddressBookCopyArrayOfAllPeople(addressBook) : std::vector<ABRecordRef>{};
    if (auto& all = myAllContactsController) {
        all->gotChangeCallBack = true;
        // Builds the list only when there is none or it is empty; a filled list stays, and the
        // flag alone marks it as out of date.
        if (!all->displayList || all->displayList->empty()) all->setUpDisplayListForAddressBook(all->forUnFiled, addressBook);
    }
    if (auto& groups = theGroupViewController) groups->gotChangeCallBack = true;
}

// ---------------------------------------------------------------------------------------------
// Overlays, warning, conflicting jobs

void QuillbookAppDelegate::showActivityViewer() {
    // Both are null until launch has made them, and a call before that does nothing.
    if (!activityView || !window) return;
    activityView->backgroundColor = UIColor::blackColor();
    activityView->alpha = 0.5;
    Ref<UIActivityIndicatorView> wheel;
    // The wheel of an earlier showing is still in the overlay and is used again, so wheels do not
    // pile up.
    for (const auto& v : activityView->subviews())
        if (auto w = std::dynamic_pointer_cast<UIActivityIndicatorView>(v)) wheel = w;
    if (!wheel) {
        const CGRect b = window->bounds();
        wheel = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
        // Half of its 24 points is taken off the middle: in a window of 320 by 480 the frame
        // starts at 148, 228. The flexible margins below keep it centred when the window turns.
        wheel->setFrame(CGRectMake(b.size.width / 2 - 12, b.size.height / 2 - 12, 24, 24));
        wheel->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                  UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;
        activityView->addSubview(wheel);
    }
    // Done at each showing, because a progress bar may have come or gone since the last one.
    placeSpinnerBesideProgress(*wheel);
    window->addSubview(activityView); // on top of everything
    wheel->startAnimating();
}

// The spinner stands in the middle of the window, except where a screen shows its own progress
// bar there: then it stands beside the bar's label, so that it covers neither.
void QuillbookAppDelegate::placeSpinnerBesideProgress(UIActivityIndicatorView& wheel) {
    const CGRect b = window->bounds();
    wheel.setFrame(CGRectMake(b.size.width / 2 - 12, b.size.height / 2 - 12, 24, 24));
    std::vector<UIView*> views{window.get()};
    // Walks the view tree level by level. The vector grows inside the loop, so it is read by
    // index; an iterator would become invalid when push_back moves the elements.
    for (size_t i = 0; i < views.size(); ++i) {
        UIView* v = views[i];
        // Skipping a view also skips everything inside it, as its subviews are not added. The
        // spinner's own overlay is left out.
        if (v->isHidden() || v == activityView.get()) continue;
        auto* bar = dynamic_cast<UIProgressView*>(v);
        // The tag 1000 is the one showProgressViewer() gives its bar. The null view converts to
        // window coordinates, which match the wheel's frame because the overlay starts at the
        // window's origin.
        if (bar && bar->tag == 1000 && CGRectIntersectsRect(bar->convertRectToView(bar->bounds(), nullptr), wheel.frame())) {
            UIView* parent = bar->superview();
            UILabel* label = nullptr;
            // Among the bar's visible sibling labels that start no lower than the bar, the last
            // one wins.
            for (const auto& s : parent ? parent->subviews() : std::vector<Ref<UIView>>{})
                if (auto* l = dynamic_cast<UILabel*>(s.get()); l && !l->isHidden() && l->frame().origin.y <= bar->frame().origin.y)
                    label = l;
            if (!label) return;
            const CGRect text = label->convertRectToView(label->bounds(), nullptr);
            // The 28 points are the wheel's 24 and a gap of 4. A label starting at 60 puts the
            // wheel at 32 to 56; one starting at 20 and ending at 244 has no room on its left, so
            // the wheel goes to 248.
            const CGFloat x = text.origin.x >= 28 ? text.origin.x - 28 : CGRectGetMaxX(text) + 4;
            wheel.setFrame(CGRectMake(x, CGRectGetMidY(text) - 12, 24, 24));
            return;
        }
        for (const auto& s : v->subviews()) views.push_back(s.get());
    }
}

void QuillbookAppDelegate::hideActivityViewer() {
    if (!activityView) return;
    // The wheel is stopped but stays in the overlay for the next showing.
    for (const auto& v : activityView->subviews())
        if (auto w = std::dynamic_pointer_cast<UIActivityIndicatorView>(v)) w->stopAnimating();
    activityView->removeFromSuperview();
}

// Clears the overlay and makes the bar and label anew at each call, so that progress starts from
// zero and the sizes follow the present screen. The caller passed in is not used.
void QuillbookAppDelegate::showProgressViewer(UIViewController*) {
    if (!activityView_1 || !window) return;
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    activityView_1->backgroundColor = UIColor::blackColor();
    activityView_1->alpha = 0.5;
    while (!activityView_1->subviews().empty()) activityView_1->subviews().back()->removeFromSuperview();

    auto bar = std::make_shared<UIProgressView>(UIProgressViewStyleDefault);
    // On a screen of 320 by 480 the bar starts at 60.8, 158.4 and is 192 wide. The label below
    // starts at the same x and at y 124.8, so it ends at 148.8, which is 9.6 points above the bar.
    bar->setFrame(CGRectMake(0.19 * W, 0.33 * H, 0.6 * W, 24));
    // placeSpinnerBesideProgress() finds the bar by this number, so the two must change together.
    bar->tag = 1000;
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad)
        bar->backgroundColor = UIColor::clearColor();
    activityView_1->addSubview(bar);

    auto label = std::make_shared<UILabel>(CGRectMake(0.19 * W, 0.26 * H, 0.7 * W, 24));
    label->setText(NSLocalizedString("Please wait ..."));
    label->font = UIFont::boldSystemFontOfSize(22);
    MyUtilities::fitProgressLabel(*label);
    label->backgroundColor = UIColor::clearColor();
    label->textColor = UIColor::blackColor();
    activityView_1->addSubview(label);

    window->addSubview(activityView_1);
}

// Takes the overlay out of the window but leaves the bar and label in it; the next showing removes
// them.
void QuillbookAppDelegate::hideProgressViewer(UIViewController*) {
    if (activityView_1) activityView_1->removeFromSuperview();
}

// Both texts go into the title, joined by a space, and the alert has no message body.
void QuillbookAppDelegate::showWarningMessage1AndMsg2(const std::string& message1, const std::string& message2) {
    UIAlertView::make(message1 + " " + message2, std::nullopt, this, NSLocalizedString("OK"))->show();
}

// `setKeys` makes the changes, and the result tells whether they reached the file.
bool QuillbookAppDelegate::writeSetupDictionary(const std::function<void(PlistValue&)>& setKeys) {
    NSError error;
    if (SettingsFile::writeDictionary(theNewSetupDictionary, SettingsFile::mySetupPath(), setKeys, &error)) return true;
    // The old file is whole (the write is atomic); the values in memory hold for this run.
    if (settingsWarning_ && settingsWarning_->isVisible()) return false;
    const std::string first = NSLocalizedString("The settings could not be saved; the changes apply only until the app is closed.");
    // The common warning, kept to know whether it is still shown.
    settingsWarning_ = UIAlertView::make(first + " " + error.localizedDescription, std::nullopt, this, NSLocalizedString("OK"));
    settingsWarning_->show();
    UIApplication::sharedApplication().reportFailure(first + " " + error.localizedDescription);
    return false;
}

namespace {
// Puts an access warning away once access is granted; a refusal leaves it.
std::function<void(bool, const NSError*)> putAwayOnGrant(const Ref<UIAlertView>& warning) {
    // A weak reference, so that a request still waiting for its answer does not keep the alert
    // alive.
    std::weak_ptr<UIAlertView> shown = warning;
    return [shown](bool granted, const NSError*) {
        if (!granted) return;
        // The answer may arrive on another queue, while views may be touched only on the main
        // thread.
        dispatch_async(dispatch_get_main_queue(), [shown] {
            // The user may have closed the alert already, so it must both exist and be visible.
            // Index 0 is its single button, OK.
            if (auto alert = shown.lock(); alert && alert->isVisible()) alert->dismissWithClickedButtonIndexAnimated(0, false);
        });
    };
}
} // namespace

void QuillbookAppDelegate::showContactsAccessWarning(const std::string& message) {
    auto warning = UIAlertView::make(message + " ", std::nullopt, this, NSLocalizedString("OK"));
    // Shown before access is asked for, because the handler below needs the alert it may have to
    // put away. If access is refused, the warning stays until the user closes it.
    warning->show();
    if (ABAddressBookRequestAccessWithCompletionAvailable())
        ABAddressBookRequestAccessWithCompletion(addressBook, putAwayOnGrant(warning));
}

void QuillbookAppDelegate::showStoreAccessWarning(const std::string& message, EKEntityType entityType) {
    auto warning = UIAlertView::make(message + " ", std::nullopt, this, NSLocalizedString("OK"));
    warning->show();
    // Any type other than reminders takes the event store. With no store nothing is requested, and
    // the warning simply stays.
    const Ref<EKEventStore>& store = entityType == EKEntityTypeReminder ? eventStoreInDelegate_forReminder : eventStoreInDelegate;
    if (store) store->requestAccessToEntityTypeCompletion(entityType, putAwayOnGrant(warning));
}

namespace {
// Switches off, or on again, what could clash with the job of `caller`. A duplicates job affects
// the Merge screen and a merge job the Duplicates screen, while the caller's own buttons and tab
// are left alone.
void setConflictingControls(QuillbookAppDelegate& app, UIViewController* caller, bool enabled) {
    if (dynamic_cast<DuplicatesCleanerTableViewController*>(caller)) {
        if (const auto& merge = app.theMergeViewController) {
            setButtonEnabled(merge->findButton, enabled);
            setButtonEnabled(merge->cleanButton, enabled);
            // This tab item is also what tabBarControllerShouldSelectViewController() looks at, so
            // disabling it blocks every change of tab.
            setTabItemEnabled(merge, enabled);
        }
    }
    if (dynamic_cast<MergeContactTableViewController*>(caller)) {
        if (const auto& duplicates = app.theDuplicatesCleanerTableViewController) {
            setButtonEnabled(duplicates->findButton, enabled);
            setButtonEnabled(duplicates->cleanButton, enabled);
            setTabItemEnabled(duplicates, enabled);
        }
    }
    // These four change for any caller, even a null one, for which both casts above give null.
    setTabItemEnabled(app.myAllContactsController, enabled);
    setTabItemEnabled(app.theGroupViewController, enabled);
    setTabItemEnabled(app.theAllEventViewController, enabled);
    setTabItemEnabled(app.theEventTableViewController, enabled);
    // Comes last, so that the tab bar is told once, after the items have their new state.
    if (app.MyTabBarController) app.MyTabBarController->tabBarItemsChanged();
}
} // namespace

void QuillbookAppDelegate::disableButtons(UIViewController* caller) { setConflictingControls(*this, caller, false); }

// Calls are not counted: one enabling undoes any number of disablings, and it turns the controls
// on whatever their state was before.
void QuillbookAppDelegate::enableButtons(UIViewController* caller) { setConflictingControls(*this, caller, true); }
