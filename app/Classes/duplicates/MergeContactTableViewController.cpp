// The Merge tab's screen: its buttons, the list of groups, the progress of its jobs and their
// end.
//
// Every find and every merge runs on a thread of its own with an address-book handle of its
// own. A job builds its result privately; its end, handled on the main thread, installs the
// result in the list that the screen shows.
#include "Classes/duplicates/MergeContactTableViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/duplicates/DuplicateInfoViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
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
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewCell.h"

namespace {

// This text doubles as the lookup key for NSLocalizedString, so changing even a space or the line
// break in it would miss a translation filed under the old wording.
const char kAccessWarning[] =
    "App needs permission to access your contacts.\n Please go to iPhone Settings, then Privacy > Contacts, turn on  this app.";

} // namespace

// ---------------------------------------------------------------------------------------------
// The result list

std::vector<ABRecordID> MergeListEntry::shownIDs() const {
    // In the bucket form only the first bucket is shown. Its members can hold something other than
    // a record ID, and those are skipped, so the result can be shorter than arrayOfDupsInSource.
    if (isBucketForm()) {
        std::vector<ABRecordID> out;
        for (const DupMember& m : buckets.front()->arrayOfDupsInSource)
            if (const ABRecordID* id = std::get_if<ABRecordID>(&m)) out.push_back(*id);
        return out;
    }
    // The caller gets a copy, so changing it does not change the group. An entry without ids, such
    // as an extensive one, gives an empty vector.
    return ids ? *ids : std::vector<ABRecordID>{};
}

void MergeResultList::clear() { entries_.clear(); }

// Unlike clear(), this also changes the form, which later decides which merge routine runs.
// Neither of them restarts nextID_, so groups appended afterwards do not reuse the IDs of the
// dropped ones.
void MergeResultList::reset(Form form) {
    entries_.clear();
    form_ = form;
}

// The IDs go into a shared vector because the group detail screen is later given the same vector,
// not a copy. The returned group ID stays with the group when its position in the list changes.
uint64_t MergeResultList::appendGroup(std::vector<ABRecordID> ids) {
    MergeListEntry e;
    e.groupID = nextID_++;
    e.ids = std::make_shared<std::vector<ABRecordID>>(std::move(ids));
    entries_.push_back(std::move(e));
    return entries_.back().groupID;
}

// A group added this way has buckets but no ids, so containsGroup() passes over it and shownIDs()
// reads its first bucket.
uint64_t MergeResultList::appendBuckets(std::vector<Ref<DupWrapper>> buckets) {
    MergeListEntry e;
    e.groupID = nextID_++;
    e.buckets = std::move(buckets);
    entries_.push_back(std::move(e));
    return entries_.back().groupID;
}

// A person record belongs to the handle it was read from, so it is looked up again by ID through
// the caller's handle. The wrapper's person is overwritten on the way, also with null when the ID
// is no longer found.
ABRecordRef MergeListEntry::extensivePersonIn(const ABAddressBookRef& addressBook) const {
    if (!extensive || !addressBook) return nullptr;
    extensive->person = ABAddressBookGetPersonWithRecordID(addressBook, extensive->personID);
    return extensive->person;
}

uint64_t MergeResultList::appendExtensive(Ref<ExtensiveDupWrapper> wrapper) {
    MergeListEntry e;
    e.groupID = nextID_++;
    e.extensive = std::move(wrapper);
    entries_.push_back(std::move(e));
    return entries_.back().groupID;
}

// The comparison includes order: a listed group {3, 7} matches {3, 7} but not {7, 3}. Callers must
// therefore build their IDs in the same order as the listed group.
bool MergeResultList::containsGroup(const std::vector<ABRecordID>& ids) const {
    for (const MergeListEntry& e : entries_)
        if (e.ids && *e.ids == ids) return true;
    return false;
}

std::optional<size_t> MergeResultList::indexOfGroupID(uint64_t groupID) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].groupID == groupID) return i;
    return std::nullopt;
}

// Groups behind the removed one move down by one, so an index taken before this call may point at
// a different group or past the end. Look it up again with indexOfGroupID().
bool MergeResultList::removeGroupWithID(uint64_t groupID) {
    std::optional<size_t> i = indexOfGroupID(groupID);
    if (!i) return false;
    entries_.erase(entries_.begin() + (long)*i);
    return true;
}

// An extensive entry counts as one contact, other entries count their members. Two groups of 2 and
// 3 IDs give 5, while three extensive entries give 3. For buckets the raw member count is used,
// including members that shownIDs() would skip.
long MergeResultList::listedContacts() const {
    long n = 0;
    for (const MergeListEntry& e : entries_) {
        if (e.extensive) n += 1;
        else if (e.isBucketForm()) n += (long)e.buckets.front()->arrayOfDupsInSource.size();
        else if (e.ids) n += (long)e.ids->size();
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Set-up

MergeContactTableViewController::~MergeContactTableViewController() {
    // The sheet may still be held elsewhere when this screen goes, so it is detached to keep it
    // from calling a destroyed delegate.
    if (mergeActionSheet) mergeActionSheet->delegate = nullptr;
}

void MergeContactTableViewController::init() {
    UITableViewController::init();
    personDictionary = ContactPropertyTables::personDictionary();
    multiValueStringPropertyDictionary = ContactPropertyTables::multiValueStringPropertyDictionary();
    multiValueDictionaryPropertyDictionary = ContactPropertyTables::multiValueDictionaryPropertyDictionary();
    exceptionDict = ContactPropertyTables::exceptionDict();
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) theMergeAction = app->theMergeAction;
    theUtilities = std::make_shared<MyUtilities>();
    // Made here, so that the other tabs can switch them before this view first loads.
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStylePlain,
                                                [this](UIBarButtonItem*) { findDuplicatedContacts(); }, this);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Merge"), UIBarButtonItemStylePlain,
                                                 [this](UIBarButtonItem*) { cleanDuplicatedContacts(); }, this);
    tabBarItem()->image = UIImage::imageNamed("merge1.png");
}

void MergeContactTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    // When the screen is pushed without the tab bar, both buttons go to the right, which leaves
    // the left side free for a back button.
    if (hidesBottomBarWhenPushed) {
        navigationItem()->setRightBarButtonItemsAnimated({findButton, cleanButton}, false);
    } else {
        navigationItem()->setRightBarButtonItem(findButton);
        navigationItem()->setLeftBarButtonItem(cleanButton);
    }
    // The frames are fractions of the screen. On a 320 by 480 screen the bar starts at x 60.8, y
    // 158.4 and is 192 wide; the label starts at y 124.8 and ends at 148.8, just above the bar.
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
    // A view loaded again while a job runs shows its progress.
    progressBar->setHidden(!progressShowing);
    progressLabel->setHidden(!progressShowing);
    // The sets are emptied only while no job is showing, because a running find works with
    // comparedPeopleSet on its own thread.
    if (!progressShowing) {
        comparedPeopleSet.clear();
        noNamePeopleSet.clear();
    }
}

void MergeContactTableViewController::viewDidAppear(bool animated) {
    UITableViewController::viewDidAppear(animated);
    // The detail screen's reports change the list while this table is covered. They only raise the
    // flag, and the rows are reloaded once, when the screen is back in view.
    if (hasDetailedChanged) {
        hasDetailedChanged = false;
        tableView()->reloadData();
    }
}

bool MergeContactTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) return true;
    return orientation == UIInterfaceOrientationPortrait;
}

unsigned MergeContactTableViewController::supportedInterfaceOrientations() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? (unsigned)UIInterfaceOrientationMaskAll
               : (unsigned)UIInterfaceOrientationMaskPortrait;
}

void MergeContactTableViewController::didReceiveMemoryWarning() {
    UITableViewController::didReceiveMemoryWarning();
    isMemoryWarning = true;
    memoryWarnings.raise();
}

// ---------------------------------------------------------------------------------------------
// The table

long MergeContactTableViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// Row 0 is the summary, so the group at index i stands in row i + 1. An empty list still gives one
// row, which cleanDuplicatedContacts() uses as its test for nothing to merge.
long MergeContactTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return (long)duplicatedContactArray.size() + 1;
}

Ref<UITableViewCell> MergeContactTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                    NSIndexPath indexPath) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const ABAddressBookRef book = app ? app->addressBook : nullptr;
    const long row = indexPath.row;
    // The summary row is built anew each time instead of being dequeued, so its info button and
    // target are set up from scratch.
    if (row == 0) {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
        auto info = UIButton::buttonWithType(UIButtonTypeInfoDark);
        info->setFrame(CGRectMake(0, 0, 25, 25));
        info->setTitleForState("Detail Disclosure", UIControlStateNormal);
        info->backgroundColor = UIColor::clearColor();
        info->addTargetActionForControlEvents(this, [this](UIControl*) { infoButtonAction(); },
                                              UIControlEventTouchUpInside);
        cell->setAccessoryView(info);
        std::string text = NSLocalizedString("Duplicate Contacts:");
        // The tally is added only when it is not zero, so before a find the title stands without a
        // number.
        if (const long listed = duplicatedContactArray.listedContacts(); listed != 0)
            text += stringWithFormat(" %i", (int)listed);
        cell->textLabel()->setText(text);
        const long total = book ? ABAddressBookGetPersonCount(book) : 0;
        std::string detail = NSLocalizedString("Total Contacts:");
        if (total != 0) detail += stringWithFormat(" %li", total);
        cell->detailTextLabel()->setText(detail);
        return cell;
    }

    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    // A reused cell still carries the text of its former row. Clearing it first means that each
    // early return below leaves a blank row instead of another group's name.
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    // The list may have changed under a running job: rows past its end stay unfilled.
    if (row > (long)duplicatedContactArray.size()) return cell;
    // The summary row uses the same reuse identifier, so a dequeued cell may still have the info
    // button, which would hide the disclosure indicator.
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    const MergeListEntry& entry = duplicatedContactArray[(size_t)(row - 1)];
    if (entry.extensive) {
        ABRecordRef person = entry.extensivePersonIn(book);
        if (person) cell->textLabel()->setText(theUtilities->getNonEmptyPropertyAndPersonRecord(entry.extensive->personID, person));
        return cell;
    }
    const std::vector<ABRecordID> ids = entry.shownIDs();
    if (ids.empty()) return cell;
    // The first member stands for the whole group. If its record is gone from the book, the row
    // stays blank even when other members still exist.
    ABRecordRef first = book ? ABAddressBookGetPersonWithRecordID(book, ids.front()) : nullptr;
    if (!first) return cell;
    std::optional<std::string> name = ABRecordCopyCompositeName(first);
    // A contact without a composite name is shown by another property that is not empty, so that
    // the row can still be recognised.
    cell->textLabel()->setText(name ? *name : theUtilities->getNonEmptyPropertyAndPersonRecord(ids.front(), first));
    cell->detailTextLabel()->setText(stringWithFormat("%i ", (int)ids.size()) + NSLocalizedString("contacts"));
    return cell;
}

void MergeContactTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    // The summary row opens nothing, and while a job runs the list may be replaced at its end, so
    // no group can be opened then.
    if (indexPath.row == 0 || progressShowing) return;
    if (indexPath.row > (long)duplicatedContactArray.size()) return;
    const MergeListEntry& entry = duplicatedContactArray[(size_t)(indexPath.row - 1)];
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!entry.extensive) {
        auto detail = std::make_shared<MergeDetailContactTableViewController>();
        detail->initWithStyle(UITableViewStyleGrouped);
        // In the ID form the detail screen shares the listed vector, so a deletion on either side
        // is seen by both. A bucket group gets a fresh vector built from shownIDs(), and edits
        // there do not reach the buckets.
        if (entry.isBucketForm())
            detail->duplicateContactArrayMutable = std::make_shared<std::vector<ABRecordID>>(entry.shownIDs());
        else
            detail->duplicateContactArrayMutable = entry.ids ? entry.ids : std::make_shared<std::vector<ABRecordID>>();
        detail->allowSwipeToDelete = true;
        detail->hidesBottomBarWhenPushed = true;
        // The engine is made when the first group is opened and is kept for the merge. Its map is
        // then synced with the group IDs, which must happen before an index is handed to it below.
        if (!theMergeEngine) {
            theMergeEngine = std::make_shared<MergeEngine>();
            theMergeEngine->prepareDupContactsMapWithSize((long)duplicatedContactArray.size());
        }
        syncMergeEngineMap();
        // Row 3 gives index 2. The detail screen gets the group ID as well, because the index
        // alone goes stale once an earlier group is removed.
        currentSelectedDupGroupIndex = indexPath.row - 1;
        detail->theDelegate = std::static_pointer_cast<MergeContactTableViewController>(shared_from_this());
        detail->engine = theMergeEngine;
        detail->currentSelectedDupGroupIndex = currentSelectedDupGroupIndex;
        detail->groupID = entry.groupID;
        theMergeEngine->currentIndex = currentSelectedDupGroupIndex;
        if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(detail, true);
        return;
    }
    // The record is read through the shared handle, and the viewer below is given that same
    // handle, since a record can be edited and saved only through the book it came from.
    ABRecordRef person = app ? entry.extensivePersonIn(app->addressBook) : nullptr;
    if (!person) return;
    auto viewer = std::make_shared<myPersonViewController>();
    viewer->init();
    viewer->displayedPerson = person;
    viewer->addressBook = app->addressBook;
    viewer->allowsEditing = true;
    viewer->displayedProperties = {kABPersonOrganizationProperty, kABPersonJobTitleProperty,
                                   kABPersonDepartmentProperty,   kABPersonEmailProperty,
                                   kABPersonBirthdayProperty,     kABPersonNoteProperty,
                                   kABPersonAddressProperty,      kABPersonDateProperty,
                                   kABPersonPhoneProperty,        kABPersonInstantMessageProperty,
                                   kABPersonURLProperty,          kABPersonRelatedNamesProperty,
                                   kABPersonSocialProfileProperty};
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(viewer, true);
}

// While a job runs, rows cannot be edited; the commit method below checks this again, as a job
// could start after the swipe has begun.
bool MergeContactTableViewController::tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    return indexPath.row != 0 && !progressShowing;
}

UITableViewCellEditingStyle MergeContactTableViewController::tableViewEditingStyleForRowAtIndexPath(UITableView&,
                                                                                                     NSIndexPath indexPath) {
    return indexPath.row != 0 && !progressShowing ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

std::string MergeContactTableViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&,
                                                                                                       NSIndexPath) {
    return NSLocalizedString("Not merge");
}

void MergeContactTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                                  UITableViewCellEditingStyle style,
                                                                                  NSIndexPath indexPath) {
    if (style != UITableViewCellEditingStyleDelete || indexPath.row == 0 || progressShowing) return;
    if (indexPath.row > (long)duplicatedContactArray.size()) return;
    // Only the list loses the group; its contacts stay in the address book.
    removeListedGroupWithID(duplicatedContactArray[(size_t)(indexPath.row - 1)].groupID);
    tableView.reloadData();
}

// ---------------------------------------------------------------------------------------------
// The group detail screen's reports

void MergeContactTableViewController::syncMergeEngineMap() {
    // The engine's map is addressed by position, so it is given the group IDs in list order.
    // Callers do this before they use a list index on the map. Without an engine there is no map
    // to align.
    if (!theMergeEngine) return;
    std::vector<uint64_t> ids;
    ids.reserve(duplicatedContactArray.size());
    for (const MergeListEntry& e : duplicatedContactArray.entries()) ids.push_back(e.groupID);
    theMergeEngine->syncMapWithGroups(ids);
}

bool MergeContactTableViewController::removeListedGroupWithID(uint64_t groupID) {
    // The position is taken once and used for both the engine's map and the list, so the list must
    // not change until the map has been dealt with.
    const std::optional<size_t> at = duplicatedContactArray.indexOfGroupID(groupID);
    if (!at) return false;
    if (theMergeEngine) {
        syncMergeEngineMap();
        const long i = (long)*at;
        // A group that already has a preview leaves traces in the engine. They are dropped by ID,
        // both for the members shown now and for those the map recorded as merged, since the shown
        // ones can have changed in the meantime. This must come before the map entry is reset, as
        // mergedIDs is read from it.
        if (theMergeEngine->alreadyProcessedDupAtIndex(i)) {
            const MergeListEntry& entry = duplicatedContactArray[*at];
            theMergeEngine->deleteMergedSetForIdArray(entry.shownIDs());
            if (const MergeMapEntry* m = theMergeEngine->mapEntryAtIndex(i))
                theMergeEngine->deleteMergedSetForIdArray(m->mergedIDs);
            theMergeEngine->resetMapAtIndex(i);
        }
        theMergeEngine->removeMapItemAtIndex(i);
    }
    // The list gives up the group last, because the entry used above and the position shared with
    // the map are valid only until then.
    duplicatedContactArray.removeGroupWithID(groupID);
    return true;
}

// On success the map is synced too, so the index fits both the list and the engine. On failure
// index is left untouched, and the caller must look at the return value.
bool MergeContactTableViewController::indexOfDupGroupWithID(uint64_t groupID, long& index) {
    const std::optional<size_t> at = duplicatedContactArray.indexOfGroupID(groupID);
    if (!at) return false;
    syncMergeEngineMap();
    index = (long)*at;
    return true;
}

// An index out of range gives 0, and so does an extensive entry, since it has no shown IDs.
long MergeContactTableViewController::numberOfDupInGroup(long index) {
    if (index < 0 || (size_t)index >= duplicatedContactArray.size()) return 0;
    return (long)duplicatedContactArray[(size_t)index].shownIDs().size();
}

void MergeContactTableViewController::mergedDetailControllerDidDeleteIDsForIndex(
    MergeDetailContactTableViewController&, const std::unordered_set<ABRecordID>& ids, long index) {
    // The flag is raised before the range check, so the table is reloaded even when the index no
    // longer names a group.
    hasDetailedChanged = true;
    if (index < 0 || (size_t)index >= duplicatedContactArray.size()) return;
    const MergeListEntry& entry = duplicatedContactArray[(size_t)index];
    // A group needs two members to stay listed. From {4, 7, 9}, deleting 7 leaves two and the
    // group stays; deleting 7 and 9 leaves one and the group goes. As the detail screen shares
    // this vector, it may already be shortened: erasing again does no harm, and a size of 0 or 1
    // goes straight to the removal below.
    if (entry.ids && entry.ids->size() > 1) {
        std::erase_if(*entry.ids, [&](ABRecordID id) { return ids.count(id) > 0; });
        if (entry.ids->size() >= 2) return;
    } else if (!entry.ids && numberOfDupInGroup(index) > 1) {
        return;
    }
    // The ID is passed by value, so it survives the destruction of the entry it is read from.
    removeListedGroupWithID(entry.groupID);
}

void MergeContactTableViewController::mergedDetailControllerDidFinishForIndexAndSubIndex(
    MergeDetailContactTableViewController&, long index, long subIndex) {
    hasDetailedChanged = true;
    if (index < 0 || (size_t)index >= duplicatedContactArray.size()) return;
    const MergeListEntry& entry = duplicatedContactArray[(size_t)index];
    // One finished member is taken out and the group stays, even with a single member left: {4, 7}
    // with sub-index 0 becomes {7}. The next report for that group finds only one member and
    // removes it. Groups without ids are removed at the first report. A sub-index out of range
    // changes nothing.
    if (entry.ids && entry.ids->size() > 1) {
        if (subIndex >= 0 && (size_t)subIndex < entry.ids->size()) entry.ids->erase(entry.ids->begin() + subIndex);
        return;
    }
    removeListedGroupWithID(entry.groupID);
}

// ---------------------------------------------------------------------------------------------
// Buttons and sheets

void MergeContactTableViewController::findDuplicatedContacts() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Without permission the tap only shows the warning and asks for access. Granting it reloads
    // the screens but does not start the find, so the user has to tap again.
    if (ABAddressBookRequestAccessWithCompletionAvailable() &&
        ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) {
        app->showContactsAccessWarning(NSLocalizedString(kAccessWarning));
        std::weak_ptr<UIViewController> weakSelf = weak_from_this();
        ABAddressBookRequestAccessWithCompletion(app->addressBook, [weakSelf, this](bool granted, const NSError*) {
            if (!granted) return;
            NSNotificationCenter::defaultCenter().postNotificationName("myAddressBookAccesssGrantedNotification", this);
            // The answer to the access request can arrive on another queue, so the work on views
            // is sent to the main one.
            dispatch_async(dispatch_get_main_queue(), [weakSelf, this] {
                if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->reloadAfterContactsAccessGranted();
                if (weakSelf.lock() && isViewLoaded()) tableView()->reloadData();
            });
        });
        return;
    }
    // The device must not go to sleep during a long find. action() turns the idle timer back on
    // when the job ends.
    UIApplication::sharedApplication().idleTimerDisabled = true;
    app->disableButtons(this);
    // A new find drops every preview.
    if (theMergeEngine) theMergeEngine->resetEngine();
    // Both fields are set before the thread starts: performAction() reads typeOfWork to choose its
    // work, and action() takes a raised progressShowing to mean that a job has ended, not that one
    // begins.
    typeOfWork = kFind;
    progressShowing = true;
    NSThread::detachNewThread([this] { performAction(); });
    findButton->enabled = false;
    cleanButton->enabled = false;
    if (progressBar) progressBar->setHidden(false);
    if (progressLabel) progressLabel->setHidden(false);
}

void MergeContactTableViewController::cleanDuplicatedContacts() {
    // One row means the summary alone, so there is nothing to merge.
    if (tableViewNumberOfRowsInSection(*tableView(), 0) <= 1) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // A sheet left from an earlier tap is detached, so that only the newest one can report a click
    // here.
    if (mergeActionSheet) mergeActionSheet->delegate = nullptr;
    mergeActionSheet = UIActionSheet::make(
        NSLocalizedString("Please backup the Address Book before merging.\nChoose OK to start merging"), this,
        NSLocalizedString("Cancel"), NSLocalizedString("OK"));
    mergeActionSheet->actionSheetStyle = UIActionSheetStyleDefault;
    mergeActionSheet->showInView(app && app->MyTabBarController ? app->MyTabBarController->view().get()
                                                                : view().get());
    tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(NSIndexPath::indexPathForRowInSection(0, 0),
                                                                UITableViewScrollPositionTop, true);
}

void MergeContactTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) {
    // Index 0 is the go-ahead; other buttons change nothing. The check for a running job is
    // repeated because one may have started while the sheet was open.
    if (&actionSheet != mergeActionSheet.get() || buttonIndex != 0 || progressShowing) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    typeOfWork = kMerge;
    progressShowing = true;
    // The form is noted on the main thread before the job starts, so that performAction() can
    // choose the merge routine without reading the list from its own thread.
    jobForm_ = duplicatedContactArray.form();
    NSThread::detachNewThread([this] { performAction(); });
    // The Duplicates tab's results name contacts that this merge is about to change, so they are
    // dropped and have to be found again.
    if (app && app->theDuplicatesCleanerTableViewController) {
        auto& duplicates = *app->theDuplicatesCleanerTableViewController;
        duplicates.duplicatedContactArray.clear();
        if (duplicates.isViewLoaded()) duplicates.tableView()->reloadData();
    }
    findButton->enabled = false;
    cleanButton->enabled = false;
    if (app) {
        app->disableButtons(this);
        app->showProgressViewer(this);
    }
    UIApplication::sharedApplication().idleTimerDisabled = true;
}

void MergeContactTableViewController::infoButtonAction() {
    auto info = std::make_shared<DuplicateInfoViewController>();
    info->initWithNibNameBundle("DuplicateInfoViewController", nullptr);
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(info, true);
}

// The same text as the Duplicates tab's rows.
std::string MergeContactTableViewController::groupsBelongTo(const DisplayListEntry& entry) {
    return DuplicatesCleanerTableViewController::groupsBelongTo(entry);
}

// ---------------------------------------------------------------------------------------------
// Jobs

void MergeContactTableViewController::performAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // An address-book handle must not be shared between threads, which is why the app's main one
    // is not used here. Without a handle the work is skipped, but action() is still posted, so the
    // buttons come back.
    ABAddressBookRef book = app ? app->copyMyAddressBook() : nullptr;
    if (book) {
        if (typeOfWork == kFind) {
            // When both settings are on, the advanced find wins over the extensive one; the plain
            // find runs when neither is set.
            if (app->lookForDuplicatesAdvanced) {
                doActualFindWorkAdvanced_InAddressBook(book);
            } else if (app->lookForDuplicatesExtensive) {
                doActualExtensiveFindWork_InAddressBook(book);
            } else {
                comparedPeopleSet.clear();
                doActualFindWork2_InAddressBook(book);
            }
        } else if (typeOfWork == kMerge) {
            if (jobForm_ == MergeResultList::Form::Extensive) doActualExtensiveCleanWork_InAddressBook(book);
            else doActualCleanMergeWorkInAddressBook(book);
        }
        saveJobAddressBook(book);
    }
    // This is posted last, after the work and the save. Main-thread calls run in the order posted,
    // so a list sent earlier by installFoundList() is in place before action() reloads the table.
    performSelectorOnMainThread([this] { action(); }, false);
}

// True means that nothing is left to save, either because there were no changes or because the
// save worked. False means that the save failed and the handle's unsaved changes were dropped.
bool MergeContactTableViewController::saveJobAddressBook(const ABAddressBookRef& book) {
    // Whatever the job left unsaved is saved now; the save is checked like every other.
    if (!ABAddressBookHasUnsavedChanges(book)) return true;
    NSError error;
    // When mergeSave is set it takes the place of the plain save, under the same contract: true
    // for success, and the error filled in for the message below.
    if (mergeSave ? mergeSave(book, &error) : ABAddressBookSave(book, &error)) return true;
    // Without the revert, the failed changes would stay pending on this handle and go along with
    // its next save.
    ABAddressBookRevert(book);
    // The error is copied into the block, because the block runs after this function has returned.
    performSelectorOnMainThread([error] {
        if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
            app->showWarningMessage1AndMsg2(NSLocalizedString("The address book could not be saved."),
                                            error.localizedDescription);
    }, false);
    return false;
}

// The percentage is a whole number rounded down: 7 of 9 gives a fraction of about 0.778 and 77
// percent. A total of zero is skipped, as it would divide by zero. The values pass through fields,
// so a delayed update shows the newest progress and not the one it was posted for.
void MergeContactTableViewController::postProgress(size_t done, size_t total) {
    if (total == 0) return;
    floatProgressView = float(done) / float(total);
    progressPercent = (int)(done * 100 / total);
    performSelectorOnMainThread([this] { updateProgressView(); }, false);
}

void MergeContactTableViewController::updateProgressView() {
    // The values are read once, so that this screen and the progress viewer show the same ones
    // even if the job posts new progress meanwhile.
    const float fraction = floatProgressView;
    const int percent = progressPercent;
    const std::string text = NSLocalizedString("Please wait ...") + stringWithFormat(" %i%%", percent);
    if (progressBar) progressBar->setProgress(fraction);
    if (progressLabel) MyUtilities::setProgressLabelText(*progressLabel, text);
    // Only a merge puts up the app's progress viewer, so a find stops at this screen's own bar and
    // label.
    if (typeOfWork != kMerge) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->activityView_1) return;
    // The viewer's parts are found by position: the bar first, the label second. The casts skip a
    // subview of another kind, but a changed order would leave the viewer standing still.
    const auto& subviews = app->activityView_1->subviews();
    if (subviews.size() >= 1)
        if (auto bar = std::dynamic_pointer_cast<UIProgressView>(subviews[0])) bar->setProgress(fraction);
    if (subviews.size() >= 2)
        if (auto label = std::dynamic_pointer_cast<UILabel>(subviews[1])) MyUtilities::setProgressLabelText(*label, text);
}

void MergeContactTableViewController::refreshAllContactView() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->myAllContactsController) return;
    allContactsViewController& all = *app->myAllContactsController;
    // The list keeps its current filter setting and is read through the shared handle, so that
    // handle has to be refreshed first, as action() does.
    all.setUpDisplayListForAddressBook(all.forUnFiled, app->addressBook);
    all.gotChangeCallBack = false;
}

void MergeContactTableViewController::installFoundList(MergeResultList list, long total,
                                                       std::optional<ABRecordID> resumePoint) {
    // The list is moved into the block and swapped in whole on the main thread, so the table never
    // reads a half-built one. The block is mutable because a captured list could not be moved out
    // otherwise.
    performSelectorOnMainThread([this, list = std::move(list), total, resumePoint]() mutable {
        duplicatedContactArray = std::move(list);
        // The new list brings its own group IDs, so the engine's map is brought in line before an
        // index is used on it.
        if (theMergeEngine && !duplicatedContactArray.empty()) syncMergeEngineMap();
        totalDuplicates = total;
        // Without a resume point the earlier one is kept.
        if (resumePoint) lastFoundDupID = *resumePoint;
    }, false);
}

void MergeContactTableViewController::action() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The method has two roles, told apart by progressShowing. If it is down, the call marks a
    // start: controls are locked, the flag goes up and the method returns. If it is up, the call
    // marks the end, and everything from here on unlocks the screen again.
    if (!progressShowing) {
        // Not started from this screen's buttons: show the job as running.
        if (isViewLoaded()) tableView()->scrollEnabled = false;
        findButton->enabled = false;
        cleanButton->enabled = false;
        if (app) app->disableButtons(this);
        if (progressBar) progressBar->setProgress(floatProgressView);
        progressShowing = true;
        return;
    }
    if (isViewLoaded()) tableView()->scrollEnabled = true;
    if (typeOfWork == kMerge) {
        // The previews become contacts and their members leave the address book.
        if (theMergeEngine) {
            // The commit uses the shared handle here on the main thread, after the job's thread
            // has saved its own. It must precede the refresh and the rebuilt contact list below,
            // or they would still show the unmerged contacts. It also fills the report used for
            // the alert.
            theMergeEngine->commitIntoAddressBook(app ? app->addressBook : nullptr, &lastMergeReport);
            syncMergeEngineMap();
        }
        if (app) {
            app->hideProgressViewer(this);
            // The people list and the All Contacts list follow the saved book, read through the
            // shared handle once it shows the merge.
            app->refreshMyAddressBook();
            refreshAllContactView();
            // One alert when the merge did not do all that was listed, with the count of the
            // book as it is saved now.
            if (lastMergeReport.before >= 0) {
                // The count comes from a newly copied handle, so it reflects the saved book. A
                // negative starting count skips both the count and the alert.
                lastMergeReport.after = ABAddressBookGetPersonCount(app->copyMyAddressBook());
                lastMergeReport.showAlertUnlessAsListed();
            }
        }
    } else {
        // After a find that listed nothing, a pending outside change is taken in now. With groups
        // listed, the shared handle is left as it is.
        if (app && app->hasExternalChange && duplicatedContactArray.empty()) app->refreshMyAddressBook();
        if (app) app->hideProgressViewer(this);
    }
    findButton->enabled = true;
    cleanButton->enabled = true;
    // The bar and label exist only once the view has loaded, and a job can end before that.
    if (progressBar) progressBar->setHidden(true);
    if (progressLabel) progressLabel->setHidden(true);
    if (app) app->enableButtons(this);
    if (isViewLoaded()) tableView()->reloadData();
    UIApplication::sharedApplication().idleTimerDisabled = false;
    progressShowing = false;
    // The job type is cleared last, since the branch above needs it to tell the end of a merge
    // from that of a find.
    typeOfWork = kNoJob;
}
