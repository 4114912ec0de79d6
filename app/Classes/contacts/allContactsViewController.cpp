/*
 * Shows the address book's contacts by letter, as the application's own tab or as a picker for
 * group members, dates or a selection. buildInputs copies the screen's settings on the main
 * thread, buildDisplayList turns them and an address book handle into three lists, and
 * installLists puts those in place on the main thread. Longer work runs in performAction on its
 * own thread, chosen by typeOfWork (3 rebuild, 2 delete, 12 merge), and ends on the main thread in
 * action or endSelectionJob, which unlock the buttons. Picker taps gather in updatedArray and take
 * effect in doneAndSave. The handle, the people, the groups and the selected contacts are shared
 * through the application delegate.
 */
#include "Classes/contacts/allContactsViewController.h"

#include <algorithm>
#include <unordered_set>
#include "Classes/ContactWrapper.h"
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/events/ContactDatesToCalendarViewController.h"
#include "Classes/duplicates/DupWrapper.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSClassFromString.h"
#include "foundation/NSString.h"
#include "foundation/NSLog.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"

namespace {

const char* const kCellIdentifier = "CellAllContacts";

// New section objects holding the same rows, so the copy can be changed apart from the list.
Ref<DisplayList> copyOfSections(const Ref<DisplayList>& list) {
    // A null list gives an empty one, so the result can be stored without a null check. Sections
    // are copied but their entries stay shared: removing a row from the copy leaves the source
    // alone, while a change inside an entry shows in both.
    auto out = std::make_shared<DisplayList>();
    if (!list) return out;
    out->reserve(list->size());
    for (const auto& section : *list) out->push_back(std::make_shared<DisplayListSection>(*section));
    return out;
}

// Gives one letter for each section, in section order, so a position in the index is also a
// section number of the same list. tableViewSectionForSectionIndexTitleAtIndex relies on that.
std::vector<std::string> lettersOf(const Ref<DisplayList>& list) {
    std::vector<std::string> letters;
    if (list)
        for (const auto& section : *list) letters.push_back(section->letter);
    return letters;
}

} // namespace

const std::vector<ABPropertyID>& allContactsViewController::viewerProperties() {
    // Built on the first call and kept for the life of the program, which is why a reference can
    // be returned.
    static const std::vector<ABPropertyID> properties{
        kABPersonOrganizationProperty, kABPersonJobTitleProperty,      kABPersonDepartmentProperty,
        kABPersonEmailProperty,        kABPersonBirthdayProperty,      kABPersonNoteProperty,
        kABPersonAddressProperty,      kABPersonDateProperty,          kABPersonPhoneProperty,
        kABPersonInstantMessageProperty, kABPersonURLProperty,         kABPersonRelatedNamesProperty,
        kABPersonSocialProfileProperty};
    return properties;
}

void allContactsViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    // The lists start empty and not null, so the table methods have something to read before the
    // first build. theUtilities has to exist before any build, because buildDisplayList calls it
    // without a check.
    displayList = std::make_shared<DisplayList>();
    filteredListContent = std::make_shared<DisplayList>();
    savedContent = std::make_shared<DisplayList>();
    tabBarItem()->image = UIImage::imageNamed("allcontacts.png");
}

// ---------------------------------------------------------------------------------------------
// Building the list

allContactsViewController::BuildInputs allContactsViewController::buildInputs(bool unfiled) {
    BuildInputs in;
    // The fields belong to the main thread, while this method is also called from the rebuild
    // thread. The call waits for the block (last argument true); without the wait the references
    // to the locals would outlive them.
    performSelectorOnMainThread([&] {
        in.unfiled = unfiled;
        in.groupMode = groupMode;
        in.currentGroupId = currentGroupId;
        in.useForSelectContacts = useForSelectContacts;
        in.preSelectedContacts = preSelectedContacts;
        // The optional stays unset when there is no dates screen or it has no list.
        // buildDisplayList tests for that before it looks at the ids.
        if (addDatesViewController && addDatesViewController->contactMutableArray())
            in.datesPreselection = recordIDsOfContactList(*addDatesViewController->contactMutableArray());
        // Only ids are taken, not group records, so the builder can look each group up in the
        // handle it was given. They are needed just for the unfiled list, so other modes leave
        // groupIds empty.
        if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared(); app && unfiled)
            for (const ABRecordRef& group : app->allGroupList) in.groupIds.push_back(ABRecordGetRecordID(group));
    }, true);
    return in;
}

// Reads its settings from the inputs and not from the screen's fields, so the rebuild thread can
// run it while the main thread goes on using the screen. Nothing is installed here: the caller
// receives finished lists and passes them to installLists.
allContactsViewController::BuiltLists allContactsViewController::buildDisplayList(const BuildInputs& in,
                                                                                  const ABAddressBookRef& book) const {
    std::vector<ABRecordRef> people = book ? ABAddressBookCopyArrayOfAllPeople(book) : std::vector<ABRecordRef>{};
    std::vector<ABRecordRef> members;
    bool haveMembers = false;
    if (in.unfiled) {
        // Members are told by record id: the groups' member records may come from another
        // handle than the people.
        std::unordered_set<ABRecordID> memberIds;
        // A group id that the handle no longer knows is skipped. The set also absorbs people who
        // belong to several groups.
        for (ABRecordID gid : in.groupIds)
            if (ABRecordRef group = book ? ABAddressBookGetGroupWithRecordID(book, gid) : nullptr)
                for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(group)) memberIds.insert(ABRecordGetRecordID(m));
        // Leaves the people who are in none of the groups. With people 4, 5, 7 and 9 and groups
        // holding {4, 7} and {7, 9}, the set is {4, 7, 9} and only 5 remains.
        std::erase_if(people, [&](const ABRecordRef& p) { return memberIds.count(ABRecordGetRecordID(p)) > 0; });
    } else if (in.groupMode) {
        // Members come from the first source that applies: a real group (id 0 or higher), then the
        // preselected contacts, then the dates screen's contacts. A group id that is not found
        // does not fall through to the other two; the list is then built without members.
        if (in.currentGroupId >= 0) {
            if (ABRecordRef group = book ? ABAddressBookGetGroupWithRecordID(book, in.currentGroupId) : nullptr) {
                members = ABGroupCopyArrayOfAllMembers(group);
                // Set even when the group has no members, so an empty group is told apart from
                // having no member list at all.
                haveMembers = true;
            }
        } else if (in.useForSelectContacts && !in.preSelectedContacts.empty()) {
            members = in.preSelectedContacts;
            haveMembers = true;
        } else if (in.datesPreselection && book) {
            for (ABRecordID id : *in.datesPreselection)
                if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, id)) members.push_back(person);
            // Unlike a group, a dates selection in which no person was found counts as no member
            // list.
            haveMembers = !members.empty();
        }
    }
    BuiltLists out;
    // The member list is passed by pointer so that null can mean there is none; an empty group
    // still arrives as a pointer to an empty vector.
    out.displayList = theUtilities->makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        people, in.currentGroupId, haveMembers ? &members : nullptr, in.groupMode, true);
    if (!out.displayList) out.displayList = std::make_shared<DisplayList>();
    // Turns a null search result into an empty list. It runs once for the search result and once
    // for its backup, so neither member of the result is null.
    auto allSections = [&] {
        Ref<DisplayList> l = theUtilities->getFilteredArrayWithSearchingStringInAddressBook(*out.displayList, "", book);
        return l ? l : std::make_shared<DisplayList>();
    };
    out.filteredListContent = allSections();
    out.savedContent = allSections();
    return out;
}

// Replaces the three lists in one step on the main thread, so the table does not meet a new whole
// list beside an old search result. The table is not reloaded here; that is left to the callers.
void allContactsViewController::installLists(BuiltLists lists) {
    displayList = std::move(lists.displayList);
    filteredListContent = std::move(lists.filteredListContent);
    savedContent = std::move(lists.savedContent);
}

void allContactsViewController::setUpDisplayListForAddressBook(bool unfiled, const ABAddressBookRef& addressBook) {
    // The build runs on the calling thread and only the installation moves to the main thread.
    // That call must wait, because the block holds a reference to the local lists.
    BuiltLists lists = buildDisplayList(buildInputs(unfiled), addressBook);
    performSelectorOnMainThread([this, &lists] { installLists(std::move(lists)); }, true);
}

void allContactsViewController::setUpDisplayListForSearchInAddressBook(const ABAddressBookRef& addressBook) {
    // Makes the search result and its backup again from the current whole list, which itself is
    // left alone. A missing list or a null result becomes an empty list.
    auto allSections = [&] {
        Ref<DisplayList> l = displayList ? theUtilities->getFilteredArrayWithSearchingStringInAddressBook(
                                               *displayList, "", addressBook)
                                         : nullptr;
        return l ? l : std::make_shared<DisplayList>();
    };
    filteredListContent = allSections();
    savedContent = allSections();
}

void allContactsViewController::updateTableView(const std::map<std::string, std::vector<Ref<DisplayListEntry>>>& sections) {
    NSLog("updateTableView: " + std::to_string(sections.size()));
    // An empty map leaves the present list on screen instead of clearing it.
    if (sections.empty()) return;
    std::vector<std::string> keys;
    for (const auto& [key, rows] : sections) keys.push_back(key);
    // The map hands out its keys in plain string order, so they are sorted again with TextCompare,
    // the same comparison the rows get.
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return TextCompare::compare(a, b) < 0; });
    auto list = std::make_shared<DisplayList>();
    for (const std::string& key : keys) {
        auto section = std::make_shared<DisplayListSection>();
        section->letter = key;
        section->people = sections.at(key);
        // The stable sort keeps the incoming order of contacts whose names compare equal. It works
        // on the section's own vector, so the caller's map is not reordered.
        std::stable_sort(section->people.begin(), section->people.end(), [](const auto& a, const auto& b) {
            return TextCompare::compare(a->sortAndDisplayName, b->sortAndDisplayName) < 0;
        });
        list->push_back(section);
    }
    displayList = list;
    tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Screen

void allContactsViewController::viewDidLoad() {
    Ref<UITableView> table = tableView();
    table->setRowHeight(50);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The lists are built before the view is set up, on the main thread. Without an application
    // object the handle is null, and the builder then starts from no people.
    setUpDisplayListForAddressBook(forUnFiled, app ? app->addressBook : nullptr);

    theSearchBar = std::make_shared<UISearchBar>(CGRectMake(0, 0, table->bounds().size.width, 44));
    theSearchBar->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    theSearchBar->placeholder = NSLocalizedString("Search");
    theSearchBar->autocorrectionType = UITextAutocorrectionTypeNo;
    theSearchBar->autocapitalizationType = UITextAutocapitalizationTypeNone;
    theSearchBar->setShowsCancelButton(false);
    theSearchBar->delegate = this;
    table->setTableHeaderView(theSearchBar);

    // The button handlers hold this plain pointer, so they do not keep the controller alive as a
    // shared pointer would.
    allContactsViewController* self = this;
    // Three sets of buttons: the tab gets Add and the selected-contacts sheet, a picker with
    // canSelectAll gets Select All on the left and Cancel and Done together on the right, and
    // other pickers get Cancel and Done on separate sides. Left and right matter elsewhere,
    // because leftButtonEnabled reads the left one.
    if (usedInAllContactsTabBar) {
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemAdd, [self](UIBarButtonItem*) { self->addNew(); }, this));
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemAction, [self](UIBarButtonItem*) { self->actionForSelectContacts(); }, this));
    } else if (canSelectAll) {
        cancelDoneControl = std::make_shared<UISegmentedControl>(
            std::vector<UISegmentedControl::Item>{NSLocalizedString("Cancel"), NSLocalizedString("Done")});
        cancelDoneControl->setFrame(CGRectMake(0, 0, 120, 30));
        cancelDoneControl->segmentedControlStyle = UISegmentedControlStyleBar;
        // A momentary control does not keep a segment selected, so a second tap on the same
        // segment raises the event again.
        cancelDoneControl->momentary = true;
        cancelDoneControl->addTargetActionForControlEvents(this, [self](UIControl*) { self->segmentAction(); },
                                                           UIControlEventValueChanged);
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(cancelDoneControl));
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle(
            NSLocalizedString("Select All"), UIBarButtonItemStylePlain,
            [self](UIBarButtonItem*) { self->selectAllAction(); }, this));
    } else {
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->doneAndSave(); }, this));
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    }

    // Both progress views start hidden and are reused for each job. startSelectionJob uses them
    // without a check, so this method must have run before a job is started from the sheet.
    progressBar = std::make_shared<UIProgressView>(UIProgressViewStyleDefault);
    progressBar->tag = 1000;
    progressBar->setFrame(CGRectMake(60, 150, 210, 24));
    progressBar->setHidden(true);
    progressLabel = std::make_shared<UILabel>(CGRectMake(60, 120, 210, 24));
    progressLabel->font = UIFont::boldSystemFontOfSize(22);
    MyUtilities::fitProgressLabel(*progressLabel);
    progressLabel->textColor = UIColor::blueColor();
    progressLabel->setText(NSLocalizedString("Please wait ..."));
    progressLabel->setHidden(true);
    table->addSubview(progressBar);
    table->addSubview(progressLabel);
    progressShowing = false;
}

// Besides greying the buttons this acts as a lock: tableViewDidSelectRowAtIndexPath ignores taps
// in the tab while the left button is disabled, as it is during a job or while search text is
// being typed.
void allContactsViewController::setNavigationButtonsEnabled(bool enabled) {
    if (auto b = navigationItem()->leftBarButtonItem()) b->enabled = enabled;
    if (auto b = navigationItem()->rightBarButtonItem()) b->enabled = enabled;
}

bool allContactsViewController::leftButtonEnabled() {
    auto b = navigationItem()->leftBarButtonItem();
    // A screen without a left button counts as unlocked, so rows can still be opened there.
    return !b || b->enabled;
}

void allContactsViewController::viewWillAppear(bool animated) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // An outside change goes first and rebuilds everything. A contact viewed just before keeps its
    // id in personIdJustViewed in that case, and its row is updated at a later appearance that
    // finds no change waiting.
    if (gotChangeCallBack) {
        // Cleared before the thread starts, so a change reported during the rebuild raises the
        // flag again and is not wiped when that rebuild ends.
        gotChangeCallBack = false;
        tabBarItem()->enabled = false;
        setNavigationButtonsEnabled(false);
        if (app && app->MyTabBarController) app->MyTabBarController->tabBarItemsChanged();
        // Must be set before the thread starts, since performAction reads it there to choose its
        // work.
        typeOfWork = 3;
        // The thread's handler owns this shared pointer, which keeps the controller alive until
        // the rebuild has finished, even if the screen goes away. forUnFiled is copied for the
        // thread at the same point, on the main thread.
        auto self = std::static_pointer_cast<allContactsViewController>(shared_from_this());
        const bool unfiled = forUnFiled;
        NSThread::detachNewThread([self, unfiled] { self->performAction(unfiled); });
        if (app) app->showActivityViewer();
    } else if (personIdJustViewed > 0) {
        ABRecordRef person = app && app->addressBook
                                 ? ABAddressBookGetPersonWithRecordID(app->addressBook, personIdJustViewed)
                                 : nullptr;
        // One viewed contact is updated in its place, so coming back from the viewer does not cost
        // a rebuild of the whole list.
        if (person && displayList) theUtilities->traverseDisplayListAndUpdatePerson(*displayList, person);
        // A search result kept on screen shows the contact too: a row that moved to another
        // letter is a new row of the whole list, and the result still holds the old one.
        if (person && useFilteredList && filteredListContent)
            theUtilities->traverseDisplayListAndUpdatePerson(*filteredListContent, person);
        // Reset even when the contact was not found, so the update is tried once. The value -1
        // fails the test for an id above zero.
        personIdJustViewed = -1;
    }
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

bool allContactsViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // Tablets take any orientation, other devices only upright portrait.
    return Device::current().idiom() == DeviceIdiom::Tablet || orientation == UIInterfaceOrientationPortrait;
}

void allContactsViewController::didReceiveMemoryWarning() {
    isMemoryWarning = true;
    UITableViewController::didReceiveMemoryWarning();
}

// ---------------------------------------------------------------------------------------------
// Jobs

void allContactsViewController::performAction(bool unfiled) {
    // Runs on the detached thread. Results go back in blocks that own the controller and the
    // result through shared pointers, because those calls do not wait and this thread may end
    // before the blocks run.
    auto self = std::static_pointer_cast<allContactsViewController>(shared_from_this());
    // Read once, so the whole run follows one code.
    const int code = typeOfWork;
    if (code == 3) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        ABAddressBookRef book = app ? app->copyMyAddressBook() : nullptr;
        // Built here from this job's own handle; the main thread takes the finished lists
        // together with the end of the job.
        auto lists = std::make_shared<BuiltLists>(buildDisplayList(buildInputs(unfiled), book));
        book.reset();
        performSelectorOnMainThread([self, lists] {
            // The lists go in before action runs, because action reloads the table from them.
            self->installLists(std::move(*lists));
            self->action();
        }, false);
        return;
    }
    if (code == 2 || code == 12) {
        // jobIds_ was filled on the main thread before this thread started, so the job works on
        // the selection as it was at the tap.
        auto result = std::make_shared<ContactJobResult>(code == 2 ? doActualDeleteWork(jobIds_)
                                                                   : doActualMergeContactsWork(jobIds_));
        performSelectorOnMainThread([self, result] { self->endSelectionJob(*result); }, false);
        return;
    }
    // Other codes have no work here and go straight to the closing step, so the buttons are
    // enabled again.
    performSelectorOnMainThread([self] { self->action(); }, false);
}

void allContactsViewController::action() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Only the rebuild hides the activity view here. Delete and merge have it hidden by
    // endSelectionJob before they reach this point, so it is not hidden a second time.
    if (typeOfWork == 3 && app) app->hideActivityViewer();
    tabBarItem()->enabled = true;
    setNavigationButtonsEnabled(true);
    if (app && app->MyTabBarController) app->MyTabBarController->tabBarItemsChanged();
    tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// The selected contacts: the sheet, delete and merge

void allContactsViewController::actionForSelectContacts() {
    // The order of the buttons is their meaning: actionSheetClickedButtonAtIndex takes 0 as
    // delete, 1 as merge and 2 as the dates screen. The optional dates button comes last so that
    // the first two keep their numbers when the event store class is absent.
    std::vector<std::string> buttons{NSLocalizedString("Delete"), NSLocalizedString("Merge")};
    if (NSClassFromString("EKEventStore")) buttons.push_back(NSLocalizedString("Dates Into Calendar"));
    // Kept in a member so the click handler can tell this sheet from another one by its address.
    selectedContactsSheet = UIActionSheet::make(NSLocalizedString("Selected Contacts"), this, NSLocalizedString("Cancel"),
                                                std::nullopt, buttons);
    if (UINavigationController* nav = navigationController())
        selectedContactsSheet->actionSheetStyle = (UIActionSheetStyle)nav->navigationBar()->barStyle;
    // The sheet is shown over the tab bar controller's view when there is one, and otherwise over
    // this screen's own view.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    selectedContactsSheet->showInView(app && app->MyTabBarController ? app->MyTabBarController->view().get()
                                                                     : view().get());
}

void allContactsViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    if (&sheet != selectedContactsSheet.get() || buttonIndex == sheet.cancelButtonIndex) return;
    if (buttonIndex == 0 || buttonIndex == 1) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (!app) return;
        // Delete and merge need a selection. The dates screen is opened without this test and also
        // accepts an empty one.
        if (app->selectedContacts->empty()) {
            UIAlertView::make(NSLocalizedString("Select Contact First"), std::nullopt, nullptr,
                              NSLocalizedString("OK"))->show();
            return;
        }
        // The codes given here are the ones performAction and finishContactJob compare with: 2 for
        // delete, 12 for merge.
        startSelectionJob(buttonIndex == 0 ? 2 : 12);
    } else if (buttonIndex == 2) {
        presentContactDatesScreen();
    }
}

void allContactsViewController::presentContactDatesScreen() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const ContactDatesOpener::ScreenMaker& make = ContactDatesOpener::screenMaker();
    if (!app) return;
    // The tab's own selection list, not a copy: what the dates screen does with it shows here.
    const Ref<ContactList> contacts = usedForAddingDatesToCalendar ? nullptr : app->selectedContacts;
    Ref<UIViewController> screen;
    // A registered maker replaces the built-in dates screen and receives the same contact list. If
    // it returns null, nothing is presented.
    if (make) {
        screen = make(contacts);
    } else {
        auto dates = std::make_shared<ContactDatesToCalendarViewController>();
        dates->initWithStyle(UITableViewStyleGrouped);
        dates->setContactMutableArray(contacts);
        screen = dates;
    }
    if (!screen) return;
    presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(screen), true);
}

void allContactsViewController::startSelectionJob(int code) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The code, the ids and the progress values must all be in place before the thread starts,
    // because the job reads the first two and overwrites the others. The ids are a copy, so a
    // later change of the selection does not alter a running job.
    typeOfWork = code;
    jobIds_ = recordIDsOfContactList(*app->selectedContacts);
    progressPercent = 0;
    floatProgressView = 0;
    // Locks the buttons, and with them the row taps in the tab, until action enables them again at
    // the end of the job.
    setNavigationButtonsEnabled(false);
    auto self = std::static_pointer_cast<allContactsViewController>(shared_from_this());
    NSThread::detachNewThread([self] { self->performAction(false); });
    // The progress views are prepared after the thread has started, yet they cannot overwrite its
    // reports. The job's updates and its ending need the main thread, which is busy here until
    // this method returns.
    Ref<UITableView> table = tableView();
    // The views are subviews of the table, where cells added later can lie above them, so they are
    // brought to the front for each job.
    table->bringSubviewToFront(progressBar.get());
    table->bringSubviewToFront(progressLabel.get());
    progressBar->setProgress(0);
    progressLabel->setText(NSLocalizedString("Please wait ..."));
    progressBar->setHidden(false);
    progressLabel->setHidden(false);
    // Flipped here and flipped back in endSelectionJob, so the value is right only as long as each
    // start is matched by one end.
    progressShowing = !progressShowing;
    app->showActivityViewer();
}

void allContactsViewController::endSelectionJob(const ContactJobResult& result) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    progressBar->setHidden(true);
    progressLabel->setHidden(true);
    if (app) app->hideActivityViewer();
    progressShowing = !progressShowing;
    // The lists and the selection are brought up to date first; action then reloads the table from
    // them and unlocks the buttons. Both calls are also made for a failed job, so the screen does
    // not stay locked.
    finishContactJob(result);
    action();
}

void allContactsViewController::updateProgressView() {
    // A group members screen runs the jobs also before the tab has made its view.
    if (!progressBar || !progressLabel) return;
    // Runs on the main thread while the job waits for it, so the two progress values belong to the
    // same contact.
    progressBar->setProgress(floatProgressView);
    MyUtilities::setProgressLabelText(*progressLabel, NSLocalizedString("Please wait ...") +
                                                          stringWithFormat(" %i%%", (int)progressPercent));
}

bool allContactsViewController::saveJobHandle(const ABAddressBookRef& book, NSError* error) {
    // Single exit for the saves of both jobs: contactJobSave, when set, takes the place of the
    // address book's own save.
    return contactJobSave ? contactJobSave(book, error) : ABAddressBookSave(book, error);
}

namespace {
// The jobs work in the application's own handle, which holds the book already: they read only
// the selected contacts again (another program may have changed or deleted one since), so a
// job costs its selection, not the book. Null, with the store's reason, when that read failed.
ABAddressBookRef jobAddressBook(const std::vector<ABRecordID>& ids, ContactJobResult& result) {
    // Called at the start of both jobs. A failed refresh leaves its reason in the result, which
    // finishContactJob shows; without an application or a handle the job ends with no reason
    // recorded.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    // Without a shared handle (access came later than the launch) the job makes its own; the
    // shared one is set only on the main thread.
    ABAddressBookRef book = app->addressBook ? app->addressBook : app->copyMyAddressBook();
    if (!book) return nullptr;
    NSError error;
    if (!ABAddressBookRefreshPeopleWithRecordIDs(book, ids, &error)) {
        result.failures.push_back(error.localizedDescription);
        return nullptr;
    }
    return book;
}
} // namespace

// Removes and saves the contacts one at a time, so a failure costs only that contact and the ones
// before it stay deleted. The result lists the removed ids, which finishContactJob needs for the
// selection. It waits on the main thread for each progress step, so it is meant for a thread of
// its own.
ContactJobResult allContactsViewController::doActualDeleteWork(const std::vector<ABRecordID>& ids) {
    ContactJobResult result;
    result.code = 2;
    ABAddressBookRef book = jobAddressBook(ids, result);
    if (!book) return result;
    auto self = std::static_pointer_cast<allContactsViewController>(shared_from_this());
    const size_t n = ids.size();
    for (size_t i = 0; i < n; ++i) {
        // Counts the contact about to be handled as done, so the last one gives exactly 1 and 100.
        // With three contacts the second gives 2/3 for the bar and 200 / 3 = 66 for the text.
        // Multiplying before the integer division matters, since 2 / 3 would be 0. With no ids the
        // loop does not run, so there is no division by zero.
        floatProgressView = float(i + 1) / float(n);
        progressPercent = int((i + 1) * 100 / n);
        // Waited for, so the text for this contact shows before the contact goes.
        performSelectorOnMainThread([self] { self->updateProgressView(); }, true);
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, ids[i]);
        if (!person) continue; // deleted meanwhile: its id stays selected
        NSError error;
        // The save is tried only after a successful removal, so error holds the reason of the step
        // that failed. The id is reported as removed only when both steps succeeded.
        if (ABAddressBookRemoveRecord(book, person, &error) && saveJobHandle(book, &error)) {
            result.removedIDs.push_back(ids[i]);
        } else {
            result.failures.push_back(error.localizedDescription);
            // Nothing of the failed removal stays waiting in the handle for the next save: the
            // contact comes back as the store holds it.
            ABAddressBookRefreshPeopleWithRecordIDs(book, {ids[i]});
        }
    }
    return result;
}

// Reads the contacts again by id, lets the utilities sort them into buckets, then merges them in
// one call. Unlike the delete job it has a single outcome for the whole selection, held in merged.
ContactJobResult allContactsViewController::doActualMergeContactsWork(const std::vector<ABRecordID>& ids) {
    ContactJobResult result;
    result.code = 12;
    ABAddressBookRef book = jobAddressBook(ids, result);
    if (!book) return result;
    // Contacts deleted meanwhile drop out here, so the count tested below is of those that still
    // exist.
    std::vector<ABRecordRef> people;
    for (ABRecordID id : ids)
        if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, id)) people.push_back(person);
    // One contact (or none) is nothing to merge: the book and the selection stay as they are.
    if (people.size() < 2) return result;
    std::vector<std::vector<Ref<DupWrapper>>> buckets;
    // The selection goes in as one request group of plain records. After the call the entries that
    // hold DupWrapper buckets are picked out, and entries still holding plain records are passed
    // over.
    std::vector<MergeRequestGroup> request{people};
    theUtilities->handleLinkedContactForMergeInAddressBook(request, book);
    for (const MergeRequestGroup& g : request)
        if (const auto* b = std::get_if<std::vector<Ref<DupWrapper>>>(&g)) buckets.push_back(*b);
    // The merge is one call with no steps to count, so the bar goes straight to full, and the
    // display is waited for before the merge begins.
    floatProgressView = 1;
    progressPercent = 100;
    auto self = std::static_pointer_cast<allContactsViewController>(shared_from_this());
    performSelectorOnMainThread([self] { self->updateProgressView(); }, true);
    if (buckets.empty()) return result;
    const std::vector<Ref<DupWrapper>>& group = buckets.front();
    std::vector<ABRecordRef> members;
    ABRecordRef source;
    // With one bucket its own source receives the merged contact. With several, the default source
    // is used and the members of the buckets are joined into one list: buckets of 2 and 1 members
    // give 3 people to merge.
    if (group.size() == 1) {
        source = group.front()->source;
        for (const DupMember& m : group.front()->arrayOfDupsInSource) members.push_back(std::get<ABRecordRef>(m));
    } else {
        source = ABAddressBookCopyDefaultSource(book);
        for (const Ref<DupWrapper>& bucket : group)
            for (const DupMember& m : bucket->arrayOfDupsInSource) members.push_back(std::get<ABRecordRef>(m));
    }
    NSError error;
    // Hands the merge the same save routine the delete job uses, so a save set in contactJobSave
    // applies to it as well.
    auto save = [this](const ABAddressBookRef& b, NSError* e) { return saveJobHandle(b, e); };
    result.merged = theUtilities->mergeContactsInSourceWithLinkedPersonInAddressBook(members, source, nullptr, book,
                                                                                    save, &error, &result.report);
    if (!result.merged) result.failures.push_back(error.localizedDescription);
    return result;
}

// Runs on the main thread after a delete or merge and works in a fixed order: the shared handle,
// the people and groups taken from it, the selection, the tab's lists, and messages last. Each
// step reads what the one before has settled.
void allContactsViewController::finishContactJob(const ContactJobResult& result) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // The job worked in the shared handle, which holds what it saved: the lists are made again
    // from the handle in memory. Only a change another program saved meanwhile makes the handle
    // read the store afresh.
    if (app->addressBook && app->hasExternalChange) ABAddressBookRevert(app->addressBook);
    // The list of people is brought up to date where it stands: it differs from the handle's
    // by what the job changed, and a copy of it would touch every person of the book.
    ABAddressBookUpdateArrayOfAllPeople(app->addressBook, app->allPeopleList);
    app->allGroupList = app->addressBook ? ABAddressBookCopyArrayOfAllGroups(app->addressBook) : std::vector<ABRecordRef>{};
    // Cleared after the handle has been dealt with, so the same outside change does not cause
    // another revert after the next job.
    app->hasExternalChange = false;
    // A delete drops only the ids that are really gone. If 3, 5 and 8 were selected and 5 failed,
    // 5 stays selected and can be tried again. A merge clears the whole selection, but only on
    // success.
    if (result.code == 2)
        for (ABRecordID id : result.removedIDs) removeRecordIDFromContactList(*app->selectedContacts, id);
    else if (result.code == 12 && result.merged)
        app->selectedContacts->clear();
    // The application's tab is refreshed, which need not be this controller. If its view is not
    // loaded the step is skipped: asking for the table would load the view, and viewDidLoad builds
    // the lists in any case.
    if (const auto& tab = app->myAllContactsController; tab && tab->isViewLoaded()) {
        tab->setUpDisplayListForAddressBook(tab->forUnFiled, app->addressBook);
        // The list was just built from the store as it is now.
        tab->gotChangeCallBack = false;
        tab->tableView()->reloadData();
    }
    // The merge's groups that its contact could not join.
    if (result.code == 12 && result.merged) result.report.showAlertUnlessAsListed();
    // However many contacts failed, one message is shown, with the reason of the first failure.
    if (!result.failures.empty()) {
        const std::string what = result.code == 2 ? NSLocalizedString("Some contacts could not be deleted.")
                                                  : NSLocalizedString("The contacts could not be merged.");
        app->showWarningMessage1AndMsg2(what, result.failures.front());
    }
}

std::vector<ABRecordRef> allContactsViewController::groupsBelongToPerson(const ABRecordRef& person) {
    return theUtilities->groupsBelongToPerson(person);
}

bool allContactsViewController::mergeContactsInSourceWithLinkedPerson(const std::vector<ABRecordRef>& people,
                                                                      const ABRecordRef& source,
                                                                      const ABRecordRef& linkedPerson) {
    return theUtilities->mergeContactsInSourceWithLinkedPerson(people, source, linkedPerson);
}

void allContactsViewController::generateVcard() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    static const std::string kFile = "vCard.vcf";
    // Each card is appended to the file, so an earlier file has to go first or its cards would end
    // up in the new one.
    theUtilities->deleteFileAtPath(kFile);
    for (ABRecordID id : recordIDsOfContactList(*app->selectedContacts)) {
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, id);
        if (!person) continue;
        const std::string card = theUtilities->getVcardString(person);
        theUtilities->appendDataToFileAtPath(card, kFile);
        NSLogf("vCard: %@", card);
    }
    app->selectedContacts->clear();
    if (tableView()) tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Picker buttons

void allContactsViewController::doneAndSave() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    const ABAddressBookRef& book = app->addressBook;
    // Done has three outcomes. Kind 1 reports the chosen ids to the delegate, the dates picker
    // hands a new list to the dates screen, and the remaining pickers change the members of the
    // current group.
    if (theTypeOfSelectWork == 1) {
        std::vector<ABRecordID> chosen;
        for (const ABRecordRef& p : preSelectedContacts) chosen.push_back(ABRecordGetRecordID(p));
        // updatedArray holds only the rows that were tapped, so the result is the old selection
        // plus those changes. With 3 and 5 preselected, 5 unchecked and 9 checked, the delegate
        // gets 3 and 9. A row tapped twice is back in its first state and changes nothing, thanks
        // to the search in chosen.
        for (const Ref<DisplayListEntry>& entry : updatedArray) {
            auto it = std::find(chosen.begin(), chosen.end(), entry->personRecordID);
            if (entry->checked && it == chosen.end()) chosen.push_back(entry->personRecordID);
            else if (!entry->checked && it != chosen.end()) chosen.erase(it);
        }
        if (theDelegate) theDelegate->selectContactsDidFinishSelectedArray(*this, chosen);
        if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    if (usedForAddingDatesToCalendar) {
        // held has the ids the dates screen already contains, while chosen starts as a copy of its
        // list. The tapped rows change the copy, and the dates screen receives it in one piece at
        // the end.
        std::unordered_set<ABRecordID> held;
        auto chosen = std::make_shared<ContactList>();
        if (addDatesViewController) {
            for (const ABRecordRef& p : addDatesViewController->personRefArrayOfConatctInAddressBook(book))
                held.insert(ABRecordGetRecordID(p));
            if (const Ref<ContactList>& list = addDatesViewController->contactMutableArray()) *chosen = *list;
        }
        for (const Ref<DisplayListEntry>& entry : updatedArray) {
            const ABRecordID id = entry->personRecordID;
            // A contact deleted meanwhile is skipped.
            if (!book || !ABAddressBookGetPersonWithRecordID(book, id)) continue;
            // The test against held keeps a contact from being added twice, and unchecking one
            // that was not held does nothing.
            if (entry->checked && !held.count(id)) chosen->push_back(entry);
            else if (!entry->checked && held.count(id)) removeRecordIDFromContactList(*chosen, id);
        }
        if (addDatesViewController) addDatesViewController->setContactMutableArray(chosen);
        if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    ABRecordRef group = book ? ABAddressBookGetGroupWithRecordID(book, currentGroupId) : nullptr;
    // With the group gone, the user is told only if there were changes to lose; Done without a tap
    // closes quietly.
    bool recordsMissing = !group && !updatedArray.empty();
    if (group) {
        for (const Ref<DisplayListEntry>& entry : updatedArray) {
            ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, entry->personRecordID);
            if (!person) {
                recordsMissing = true;
                continue;
            }
            // The entry's final state decides, not the number of taps: checked means member,
            // unchecked means not a member.
            if (entry->checked) ABGroupAddMember(group, person);
            else ABGroupRemoveMember(group, person);
            ABAddressBookSave(book);
        }
    }
    // The shared lists are read again from the handle before the picker closes, so the screens
    // that use them find the state after the changes.
    app->allPeopleList = book ? ABAddressBookCopyArrayOfAllPeople(book) : std::vector<ABRecordRef>{};
    app->allGroupList = book ? ABAddressBookCopyArrayOfAllGroups(book) : std::vector<ABRecordRef>{};
    dismissViewControllerAnimatedCompletion(true);
    if (recordsMissing)
        app->showWarningMessage1AndMsg2(NSLocalizedString("A contact or group was deleted meanwhile."),
                                        NSLocalizedString("Its group memberships were not changed."));
}

void allContactsViewController::cancel() {
    // The dates picker sits on a navigation stack and is popped; the others are dismissed. The
    // rows gathered in updatedArray are not applied in either case.
    if (usedForAddingDatesToCalendar) {
        if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(false);
        return;
    }
    dismissViewControllerAnimatedCompletion(true);
}

void allContactsViewController::segmentAction() {
    if (!cancelDoneControl) return;
    // The numbers follow the order in which viewDidLoad made the segments: 0 is Cancel, 1 is Done.
    // Any other value, such as no segment, does nothing.
    if (cancelDoneControl->selectedSegmentIndex() == 0) cancel();
    else if (cancelDoneControl->selectedSegmentIndex() == 1) doneAndSave();
}

void allContactsViewController::selectAllAction() { hasSelectedAll = !hasSelectedAll; }

// ---------------------------------------------------------------------------------------------
// Table

long allContactsViewController::numberOfSectionsInTableView(UITableView&) {
    const Ref<DisplayList>& list = shownList();
    // An empty or missing list still reports one section, which tableViewNumberOfRowsInSection
    // then gives no rows because the section lies outside the list.
    return list && !list->empty() ? (long)list->size() : 1;
}

long allContactsViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    const Ref<DisplayList>& list = shownList();
    if (!list || section < 0 || section >= (long)list->size()) return 0;
    return (long)(*list)[section]->people.size();
}

std::optional<std::string> allContactsViewController::tableViewTitleForHeaderInSection(UITableView& table,
                                                                                      long section) {
    const Ref<DisplayList>& list = shownList();
    // This is the single placeholder section of an empty list, which gets an empty title.
    if (numberOfSectionsInTableView(table) == 1 && tableViewNumberOfRowsInSection(table, 0) == 0) return "";
    if (!list || section < 0 || section >= (long)list->size()) return "";
    return (*list)[section]->letter;
}

std::vector<std::string> allContactsViewController::sectionIndexTitlesForTableView(UITableView&) {
    // While text is typed the index shows the letters of the search result, or those of the whole
    // list when nothing was found. In the second case there are more letters than sections, which
    // the method below has to allow for.
    if (searchMode) return lettersOf(filteredListContent && !filteredListContent->empty() ? filteredListContent : displayList);
    return lettersOf(displayList);
}

long allContactsViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView& table, const std::string&,
                                                                            long index) {
    // The index may list more letters than there are sections shown: those go to the last one.
    const long last = numberOfSectionsInTableView(table) - 1;
    // With three sections shown the last is 2, so letter position 12 leads to section 2 and
    // position 1 to section 1. At least one section is reported, so an empty list gives 0.
    return std::clamp(index, 0L, std::max(last, 0L));
}

// Finds the entry for a row in the list chosen by useFilteredList. A path outside that list gives
// null, so callers must test the result before using it.
Ref<DisplayListEntry> allContactsViewController::entryAt(NSIndexPath path) const {
    const Ref<DisplayList>& list = useFilteredList ? filteredListContent : displayList;
    if (!list || path.section < 0 || path.section >= (long)list->size()) return nullptr;
    const auto& rows = (*list)[path.section]->people;
    return path.row >= 0 && path.row < (long)rows.size() ? rows[path.row] : nullptr;
}

Ref<UITableViewCell> allContactsViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    Ref<UITableViewCell> made = MyUtilities::makCellForTableViewWithIdentifer(table, kCellIdentifier);
    auto cell = std::dynamic_pointer_cast<CustomCell>(made);
    // A cell of another type is returned as it came, since none of the settings below would apply
    // to it.
    if (!cell) return made;
    const Ref<DisplayList>& list = shownList();
    Ref<ContactWrapper> wrapper = list ? theUtilities->getContactWrapperFromListWithIndexPath(*list, path) : nullptr;
    ViewForCell& row = *cell->theViewForCell;
    if (usedInAllContactsTabBar) {
        cell->canSelectGroup = true;
        row.typeOfCell = 0;
    } else {
        row.typeOfCell = 1;
    }
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The mark is worked out from the shared selection whenever a cell is made ready, so a reused
    // cell does not keep the mark of its former contact. Without a wrapper the row counts as not
    // selected.
    row.contactSelected = wrapper && app && contactListNamesRecordID(*app->selectedContacts, wrapper->personId);
    cell->setContactWrapper(wrapper);
    return cell;
}

void allContactsViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    if (!usedInAllContactsTabBar) {
        pickerTap(table, path);
        return;
    }
    table.deselectRowAtIndexPathAnimated(path, true);
    // The left button stands for the lock set by setNavigationButtonsEnabled: no contact is opened
    // during a job or while the search field is being edited.
    if (!leftButtonEnabled()) return;
    Ref<DisplayListEntry> entry = entryAt(path);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!entry || !app || !app->addressBook) return;
    // The entry carries only an id, and the record is looked up at the moment of the tap. A
    // contact deleted since the list was built gives null, and the tap has no effect.
    ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, entry->personRecordID);
    if (!person) return;
    auto viewer = std::make_shared<myPersonViewController>();
    viewer->init();
    viewer->displayedPerson = person;
    viewer->displayedProperties = viewerProperties();
    viewer->addressBook = app->addressBook;
    viewer->allowsEditing = true;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(viewer, true);
    // Tells the next viewWillAppear which row to bring up to date, as the viewer allows editing.
    personIdJustViewed = entry->personRecordID;
}

void allContactsViewController::pickerTap(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    Ref<DisplayListEntry> entry = entryAt(path);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!entry || !app) return;
    const ABRecordID id = entry->personRecordID;
    // The vCard and dates pickers take every contact; the members and unfiled pickers only
    // those the group's source can hold, whatever the group mail's vCard switch says.
    const bool may = usedForAddingDatesToCalendar ||
                     (MyUtilities::isInSameSourceContactAndGroup(id, currentGroupId) &&
                      !theUtilities->isPersonFromExchangeSource(id));
    if (!may) {
        UIAlertView::make(NSLocalizedString("Not Allowed!"), "", nullptr, NSLocalizedString("OK"))->show();
        return;
    }
    // The table gives a cell only for a row on screen. Without one the tap is dropped, because the
    // new checked state is read from the cell.
    auto cell = std::dynamic_pointer_cast<CustomCell>(table.cellForRowAtIndexPath(path));
    if (!cell) return;
    cell->checkAction();
    // The cell sets the state and the entry copies it. doneAndSave later reads the entry, which
    // lasts longer than a reusable cell.
    entry->checked = cell->checked;
    // An entry is recorded once however often it is tapped. As the pointer is shared, the recorded
    // entry shows its latest checked state.
    if (std::find(updatedArray.begin(), updatedArray.end(), entry) == updatedArray.end()) updatedArray.push_back(entry);
}

bool allContactsViewController::tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath) { return true; }

// Takes the contact out of the lists first and out of the store second. If the store refuses,
// everything is built again from it. The table is not reloaded here, so the caller has to do that.
void allContactsViewController::deleteEntry(const Ref<DisplayListEntry>& entry) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABRecordRef person = app && app->addressBook ? ABAddressBookGetPersonWithRecordID(app->addressBook, entry->personRecordID)
                                                 : nullptr;
    const ABRecordID id = entry->personRecordID;
    // The record is already gone from the handle, so there is nothing to remove from the store;
    // only the leftover row is taken out, found by its id.
    if (!person) {
        if (displayList) theUtilities->traverseDisplayListAndDeletePersonAndPersonID(*displayList, nullptr, id);
        return;
    }
    // While a search result is shown it has to lose the row too, as its sections are separate from
    // those of the whole list.
    if (useFilteredList && filteredListContent)
        theUtilities->traverseDisplayListAndDeletePersonAndPersonID(*filteredListContent, person, id);
    if (displayList) theUtilities->traverseDisplayListAndDeletePersonAndPersonID(*displayList, person, id);
    theUtilities->deleteRecordFromList(person, app->allPeopleList);
    NSError error;
    // Saving is tried only after the removal was accepted. If either step fails, control passes to
    // the recovery below, with the reason in error.
    if (ABAddressBookRemoveRecord(app->addressBook, person, &error)) {
        if (ABAddressBookSave(app->addressBook, &error)) {
            // A deleted contact cannot stay selected: the jobs would work on a record that is gone.
            removeRecordIDFromContactList(*app->selectedContacts, id);
            return;
        }
    }
    // The store refused: the contact is still there, so it comes back into the lists.
    ABAddressBookRevert(app->addressBook);
    app->allPeopleList = ABAddressBookCopyArrayOfAllPeople(app->addressBook);
    setUpDisplayListForAddressBook(forUnFiled, app->addressBook);
    app->showWarningMessage1AndMsg2(NSLocalizedString("The address book could not be saved."),
                                    error.localizedDescription);
}

void allContactsViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& table,
                                                                            UITableViewCellEditingStyle style,
                                                                            NSIndexPath path) {
    if (style != UITableViewCellEditingStyleDelete) return;
    if (Ref<DisplayListEntry> entry = entryAt(path)) deleteEntry(entry);
    // Reloaded also while text is typed: the rows shown come from the lists just changed.
    table.reloadData();
}

void allContactsViewController::tableViewWillBeginEditingRowAtIndexPath(UITableView&, NSIndexPath) {
    setEditingAnimated(true, true);
}

void allContactsViewController::tableViewDidEndEditingRowAtIndexPath(UITableView&, NSIndexPath) {
    setEditingAnimated(false, true);
}

void allContactsViewController::setEditingAnimated(bool editing, bool animated) {
    // Swipe editing only: the table's own editing mode is left alone.
    UIViewController::setEditingAnimated(editing, animated);
    // Row selection and the right button are off while a row is swiped open, and
    // tableViewDidEndEditingRowAtIndexPath turns both on again through this same method.
    tableView()->allowsSelection = !editing;
    if (auto b = navigationItem()->rightBarButtonItem()) b->enabled = !editing;
    (void)animated;
}

// ---------------------------------------------------------------------------------------------
// Search

void allContactsViewController::searchBarTextDidBeginEditing(UISearchBar& searchBar) {
    // A row still swiped open is closed before the search starts to change the rows beneath it.
    if (tableView()->swipedRow()) tableView()->cancelSwipe();
    setNavigationButtonsEnabled(false);
    searchBar.setShowsCancelButtonAnimated(true, true);
    // Taken before the first letter changes the result, so Cancel can bring this state back. The
    // sections are copied because the search result's own may lose rows in the meantime.
    savedContent = copyOfSections(filteredListContent);
}

void allContactsViewController::searchBarTextDidChange(UISearchBar&, const std::string& searchText) {
    searchMode = true;
    useFilteredList = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Each change searches the whole list again and not the last result. Deleting a letter can
    // therefore bring contacts back, which narrowing the previous result could not do.
    filteredListContent = displayList ? theUtilities->getFilteredArrayUsingBlockWithSearchingStringInAddressBook(
                                            *displayList, searchText, app ? app->addressBook : nullptr)
                                      : std::make_shared<DisplayList>();
    if (!filteredListContent) filteredListContent = std::make_shared<DisplayList>();
    tableView()->reloadData();
}

void allContactsViewController::searchBarTextDidEndEditing(UISearchBar& searchBar) {
    // Ends the typing state only. useFilteredList is left alone, so a search result stays on
    // screen after the keyboard has gone.
    searchMode = false;
    searchBar.setShowsCancelButtonAnimated(false, true);
    setNavigationButtonsEnabled(true);
    tableView()->reloadData();
}

void allContactsViewController::searchBarSearchButtonClicked(UISearchBar& searchBar) {
    // Search keeps the result in use: rows are still read from filteredListContent, now with the
    // buttons enabled again so that they can be opened.
    useFilteredList = true;
    searchMode = false;
    searchBar.resignFirstResponder();
    setNavigationButtonsEnabled(true);
}

void allContactsViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) {
    useFilteredList = false;
    searchMode = false;
    // The field is tested before it is emptied further down; the other way round the saved result
    // would not be restored. It is copied once more, so later changes to the rows do not reach
    // savedContent.
    if (!searchBar.text().empty()) filteredListContent = copyOfSections(savedContent);
    tableView()->reloadData();
    searchBar.resignFirstResponder();
    searchBar.setText("");
    setNavigationButtonsEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Adding a contact

namespace {

// The shared handle, made when there is none (the launch could not make one), with the
// outside-change callback registered on it as the launch registers it.
void makeSharedHandleIfNone(QuillbookAppDelegate& app) {
    // An existing handle is left alone, so repeated calls do not register the callback a second
    // time.
    if (app.addressBook) return;
    app.addressBook = app.copyMyAddressBook();
    if (app.addressBook)
        ABAddressBookRegisterExternalChangeCallback(app.addressBook, myAddressBookExternalChangeCallback,
                                                    const_cast<char*>(kQuillbookChangeCallbackContext));
}

} // namespace

void allContactsViewController::addNew() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // The status is asked for only where the system offers that call; elsewhere the contact screen
    // opens directly.
    if (ABAddressBookGetAuthorizationStatusAvailable() &&
        ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) {
        app->showContactsAccessWarning(
            NSLocalizedString("App needs permission to access your contacts.\n Please go to iPhone Settings, then "
                              "Privacy > Contacts, turn on  this app."));
        // The answer may come long after this method has returned, so the handler shares ownership
        // of the controller. A granted request reloads the lists but does not open the contact
        // screen, which takes another tap on Add.
        auto self = std::static_pointer_cast<allContactsViewController>(shared_from_this());
        ABAddressBookRequestAccessWithCompletion(app->addressBook, [self](bool granted, const NSError*) {
            if (!granted) return;
            // The completion handler may run on another thread, while the notification and the
            // reload touch the screen and the shared lists, so both are moved to the main queue.
            // Observers are told before this screen reloads.
            dispatch_async(dispatch_get_main_queue(), [self] {
                NSNotificationCenter::defaultCenter().postNotificationName("myAddressBookAccesssGrantedNotification",
                                                                           self.get());
                self->reloadAfterAccessGranted();
            });
        });
        return;
    }
    makeSharedHandleIfNone(*app);
    auto screen = std::make_shared<ABNewPersonViewController>();
    screen->init();
    screen->addressBook = app->addressBook;
    screen->newPersonViewDelegate = this;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(screen, true);
}

void allContactsViewController::reloadAfterAccessGranted() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    makeSharedHandleIfNone(*app);
    // A handle made before access was granted has to read the store again, or the groups and
    // people copied next would still be those from before.
    if (app->addressBook) ABAddressBookRevert(app->addressBook);
    app->allGroupList = app->addressBook ? ABAddressBookCopyArrayOfAllGroups(app->addressBook) : std::vector<ABRecordRef>{};
    app->allPeopleList = app->addressBook ? ABAddressBookCopyArrayOfAllPeople(app->addressBook) : std::vector<ABRecordRef>{};
    setUpDisplayListForAddressBook(forUnFiled, app->addressBook);
    tableView()->reloadData();
    // The group screen is only flagged here and not rebuilt; its lists are its own business.
    if (app->theGroupViewController) app->theGroupViewController->gotChangeCallBack = true;
}

void allContactsViewController::newPersonViewControllerDidCompleteWithNewPerson(ABNewPersonViewController& screen,
                                                                                const ABRecordRef& person) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // A null person means that no contact was added. The screen's last save error tells a failed
    // save, which is reported, from a plain cancel, which is not.
    if (!person && screen.lastSaveError() && app)
        app->showWarningMessage1AndMsg2(NSLocalizedString("The address book could not be saved."),
                                        screen.lastSaveError()->localizedDescription);
    if (app) app->allPeopleList = app->addressBook ? ABAddressBookCopyArrayOfAllPeople(app->addressBook) : std::vector<ABRecordRef>{};
    // The new contact is put into the whole list in place, which spares a rebuild. A search result
    // on screen is not touched by this.
    if (person && displayList) theUtilities->traverseDisplayListAndInsertNewPerson(*displayList, person);
    tableView()->reloadData();
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
    if (person && app) {
        // The badge shows the running total kept in the application delegate. Its text is set
        // before the tab bar is told of the change, so the bar finds the new number.
        app->numberOfNewAddedContacts += 1;
        tabBarItem()->badgeValue = std::to_string(app->numberOfNewAddedContacts);
        if (app->MyTabBarController) app->MyTabBarController->tabBarItemsChanged();
    }
}
