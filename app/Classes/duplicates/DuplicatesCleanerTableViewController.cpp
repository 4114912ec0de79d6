/*
 * Runs the screen that searches the address book for duplicate or incomplete contacts and deletes
 * the listed ones. A choice in an action sheet sets typeOfWork and starts performAction on a new
 * thread, which reads that code to pick its work, so the code must be set first. A search hops to
 * the main thread in prepareWalk to empty the list and take the All Contacts display list, walks
 * it, then posts what it found. The thread's last step queues action, behind the posted result, so
 * the controls are released over a list that is already installed.
 */
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"

#include <unordered_set>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/duplicates/DuplicateInfoViewController.h"
#include "Classes/duplicates/IncompleteContactFinder.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"
#include "uikit/UIApplication.h"
#include "uikit/UIButton.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewCell.h"


namespace {

// The whole text is the lookup key for NSLocalizedString, blanks and line break included. Changing
// a character here without changing the strings file makes the lookup fall back to this English
// text.
const char kAccessWarning[] =
    "App needs permission to access your contacts.\n Please go to iPhone Settings, then Privacy > Contacts, turn on  this app.";

} // namespace

// What a search takes away from the main thread. A null list means there is no All Contacts
// controller, and the callers then post an empty result; a resumePoint of 0 means the walk starts
// at the beginning.
struct DuplicatesCleanerTableViewController::WalkStart {
    Ref<DisplayList> list;
    ABRecordID resumePoint = 0;
};

// Both sheets were made with this object as delegate and are held by shared references, so one
// still held elsewhere could outlive the controller. Clearing the delegate keeps it from calling a
// destroyed object.
DuplicatesCleanerTableViewController::~DuplicatesCleanerTableViewController() {
    if (findActionSheet) findActionSheet->delegate = nullptr;
    if (removeActionSheet) removeActionSheet->delegate = nullptr;
}

// The buttons are made here and not in viewDidLoad, which merely places them. The job code uses
// findButton and cleanButton without a null check, so this must have run before a job can start.
void DuplicatesCleanerTableViewController::initWithNibNameBundle(const std::optional<std::string>& nibName,
                                                                 NSBundle* bundle) {
    UITableViewController::initWithNibNameBundle(nibName, bundle);
    prepareDictionaries();
    theUtilities = std::make_shared<MyUtilities>();
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStylePlain,
                                                [this](UIBarButtonItem*) { findDuplicatedContacts_1(); }, this);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Remove"), UIBarButtonItemStylePlain,
                                                 [this](UIBarButtonItem*) { cleanDuplicatedContacts(); }, this);
    tabBarItem()->image = UIImage::imageNamed("Search.png");
}

void DuplicatesCleanerTableViewController::prepareDictionaries() {
    personDictionary = ContactPropertyTables::personDictionary();
    multiValueStringPropertyDictionary = ContactPropertyTables::multiValueStringPropertyDictionary();
    multiValueDictionaryPropertyDictionary = ContactPropertyTables::multiValueDictionaryPropertyDictionary();
}

void DuplicatesCleanerTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    // When pushed with the tab bar hidden, the screen needs the left side of the navigation bar
    // for the back button, which a left item would replace. Both buttons therefore go to the
    // right.
    if (hidesBottomBarWhenPushed) {
        navigationItem()->setRightBarButtonItemsAnimated({findButton, cleanButton}, false);
    } else {
        navigationItem()->setRightBarButtonItem(findButton);
        navigationItem()->setLeftBarButtonItem(cleanButton);
    }
    progressShowing = false;

    // Positions are fractions of the screen. On a 320 by 480 screen the bar starts at x 60.8, y
    // 158.4 and is 192 wide, and the label sits above it at y 124.8 with a width of 224.
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    progressBar = std::make_shared<UIProgressView>(UIProgressViewStyleDefault);
    progressBar->setFrame(CGRectMake(0.19 * W, 0.33 * H, 0.6 * W, 24));
    progressBar->tag = 1000;
    progressLabel = std::make_shared<UILabel>(CGRectMake(0.19 * W, 0.26 * H, 0.7 * W, 24));
    progressLabel->setText(NSLocalizedString("Please wait ..."));
    progressLabel->font = UIFont::boldSystemFontOfSize(22);
    MyUtilities::fitProgressLabel(*progressLabel);
    progressLabel->textColor = UIColor::blueColor();
    view()->addSubview(progressBar);
    view()->addSubview(progressLabel);
    // Both views stay in the hierarchy for good; starting a job unhides them and action hides them
    // again.
    progressBar->setHidden(true);
    progressLabel->setHidden(true);
}

void DuplicatesCleanerTableViewController::didReceiveMemoryWarning() {
    UITableViewController::didReceiveMemoryWarning();
    // Arrives on the main thread while a job may be running on its own, hence the atomic flag. An
    // exact find and a removal clear it as they start; the searches for incomplete contacts do not
    // look at it.
    isMemoryWarning = true;
}

bool DuplicatesCleanerTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) return true;
    return orientation == UIInterfaceOrientationPortrait;
}

// iOS 6 and later ask for this mask instead of calling shouldAutorotateToInterfaceOrientation, so
// the two must state the same rule: every orientation on an iPad, portrait elsewhere.
unsigned DuplicatesCleanerTableViewController::supportedInterfaceOrientations() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? (unsigned)UIInterfaceOrientationMaskAll
               : (unsigned)UIInterfaceOrientationMaskPortrait;
}

// ---------------------------------------------------------------------------------------------
// The table

long DuplicatesCleanerTableViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// The extra row is the summary at row 0. With 12 listed contacts there are 13 rows; an empty list
// still gives 1, which is the value cleanDuplicatedContacts tests for.
long DuplicatesCleanerTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return (long)duplicatedContactArray.size() + 1;
}

// Table row n stands for list entry n - 1, because of the summary row. The contact is looked up by
// record id in the app's shared handle, not in a job's. Null comes back for row 0, a row past the
// end, an empty entry or an id the shared handle does not hold, so callers must check.
ABRecordRef DuplicatesCleanerTableViewController::sharedPersonOfRow(long row) const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook || row < 1 || row > (long)duplicatedContactArray.size()) return nullptr;
    const Ref<DisplayListEntry>& entry = duplicatedContactArray[row - 1];
    return entry ? ABAddressBookGetPersonWithRecordID(app->addressBook, entry->personRecordID) : nullptr;
}

Ref<UITableViewCell> DuplicatesCleanerTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                        NSIndexPath indexPath) {
    // The summary row and the contact rows share one identifier, so a reused cell may have been
    // either kind. Picture and texts are therefore cleared first, which also leaves a proper blank
    // row when the function returns early below.
    static const std::string kIdentifier = "CellForDuplicates";
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, kIdentifier);
    cell->imageView()->setImage(nullptr);
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");

    const long row = indexPath.row;
    if (row == 0) {
        auto info = UIButton::buttonWithType(UIButtonTypeInfoDark);
        info->setFrame(CGRectMake(0, 0, 25, 25));
        info->setTitleForState("Detail Disclosure", UIControlStateNormal);
        info->backgroundColor = UIColor::clearColor();
        info->addTargetActionForControlEvents(this, [this](UIControl*) { infoButtonAction(); },
                                              UIControlEventTouchUpInside);
        cell->setAccessoryView(info);
        std::string text = NSLocalizedString("Duplicate Contacts:");
        if (!duplicatedContactArray.empty())
            text += stringWithFormat(" %i", (int)duplicatedContactArray.size());
        cell->textLabel()->setText(text);
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        // A total of 0, which also covers a missing handle, shows the label without a number.
        const long total = app && app->addressBook ? ABAddressBookGetPersonCount(app->addressBook) : 0;
        std::string detail = NSLocalizedString("Total Contacts:");
        if (total != 0) detail += stringWithFormat(" %li", total);
        cell->detailTextLabel()->setText(detail);
        return cell;
    }

    // Takes the info button off a cell that last served as the summary row. An accessory view
    // takes precedence over accessoryType, so without this the disclosure arrow would not appear.
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    // During a removal the listed contacts are being deleted through another handle, so their rows
    // stay blank until action reloads the table. During a search the rows are filled as usual.
    if (progressShowing && typeOfWork == kRemoveListedContacts) return cell;
    // The list may have changed under a running job: rows past its end stay empty.
    if (row > (long)duplicatedContactArray.size()) return cell;
    const Ref<DisplayListEntry>& entry = duplicatedContactArray[row - 1];
    if (!entry) return cell;
    cell->textLabel()->setText(entry->sortAndDisplayName);
    cell->detailTextLabel()->setText(groupsBelongTo(*entry));
    // A contact the shared handle does not hold (yet) shows no picture.
    if (ABRecordRef person = sharedPersonOfRow(row); person && ABPersonHasImageData(person))
        if (std::optional<ABData> data = ABPersonCopyImageData(person))
            cell->imageView()->setImage(theUtilities->getThumnail(UIImage::imageWithData(*data)));
    return cell;
}

// Asks each group in turn whether it holds the contact, for each row being drawn. A contact in
// Family and Work gives " Family Work", a group without a name adds just the blank, and a contact
// in no group gives an empty text.
std::string DuplicatesCleanerTableViewController::groupsBelongTo(const DisplayListEntry& entry) {
    std::string out;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return out;
    for (const ABRecordRef& group : app->allGroupList)
        if (ABGroupHasMemberWithRecordID(group, entry.personRecordID))
            out += " " + ABRecordCopyCompositeName(group).value_or("");
    return out;
}

void DuplicatesCleanerTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, false);
    // The summary row opens nothing, and the blank rows shown during a removal do not react
    // either.
    if (indexPath.row == 0 || (progressShowing && typeOfWork == kRemoveListedContacts)) return;
    ABRecordRef person = sharedPersonOfRow(indexPath.row);
    if (!person) return; // nothing to open
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    auto viewer = std::make_shared<myPersonViewController>();
    viewer->init();
    // Contact and handle come from the same shared address book, as a record must be used with the
    // handle it was read from. The app pointer needs no check here: sharedPersonOfRow returns a
    // contact only when the app and its handle exist.
    viewer->displayedPerson = person;
    viewer->addressBook = app->addressBook;
    viewer->setPersonViewDelegate(this);
    viewer->displayedProperties = {kABPersonOrganizationProperty, kABPersonJobTitleProperty,
                                   kABPersonDepartmentProperty,   kABPersonEmailProperty,
                                   kABPersonBirthdayProperty,     kABPersonNoteProperty,
                                   kABPersonAddressProperty,      kABPersonDateProperty,
                                   kABPersonPhoneProperty,        kABPersonInstantMessageProperty,
                                   kABPersonURLProperty,          kABPersonRelatedNamesProperty,
                                   kABPersonSocialProfileProperty};
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(viewer, true);
}

bool DuplicatesCleanerTableViewController::tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    return indexPath.row != 0;
}

void DuplicatesCleanerTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    UITableView& tableView, UITableViewCellEditingStyle style, NSIndexPath indexPath) {
    if (indexPath.row == 0) return;
    // Only the list loses the entry; the contact stays in the address book.
    if (style == UITableViewCellEditingStyleDelete && indexPath.row <= (long)duplicatedContactArray.size())
        duplicatedContactArray.erase(duplicatedContactArray.begin() + (indexPath.row - 1));
    // Reloading the whole table, rather than dropping one row, also brings the count in the
    // summary row up to date.
    tableView.reloadData();
}

bool DuplicatesCleanerTableViewController::personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
    ABPersonViewController&, const ABRecordRef&, ABPropertyID, ABMultiValueIdentifier) {
    return false;
}

// ---------------------------------------------------------------------------------------------
// Buttons and sheets

void DuplicatesCleanerTableViewController::findDuplicatedContacts_1() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Where the system has the permission call and access is not granted, no sheet appears: the
    // warning is shown, access is requested and the method ends. After granting it the user has to
    // tap Find again.
    if (ABAddressBookRequestAccessWithCompletionAvailable() &&
        ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) {
        app->showContactsAccessWarning(NSLocalizedString(kAccessWarning));
        std::weak_ptr<UIViewController> weakSelf = weak_from_this();
        ABAddressBookRequestAccessWithCompletion(app->addressBook, [weakSelf, this](bool granted, const NSError*) {
            if (!granted) return;
            // The system may run the completion on any queue, while the notification, the app's
            // reload and the table belong on the main thread.
            dispatch_async(dispatch_get_main_queue(), [weakSelf, this] {
                NSNotificationCenter::defaultCenter().postNotificationName("myAddressBookAccesssGrantedNotification", this);
                if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->reloadAfterContactsAccessGranted();
                if (weakSelf.lock() && isViewLoaded()) tableView()->reloadData();
            });
        });
        return;
    }
    // The order of these titles is a contract with actionSheetClickedButtonAtIndex, which decodes
    // the button by its index: 0 is the exact find, 1 to 5 select from kCodes. A title added or
    // moved here needs the same change there.
    findActionSheet = UIActionSheet::make(NSLocalizedString("Find"), this, NSLocalizedString("Cancel"), std::nullopt,
                                          {NSLocalizedString("Exact Duplicates"),
                                           NSLocalizedString("Contacts Without Names"),
                                           NSLocalizedString("Contacts Without Phone Numbers"),
                                           NSLocalizedString("Contacts Without Email Addresses"),
                                           NSLocalizedString("Contacts Without Email & Phone"),
                                           NSLocalizedString("Contacts Without Name & Email & Phone")});
    findActionSheet->showInView(app->MyTabBarController ? app->MyTabBarController->view().get() : view().get());
}

void DuplicatesCleanerTableViewController::cleanDuplicatedContacts() {
    // One row means that just the summary is left, so there is nothing to remove and no
    // confirmation is shown.
    if (tableViewNumberOfRowsInSection(*tableView(), 0) <= 1) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    removeActionSheet = UIActionSheet::make(
        NSLocalizedString("Please backup the Address Book before removing.\nChoose OK to start removing"), this,
        NSLocalizedString("Cancel"), NSLocalizedString("OK"));
    removeActionSheet->actionSheetStyle = UIActionSheetStyleDefault;
    removeActionSheet->showInView(app && app->MyTabBarController ? app->MyTabBarController->view().get()
                                                                 : view().get());
    tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(NSIndexPath::indexPathForRowInSection(0, 0),
                                                                UITableViewScrollPositionTop, true);
}

void DuplicatesCleanerTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet,
                                                                           long buttonIndex) {
    // Both sheets report to this one method, so they are told apart by identity and not by title
    // or tag.
    if (&actionSheet == findActionSheet.get()) {
        // Entry i belongs to button i + 1. "Contacts Without Email Addresses" is button 3 and
        // gives kCodes[2], which is 18. The codes are not in numeric order, as the last button
        // maps to 15, so the index cannot simply be added to a base.
        static const int kCodes[] = {kFindWithoutNames, kFindWithoutPhoneNumbers, kFindWithoutEmailAddresses,
                                     kFindWithoutEmailAndPhone, kFindWithoutNameEmailAndPhone};
        if (buttonIndex == 0) {
            findDuplicatedContacts();
        } else if (buttonIndex >= 1 && buttonIndex <= 5) {
            // Must come before findNoNameContacts, which starts the thread that reads it. An index
            // outside 0 to 5 starts nothing.
            typeOfWork = kCodes[buttonIndex - 1];
            findNoNameContacts();
        }
        return;
    }
    // Index 0 is the OK button of the confirmation; any other answer leaves the contacts alone.
    if (&actionSheet != removeActionSheet.get() || buttonIndex != 0) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    typeOfWork = kRemoveListedContacts;
    NSThread::detachNewThread([this] { performAction(); });
    // The merge screen's own list is emptied too, so that it does not go on offering contacts that
    // this job deletes.
    if (app && app->theMergeViewController) {
        app->theMergeViewController->duplicatedContactArray.clear();
        if (app->theMergeViewController->isViewLoaded()) app->theMergeViewController->tableView()->reloadData();
    }
    findButton->enabled = false;
    cleanButton->enabled = false;
    if (progressBar) progressBar->setHidden(false);
    if (progressLabel) progressLabel->setHidden(false);
    // Set after the thread has started, yet in time: action, which does nothing while this is
    // false, runs on the main thread and so cannot run before this handler returns.
    progressShowing = true;
    if (app) {
        app->disableButtons(this);
        app->showActivityViewer();
    }
    UIApplication::sharedApplication().idleTimerDisabled = true;
}

void DuplicatesCleanerTableViewController::infoButtonAction() {
    auto info = std::make_shared<DuplicateInfoViewController>();
    info->initWithNibNameBundle("DuplicateInfoViewController", nullptr);
    info->type = "remove";
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(info, true);
}

void DuplicatesCleanerTableViewController::warningAction() {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        app->showWarningMessage1AndMsg2("", NSLocalizedString("Contacts"));
}

// ---------------------------------------------------------------------------------------------
// Jobs

void DuplicatesCleanerTableViewController::findDuplicatedContacts() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The job works from its own thread on the display list of the All Contacts tab, so that tab
    // and the groups tab are disabled before it begins.
    if (app && app->myAllContactsController) app->myAllContactsController->tabBarItem()->enabled = false;
    if (app && app->theGroupViewController) app->theGroupViewController->tabBarItem()->enabled = false;
    typeOfWork = kFindExactDuplicates;
    NSThread::detachNewThread([this] { performAction(); });
    startJob(true);
}

void DuplicatesCleanerTableViewController::findNoNameContacts() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && app->myAllContactsController) app->myAllContactsController->tabBarItem()->enabled = false;
    if (app && app->theGroupViewController) app->theGroupViewController->tabBarItem()->enabled = false;
    NSThread::detachNewThread([this] { performAction(); });
    startJob(false);
}

// Locks the screen for a search. What it disables or shows is undone in action, so a step added
// here needs its counterpart there. The exact find keeps the screen awake; the searches for
// incomplete contacts let it sleep.
void DuplicatesCleanerTableViewController::startJob(bool keepScreenAwake) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    findButton->enabled = false;
    cleanButton->enabled = false;
    if (app) app->disableButtons(this);
    if (progressBar) progressBar->setHidden(false);
    if (progressLabel) progressLabel->setHidden(false);
    if (app) app->showActivityViewer();
    if (keepScreenAwake) UIApplication::sharedApplication().idleTimerDisabled = true;
    progressShowing = true;
}

void DuplicatesCleanerTableViewController::performAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Address-book handles must not be shared between threads, so the job works on one of its own
    // and leaves the app's shared handle to the main thread.
    ABAddressBookRef book = app ? app->copyMyAddressBook() : nullptr;
    // Without a handle, or with an empty address book, the job goes straight to its end and the
    // list stays as it was, since prepareWalk, which empties it, is not reached.
    if (book && ABAddressBookGetPersonCount(book) >= 1) {
        prepareDictionaries();
        // Read once, so that all the tests below judge the same value.
        const int code = typeOfWork;
        // Relies on the codes 15 to 19 being contiguous, with these two as the lowest and highest.
        // A new search code outside that range would match no branch and end without doing
        // anything.
        if (code >= kFindWithoutNameEmailAndPhone && code <= kFindWithoutEmailAndPhone)
            doActualFindNoNameWorkInAddressBook(code, book);
        else if (code == kRemoveListedContacts)
            doActualCleanWork_InAddressBook(book);
        else if (code == kFindExactDuplicates) {
            // The app's deleteLinkedCard setting decides whether linked cards may be listed like
            // other contacts or are kept out of the result.
            if (app->deleteLinkedCard) doActualFindWork_InAddressBook(book);
            else doActualFindWork1_InAddressBook(book);
        }
    }
    // Reached on each path, including the ones that did no work; otherwise the buttons would stay
    // disabled. The result was queued on the main thread earlier, so it is installed before action
    // reloads the table.
    performSelectorOnMainThread([this] { action(); }, false);
}

void DuplicatesCleanerTableViewController::postProgress(size_t done, size_t total) {
    floatProgressView = total ? float(done) / float(total) : 0.f;
    progressPercentage = total ? (int)(done * 100 / total) : 0;
    performSelectorOnMainThread([this] { updateProgressView(); }, false);
}

void DuplicatesCleanerTableViewController::updateProgressView() {
    if (progressBar) progressBar->setProgress(floatProgressView);
    if (progressLabel)
        MyUtilities::setProgressLabelText(*progressLabel, NSLocalizedString("Please wait ...") +
                                                              stringWithFormat(" %i%%", progressPercentage.load()));
}

DuplicatesCleanerTableViewController::WalkStart
DuplicatesCleanerTableViewController::prepareWalk(const ABAddressBookRef& addressBook, bool exactFind) {
    // Fetched on the job's thread, as the handle belongs to it; just the finished array crosses
    // over to the main thread.
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(addressBook);
    WalkStart start;
    // Waits for the block to finish. That is what makes it valid to capture the locals by
    // reference, and it gives the job a consistent list and resume point to start from.
    performSelectorOnMainThread([&] {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (app) app->allPeopleList = std::move(people);
        // A find over a list that was not removed starts from the beginning.
        if (exactFind && !duplicatedContactArray.empty()) lastFoundDupID = 0;
        // Has to follow the test above, which needs to know whether entries were left. If the last
        // find stored id 120 and its entries have all been removed, the next one resumes at 120;
        // if one was still listed, it starts at 0.
        duplicatedContactArray.clear();
        start.resumePoint = lastFoundDupID;
        if (!app || !app->myAllContactsController) return;
        allContactsViewController& all = *app->myAllContactsController;
        // Asking for the view loads it if the tab has not been opened yet, so the controller's
        // loading code has run before its display list is taken.
        all.view();
        // A set flag means the address book has changed since the display list was built, so it is
        // rebuilt before the walk uses it.
        if (all.gotChangeCallBack) refreshAllContactView();
        start.list = all.displayList;
    }, true);
    return start;
}

// Rebuilds with the filter currently in force (forUnFiled) and then clears the change flag, so
// that the next search does not rebuild the same list again.
void DuplicatesCleanerTableViewController::refreshAllContactView() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->myAllContactsController) return;
    allContactsViewController& all = *app->myAllContactsController;
    all.setUpDisplayListForAddressBook(all.forUnFiled, app->addressBook);
    all.gotChangeCallBack = false;
}

void DuplicatesCleanerTableViewController::postFoundList(std::vector<Ref<DisplayListEntry>> found,
                                                         std::optional<ABRecordID> resumePoint) {
    // Does not wait, so the job can go on to its end. The vector is moved into the block, which
    // must be mutable to move it on. The entries are shared with the All Contacts list, which is
    // why they are changed here and not on the job's thread.
    performSelectorOnMainThread([this, found = std::move(found), resumePoint]() mutable {
        // Listing a contact clears its mark in the All Contacts list.
        for (const Ref<DisplayListEntry>& entry : found) entry->checked = false;
        duplicatedContactArray = std::move(found);
        // The searches for incomplete contacts pass no value, so they leave the resume point of
        // the exact find untouched.
        if (resumePoint) lastFoundDupID = *resumePoint;
    }, false);
}

void DuplicatesCleanerTableViewController::runExactFind(const ABAddressBookRef& addressBook, bool keepLinkedCards) {
    // Cleared before the walk; a warning left over from earlier would otherwise stop this one at
    // once.
    isMemoryWarning = false;
    WalkStart start = prepareWalk(addressBook, true);
    ABRecordID resume = start.resumePoint;
    // The contact to resume at may have been deleted since the last find. Its id would then match
    // nothing, so the walk falls back to the beginning.
    if (resume > 0 && !ABAddressBookGetPersonWithRecordID(addressBook, resume)) resume = 0;
    ExactDuplicateFinder finder(addressBook, QuillbookAppDelegate::shared()->theUtilities);
    // Without a display list the result is empty and is still posted, so the screen shows an empty
    // list rather than an old one.
    ExactFindResult result = start.list ? finder.walk(*start.list, resume, keepLinkedCards, isMemoryWarning,
                                                      [this](size_t done, size_t total) { postProgress(done, total); })
                                        : ExactFindResult{};
    postFoundList(std::move(result.found), result.resumePoint);
}

void DuplicatesCleanerTableViewController::doActualFindWork_InAddressBook(const ABAddressBookRef& addressBook) {
    runExactFind(addressBook, false);
}

void DuplicatesCleanerTableViewController::doActualFindWork1_InAddressBook(const ABAddressBookRef& addressBook) {
    // Raised for the whole walk, including the wait in prepareWalk, and lowered once the result
    // has been posted, which may be before the main thread installs it.
    QuillbookAppDelegate::shared()->isWorkingOnAddressbook = true;
    runExactFind(addressBook, true);
    QuillbookAppDelegate::shared()->isWorkingOnAddressbook = false;
}

void DuplicatesCleanerTableViewController::doActualFindNoNameWorkInAddressBook(int code,
                                                                              const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate::shared()->isWorkingOnAddressbook = true;
    // With false, prepareWalk keeps lastFoundDupID as it is. The resume point it returns is not
    // used, as these searches have no partial walk to continue.
    WalkStart start = prepareWalk(addressBook, false);
    std::vector<Ref<DisplayListEntry>> found;
    if (start.list)
        found = IncompleteContactFinder::find(code, *start.list, addressBook, [this](size_t done, size_t total) { postProgress(done, total); });
    postFoundList(std::move(found), std::nullopt);
    QuillbookAppDelegate::shared()->isWorkingOnAddressbook = false;
}

void DuplicatesCleanerTableViewController::doActualCleanWork_InAddressBook(const ABAddressBookRef& addressBook) {
    // The list as it stands when the job starts.
    std::vector<Ref<DisplayListEntry>> entries;
    // Copied on the main thread, where the list is changed. The copy fixes what this job removes:
    // an entry deleted from the table afterwards is still part of the job.
    performSelectorOnMainThread([&] { entries = duplicatedContactArray; }, true);
    isMemoryWarning = false;
    QuillbookAppDelegate::shared()->isWorkingOnAddressbook = true;
    RemovalOutcome outcome = DuplicateRemover::removeEntries(entries, addressBook, isMemoryWarning,
                                                             [this](size_t done, size_t total) { postProgress(done, total); }, removalSave);
    QuillbookAppDelegate::shared()->isWorkingOnAddressbook = false;
    // Queued before performAction queues action, so the remaining entries are in place when the
    // table is reloaded.
    performSelectorOnMainThread([this, outcome = std::move(outcome)]() mutable { installRemoval(std::move(outcome)); },
                                false);
}

void DuplicatesCleanerTableViewController::installRemoval(RemovalOutcome outcome) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !outcome.removedIDs.empty()) {
        // One pass over the shared people list, whatever the number removed.
        std::unordered_set<ABRecordID> removed(outcome.removedIDs.begin(), outcome.removedIDs.end());
        // Matches by record id, since the removal ran on a handle of its own and its records are
        // not the ones in this list. With 5000 people and 200 removed this takes 5000 set lookups
        // instead of up to a million comparisons.
        std::erase_if(app->allPeopleList, [&](const ABRecordRef& person) {
            // The null test must come first, as the next two calls read the record. The type is
            // checked because the set holds ids of persons, and a number alone does not tell a
            // person from a group.
            return person && ABRecordGetRecordType(person) == kABPersonType &&
                   removed.count(ABRecordGetRecordID(person));
        });
    }
    // If nothing remains, the next exact find continues at lastFoundDupID; if entries are left, it
    // starts over.
    duplicatedContactArray = std::move(outcome.remaining);
    if (outcome.saveFailed && app)
        app->showWarningMessage1AndMsg2(NSLocalizedString("The address book could not be saved."),
                                        outcome.saveError.localizedDescription);
}

bool DuplicatesCleanerTableViewController::isPersonDuplicatedSecondPersonInAddressBook(
    ABRecordID first, ABRecordID second, const ABAddressBookRef& addressBook) {
    ExactDuplicateFinder finder(addressBook, theUtilities);
    return finder.isPersonDuplicated(first, second);
}

// Uses the merge screen's comparison, so that both screens agree on when two dates are equal.
bool DuplicatesCleanerTableViewController::compareDatesAndDate2(const std::optional<NSDate>& date1,
                                                               const std::optional<NSDate>& date2) {
    return MergeContactTableViewController::compareDatesAndDate2(date1, date2);
}

void DuplicatesCleanerTableViewController::action() {
    // Does nothing when no job is marked as running, so a stray call cannot re-enable the controls
    // or hide the activity display.
    if (!progressShowing) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    findButton->enabled = true;
    cleanButton->enabled = true;
    if (progressBar) progressBar->setHidden(true);
    if (progressLabel) progressLabel->setHidden(true);
    if (app) app->enableButtons(this);
    if (app) app->hideActivityViewer();
    UIApplication::sharedApplication().idleTimerDisabled = false;
    // Must come before the rebuild below, which reads the shared handle: refreshed later, the All
    // Contacts list would be built from the old state.
    if (app && app->hasExternalChange) app->refreshMyAddressBook();
    // After a removal the All Contacts list is rebuilt here, from the shared handle that now
    // shows the saved state.
    if (typeOfWork == kRemoveListedContacts) refreshAllContactView();
    // Cleared before the reload below. typeOfWork keeps its value after a job, so with this flag
    // still set after a removal each contact row would be drawn blank.
    progressShowing = false;
    // Reloaded last, so that the summary counts the refreshed shared handle.
    if (isViewLoaded()) tableView()->reloadData();
}
