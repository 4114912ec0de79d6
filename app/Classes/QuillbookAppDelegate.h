#pragma once
// The application delegate: the one holder of the state that the screens share. Every screen
// reaches it through QuillbookAppDelegate::shared() (the application object's delegate).
//
// The main interface makes it with its window and tab bar controller; the launch opens the
// shared address-book handle, reads the settings files (SettingsFile), builds the tabs in their
// saved order and shows the welcome text. It watches the address book for outside changes,
// offers the busy overlays and the common warning, and switches off the controls that could
// start a second address-book job while one runs. Everything here runs on the main thread
// unless a member says otherwise.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/ExternalChangeGate.h"
#include "Classes/MyUtilities.h"
#include "Classes/events/EventSelection.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKTypes.h"
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"
#include "foundation/NSDate.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIApplication.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBarController.h"

class MyUtilities;
class UIWindow;
class UIView;
class EKEventStore;
class EKEvent;
class EKReminder;
class ABPeoplePickerNavigationController;
class DuplicatesCleanerTableViewController;
class MergeContactTableViewController;
class MyEventCalendarTableViewController;
class AllMyEventViewController;
class GroupTableViewController;
class allContactsViewController;
class MergeOptionTableViewController;
class BV_CleanReminderTableViewController;
class BV_ReminderListViewController;
class InfoTableViewController;
class NSManagedObjectContext;
class NSManagedObjectModel;
class NSPersistentStoreCoordinator;

// The address book's outside-change callback (registered on the shared handle with the
// context kQuillbookChangeCallbackContext). None of its arguments is read.
void myAddressBookExternalChangeCallback(ABAddressBookRef addressBook, const void* info, void* context);
extern const char kQuillbookChangeCallbackContext[]; // "test object"

class UIActivityIndicatorView;
class QuillbookAppDelegate : public UIApplicationDelegate,
                             public UITabBarControllerDelegate,
                             public UINavigationControllerDelegate,
                             public UIAlertViewDelegate {
public:
    // init: the shared helper instance and the empty selection lists.
    QuillbookAppDelegate();
    virtual ~QuillbookAppDelegate();

    // The delegate installed with setShared, else the application object's delegate when it is
    // a QuillbookAppDelegate; null before either.
    static QuillbookAppDelegate* shared();
    // Installs a delegate that shared() answers in place of the application's (tests of the
    // helpers use their own); null goes back to the application's. The caller keeps it alive
    // while it is installed.
    static void setShared(QuillbookAppDelegate* delegate);

    // --- Helpers ---
    Ref<MyUtilities> theUtilities; // never replaced

    // --- Address book ---
    ABAddressBookRef addressBook;           // the one shared handle (may be null)
    std::vector<ABRecordRef> allPeopleList; // all people of the shared handle
    std::vector<ABRecordRef> allGroupList;  // all groups of the shared handle
    bool hasExternalChange = false;
    std::atomic<bool> isWorkingOnAddressbook{false}; // set by jobs, read on the main thread
    // A group members screen's delete or merge is running (set and cleared on the main thread).
    bool groupMembersJobRunning = false;
    int numberOfNewAddedContacts = 0;
    int numberOfNewAddedGroups = 0;

    // --- Selections (changed in place, never replaced) ---
    // Record ids of the contacts checked on the contact lists. One list object for the run:
    // the contact dates screen is handed this very list.
    const Ref<ContactList> selectedContacts = std::make_shared<ContactList>();

    // --- Settings: the dictionaries and their typed values (first-launch defaults) ---
    std::optional<PlistValue> theNewSetupDictionary; // Library/MySetup.plist
    std::optional<PlistValue> setupDictionary;       // Documents/Setup1.plist
    // How every screen saves its settings: `setKeys` sets the screen's keys in
    // theNewSetupDictionary, which is then written whole to MySetup.plist. A failed write is told
    // once, as the common warning with the system's reason and to the host; while that warning
    // is still on the screen, a further failure adds no second one. False when the write failed.
    bool writeSetupDictionary(const std::function<void(PlistValue&)>& setKeys);
    std::optional<std::string> mailLinkString;
    std::optional<std::string> labelString;
    bool lookForDuplicatesAdvanced = false;
    bool lookForDuplicatesExtensive = false;
    bool deleteLinkedCard = true; // "Delete linked cards"
    int theMergeAction = 1;       // 0 "Do not merge conflicts", 1 "Merge and save conflicts in Note"
    bool exportNoteInVcard = false;
    bool exportPhotoInVcard = false;
    bool notShowWelcomeAgain = false;
    bool sendVcard = false;            // per-run choice of the group mail, never stored
    bool vCardToSeparateFiles = false; // per-run choice of the group mail, never stored
    std::optional<NSDate> fromDateForEvent;       // the events list's range
    std::optional<NSDate> toDateForEvent;
    std::optional<NSDate> startDateToRemoveEvent; // earliest date the duplicate finders search

    // --- Window (made by the main interface file) ---
    Ref<UIWindow> window;
    Ref<UITabBarController> MyTabBarController;

    // --- Tabs (made at launch, held for the run; the reminder tabs only from version 6) ---
    Ref<DuplicatesCleanerTableViewController> theDuplicatesCleanerTableViewController;
    Ref<MergeContactTableViewController> theMergeViewController;
    Ref<MyEventCalendarTableViewController> theEventTableViewController;
    Ref<AllMyEventViewController> theAllEventViewController;
    Ref<GroupTableViewController> theGroupViewController;
    Ref<allContactsViewController> myAllContactsController;
    Ref<MergeOptionTableViewController> theMergeOptionTableViewController;
    Ref<BV_CleanReminderTableViewController> theCleanViewController;
    Ref<BV_ReminderListViewController> theReminderListViewController;
    Ref<InfoTableViewController> theInfoViewController;

    // --- Selections of the event and reminder tools (changed in place, never replaced) ---
    EventSelection selectedEvents; // told apart by occurrence key
    std::vector<Ref<EKReminder>> selectedReminders;

    // --- Event stores the event and reminder screens work on ---
    Ref<EKEventStore> eventStoreInDelegate;
    Ref<EKEventStore> eventStoreInDelegate_forReminder;
    // One store for events and one for reminders, each made once per process (once per device
    // folder, for tests that move to a new one).
    static Ref<EKEventStore> sharedEventStoreForEvent();
    static Ref<EKEventStore> sharedEventStoreForReminder();

    // --- Overlays: the spinner and the progress bar over the whole window ---
    Ref<UIView> activityView;
    Ref<UIView> activityView_1;
    void showActivityViewer();
    void placeSpinnerBesideProgress(UIActivityIndicatorView& wheel);
    void hideActivityViewer();
    // The caller is not read.
    void showProgressViewer(UIViewController* caller);
    void hideProgressViewer(UIViewController* caller);
    // One alert titled "first second" with an "OK" button.
    void showWarningMessage1AndMsg2(const std::string& message1, const std::string& message2);
    // The same warning where a screen finds that access to the contacts (or to the events or
    // reminders) is not granted. The platform's question may show above it: a grant there puts
    // the warning away, since it would send the person to Settings for access just given; after
    // a refusal it stays. Asking again is no second question: requests made while it shows
    // share its answer, later ones get the stored answer.
    void showContactsAccessWarning(const std::string& message);
    void showStoreAccessWarning(const std::string& message, EKEntityType entityType);
    // Switch off (on) the controls that could start a second address-book job: the other
    // duplicate tab's Find and clean buttons and tab, and the contact and event tabs.
    void disableButtons(UIViewController* caller);
    void enableButtons(UIViewController* caller);

    // --- Address book (see the change callback) ---
    // A new handle for the caller; null when none can be made. Asks for no access.
    ABAddressBookRef copyMyAddressBook();
    // Reverts the shared handle, reloads both lists and marks both contact tabs for rebuilding.
    void refreshMyAddressBook();
    // After contacts access was granted: reverts the shared handle, reloads both lists, marks
    // both contact tabs for rebuilding and builds the All Contacts list when it is empty.
    void reloadAfterContactsAccessGranted();
    // What the tabs' jobs are doing now, for the outside-change test.
    TabJobStates currentTabJobStates() const;

    // --- Tabs: order and keys ---
    // The tab's key in the settings: the class of its navigation controller's root screen
    // (the same key whatever the tab shows pushed above it).
    static std::string tabKeyForController(const UIViewController& tab);
    // The controllers sorted by their saved positions; tabs without one keep their places.
    std::vector<Ref<UIViewController>> prepareViewControllersForTabBar(
        const std::vector<Ref<UIViewController>>& controllers);

    // --- Message database: templates and signatures in Library/Quillbook.sqlite ---
    // Each is made on its first use and kept for the run; nothing is opened at launch. A store
    // file that cannot be opened is set aside as Quillbook.sqlite.unreadable (never over an
    // earlier one) and a new one started; where no file can be made the run keeps its changes in
    // memory. Either way the common warning says so once. Main thread only.
    Ref<NSManagedObjectContext> managedObjectContext();
    Ref<NSManagedObjectModel> managedObjectModel();
    Ref<NSPersistentStoreCoordinator> persistentStoreCoordinator();
    // The log lines of a failed save: "Failed to save to data store: ...", one "  DetailedError:
    // ..." per detailed error (else "  " and the user information), "Unresolved error ..., ...".
    static void logFailedMessageDatabaseSave(const NSError& error);
    // Whether the context has been made during this run.
    bool hasMessageDatabaseContext() const { return managedObjectContext_ != nullptr; }

    // --- Folders: the first Library and Documents folder, absent when none is listed ---
    static std::optional<std::string> applicationLibraryDirectory();
    static std::optional<std::string> applicationDocumentsDirectory();

    // --- UIApplicationDelegate ---
    void applicationDidFinishLaunching(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;
    // Every orientation on a tablet, portrait only on a phone.
    unsigned applicationSupportedInterfaceOrientationsForWindow(UIApplication& application,
                                                                UIWindow* window) override;
    // --- UITabBarControllerDelegate ---
    // Refuses every switch while a duplicates or merge job runs (its other tab is switched off).
    bool tabBarControllerShouldSelectViewController(UITabBarController& tabBarController,
                                                    UIViewController& viewController) override;
    // Saves every tab's position, changed or not.
    void tabBarControllerDidEndCustomizingViewControllersChanged(
        UITabBarController& tabBarController, const std::vector<Ref<UIViewController>>& viewControllers,
        bool changed) override;
    // --- UIAlertViewDelegate: the welcome alert ---
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) override;

    // --- People picker answers ---
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& peoplePicker);
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person);
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier);

private:
    void readSettingsFiles();
    void buildTabs();
    void showWelcomeUnlessDeclined();
    // Termination: saves the context when it was made and has changes; a failed save is logged
    // with its detailed errors and ends the process with -1.
    void saveMessageDatabaseIfMade();
    Ref<NSManagedObjectContext> managedObjectContext_;
    Ref<NSManagedObjectModel> managedObjectModel_;
    Ref<NSPersistentStoreCoordinator> persistentStoreCoordinator_;
    Ref<UIAlertView> welcomeAlert_; // the welcome alert of this launch
    Ref<UIAlertView> settingsWarning_; // the last warning of a failed settings write
};
