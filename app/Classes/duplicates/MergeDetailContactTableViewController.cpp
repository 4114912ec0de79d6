// The group detail screen: the preview row, the member rows, the validation of the members,
// the linked-cards sheet and "Not merge".
#include "Classes/duplicates/MergeDetailContactTableViewController.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITableViewCell.h"

// An action sheet is reference counted and may still be on screen when this controller goes; with
// its delegate cleared, a late tap cannot call into a destroyed object.
MergeDetailContactTableViewController::~MergeDetailContactTableViewController() {
    if (linkedCardsSheet) linkedCardsSheet->delegate = nullptr;
}

void MergeDetailContactTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    theUtilities = std::make_shared<MyUtilities>();
    invalidateIdSet.reserve(10);
}

// The members are validated before the groups are looked up, because the validation report lets
// the Merge tab take missing contacts out of the group that findGroupsNotCarried then reads.
void MergeDetailContactTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    setTitle(NSLocalizedString("Duplicate Details"));
    if (duplicateContactArrayMutable) validateContactIdArray(*duplicateContactArrayMutable);
    findGroupsNotCarried();
}

// Refills the list behind the third section. It is emptied first, so each early return leaves no
// stale rows and the section disappears. A group of fewer than two members has nothing to merge
// and so nothing to lose. The section count depends on the result, so a table already on screen
// must be reloaded after this call.
void MergeDetailContactTableViewController::findGroupsNotCarried() {
    groupsNotCarried.clear();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->theMergeViewController || !app->addressBook || groupSize() < 2) return;
    groupsNotCarried = app->theMergeViewController->groupsNotCarriedForGroup(*duplicateContactArrayMutable, app->addressBook);
}

std::optional<std::string> MergeDetailContactTableViewController::tableViewTitleForHeaderInSection(UITableView&,
                                                                                                 long section) {
    if (section == 2) return NSLocalizedString("Groups that will not carry over");
    return std::nullopt;
}

// Reports the ids collected while the screen was open: contacts found missing and members swiped
// away with "Not merge". The set is not emptied here, so the delegate must accept an id it has
// been told of before.
void MergeDetailContactTableViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    if (invalidateIdSet.empty()) return;
    std::shared_ptr<MergeDetailContactTableViewControllerDelegate> delegate = theDelegate.lock();
    // The stored index is just a starting value; the lookup by the stable groupID overwrites it.
    // If this group was opened at index 5 and the entry at index 2 has since been removed, the
    // group is now at 4, and reporting 5 would hit its neighbour.
    long index = currentSelectedDupGroupIndex;
    // A group that already left the list has nothing left to report to.
    if (delegate && delegate->indexOfDupGroupWithID(groupID, index))
        delegate->mergedDetailControllerDidDeleteIDsForIndex(*this, invalidateIdSet, index);
}

void MergeDetailContactTableViewController::didReceiveMemoryWarning() {
    UITableViewController::didReceiveMemoryWarning();
}

// Call this before using currentSelectedDupGroupIndex or the engine's index, and return at once
// when it gives false, since the screen is then being popped. Without a delegate there is no list
// to ask, so the stored index is kept and the answer is true.
bool MergeDetailContactTableViewController::groupStillListed() {
    std::shared_ptr<MergeDetailContactTableViewControllerDelegate> delegate = theDelegate.lock();
    long index = currentSelectedDupGroupIndex;
    if (delegate && !delegate->indexOfDupGroupWithID(groupID, index)) {
        if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
        return false;
    }
    currentSelectedDupGroupIndex = index;
    // The engine finds a group's proposals by index, so its index has to move together with this
    // screen's; otherwise the preview could show another group's contact.
    if (engine) engine->currentIndex = index;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Validation

void MergeDetailContactTableViewController::validateContactIdArray(const std::vector<ABRecordID>& ids) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The ids are looked up in a separate handle, not the shared one: an address book handle keeps
    // its own view of the data, and an older one may still find a contact that was deleted
    // elsewhere.
    ABAddressBookRef fresh = app ? app->copyMyAddressBook() : ABAddressBookCreate();
    // Missing ids are just noted here; taking them out of the group is left to the delegate. The
    // loop is finished before the report below, so ids is not read again once the delegate may
    // have changed the group.
    for (ABRecordID id : ids)
        if (!ABAddressBookGetPersonWithRecordID(fresh, id)) invalidateIdSet.insert(id);
    std::shared_ptr<MergeDetailContactTableViewControllerDelegate> delegate = theDelegate.lock();
    long index = currentSelectedDupGroupIndex;
    // Unlike viewWillDisappear, this reports even when the set is empty. The set may also hold ids
    // from earlier checks and swipes, not just those of this call.
    if (delegate && delegate->indexOfDupGroupWithID(groupID, index))
        delegate->mergedDetailControllerDidDeleteIDsForIndex(*this, invalidateIdSet, index);
}

// Edits the given list in place through the given handle; unlike validateContactIdArray it neither
// remembers nor reports what it removed.
void MergeDetailContactTableViewController::validateContactIdArrayInAddressBook(std::vector<ABRecordID>& ids,
                                                                               const ABAddressBookRef& addressBook) {
    std::erase_if(ids, [&](ABRecordID id) { return !ABAddressBookGetPersonWithRecordID(addressBook, id); });
}

// ---------------------------------------------------------------------------------------------
// The table

long MergeDetailContactTableViewController::numberOfSectionsInTableView(UITableView&) {
    // Section 0 is the preview row, section 1 the members, section 2 the groups that will not
    // carry over. Three members with two such groups give three sections of 1, 3 and 2 rows;
    // without such groups there are two sections, and an emptied group shows none.
    if (groupSize() == 0) return 0;
    return groupsNotCarried.empty() ? 2 : 3;
}

long MergeDetailContactTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (groupSize() == 0) return 0;
    if (section == 2) return (long)groupsNotCarried.size();
    return section == 0 ? 1 : (long)groupSize();
}

Ref<UITableViewCell> MergeDetailContactTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                          NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    // Cells are reused, so everything a row may set is put back first. Without this a member
    // without a picture or groups would show those of the row that used the cell before, and an
    // information row's missing arrow would spread to other rows.
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    cell->selectionStyle = UITableViewCellSelectionStyleBlue;
    cell->imageView()->setImage(nullptr);
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    if (indexPath.section == 0) {
        cell->textLabel()->setText(NSLocalizedString("Preview Proposed Contact"));
        return cell;
    }
    if (indexPath.section == 2) {
        // A group and its account, shown as text.
        cell->accessoryType = UITableViewCellAccessoryNone;
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        if (indexPath.row >= 0 && (size_t)indexPath.row < groupsNotCarried.size()) {
            cell->textLabel()->setText(groupsNotCarried[(size_t)indexPath.row].group);
            cell->detailTextLabel()->setText(groupsNotCarried[(size_t)indexPath.row].account);
        }
        return cell;
    }
    // The id list is shared with the Merge tab and may have become shorter since the table last
    // counted its rows, so the row is checked against the present size.
    if (indexPath.row < 0 || (size_t)indexPath.row >= groupSize()) return cell;
    const ABRecordID id = (*duplicateContactArrayMutable)[(size_t)indexPath.row];
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABRecordRef person = app && app->addressBook ? ABAddressBookGetPersonWithRecordID(app->addressBook, id) : nullptr;
    // A contact that is gone leaves a blank row, as the row count cannot change while the table is
    // asking for cells. Its id is remembered and reported when the screen disappears.
    if (!person) {
        invalidateIdSet.insert(id);
        return cell;
    }
    std::optional<std::string> name = ABRecordCopyCompositeName(person);
    // A contact without a composite name is shown by another of its values, so that its row can
    // still be told apart.
    cell->textLabel()->setText(name ? *name : theUtilities->getNonEmptyPropertyAndPersonRecord(id, person));
    if (std::optional<std::string> groups = theUtilities->concatenateGroupNames(theUtilities->groupsBelongToPerson(person)))
        cell->detailTextLabel()->setText(*groups);
    if (ABPersonHasImageData(person))
        if (std::optional<ABData> data = ABPersonCopyImageData(person))
            cell->imageView()->setImage(theUtilities->getThumnail(UIImage::imageWithData(*data)));
    return cell;
}

// Opens a viewer on a member or on the proposed contact. The proposal is built by the engine on
// the first tap and reused while the engine has the group as processed. Each tap checks the
// members again, because contacts may have been deleted since the screen was loaded.
void MergeDetailContactTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView,
                                                                            NSIndexPath indexPath) {
    if (indexPath.section == 2) {
        tableView.deselectRowAtIndexPathAnimated(indexPath, true);
        return;
    }
    // 1, 2. A group of one merges nothing; the members are checked again first.
    if (groupSize() <= 1) {
        tableView.deselectRowAtIndexPathAnimated(indexPath, true);
        return;
    }
    // A copy is passed because the delegate called during the check may shrink the shared list.
    validateContactIdArray(std::vector<ABRecordID>(*duplicateContactArrayMutable));
    // The check may have cost the group its place in the list or left it with one member, so both
    // are tested again before anything is opened.
    if (!groupStillListed()) return;
    if (groupSize() <= 1) {
        tableView.deselectRowAtIndexPathAnimated(indexPath, true);
        return;
    }
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // 3. The viewer.
    auto viewer = std::make_shared<myPersonViewController>();
    viewer->init();
    if (indexPath.section == 1) {
        if (indexPath.row < 0 || (size_t)indexPath.row >= groupSize()) return;
        const ABRecordID id = (*duplicateContactArrayMutable)[(size_t)indexPath.row];
        // A record must be shown with the handle it was read from: members come from the
        // application's shared handle, proposals from the engine's own.
        viewer->addressBook = app ? app->addressBook : nullptr;
        viewer->displayedPerson = viewer->addressBook ? ABAddressBookGetPersonWithRecordID(viewer->addressBook, id)
                                                      : nullptr;
    } else {
        if (!engine) return;
        ABRecordRef proposal;
        // A group already merged by the engine is not merged a second time; its earlier proposal
        // is fetched by index, which groupStillListed has just brought up to date.
        if (engine->alreadyProcessedDupAtIndex(engine->currentIndex)) {
            proposal = engine->getPersonAtIndex(engine->currentIndex);
        } else {
            std::vector<ABRecordID> ids(*duplicateContactArrayMutable);
            const bool added = engine->doActualCleanMergeWorkForContactInAddressBook(ids, engine->addressBook);
            if (!engine->proposedMergingContactArray.empty()) {
                // The merge may propose several contacts; the preview shows the first. When adding
                // failed, the proposal is still shown after the warning, but its members are not
                // marked as merged.
                proposal = engine->proposedMergingContactArray.front();
                if (added) {
                    // The members whose values the proposals hold; a kept linked card is not
                    // among them.
                    engine->addContactIDs(engine->lastMergedIDs());
                } else if (app) {
                    app->showWarningMessage1AndMsg2(
                        NSLocalizedString("The proposed contact could not be added to the address book."), "");
                }
            } else if (app && !app->deleteLinkedCard) {
                const std::string option = NSLocalizedString("Delete linked cards");
                // An earlier sheet is cut off before its reference is replaced, as the destructor
                // can detach just the sheet held last.
                if (linkedCardsSheet) linkedCardsSheet->delegate = nullptr;
                linkedCardsSheet = UIActionSheet::make(
                    NSLocalizedString(stringWithFormat("Please turn on '%@' Option to merge linked cards", option)),
                    this, NSLocalizedString("Cancel"),
                    NSLocalizedString("Turn On") + stringWithFormat(NSLocalizedString(" '%@' Option"), option));
                linkedCardsSheet->actionSheetStyle = UIActionSheetStyleDefault;
                linkedCardsSheet->showInView(app->MyTabBarController ? app->MyTabBarController->view().get()
                                                                     : view().get());
                // The marks of this attempt are taken back, so that the members are not passed
                // over when the group is tried again with the setting on.
                engine->deleteMergedSetForIdArray(*duplicateContactArrayMutable);
                tableView.deselectRowAtIndexPathAnimated(indexPath, true);
                return;
            }
        }
        viewer->displayedPerson = proposal;
        viewer->addressBook = engine->addressBook;
    }
    // 4. Shown, not edited.
    viewer->allowsEditing = false;
    viewer->displayedProperties = {kABPersonOrganizationProperty, kABPersonJobTitleProperty,
                                   kABPersonDepartmentProperty,   kABPersonEmailProperty,
                                   kABPersonBirthdayProperty,     kABPersonNoteProperty,
                                   kABPersonAddressProperty,      kABPersonDateProperty,
                                   kABPersonPhoneProperty,        kABPersonInstantMessageProperty,
                                   kABPersonURLProperty,          kABPersonRelatedNamesProperty,
                                   kABPersonSocialProfileProperty};
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(viewer, true);
}

// Only member rows can be swiped, and only while allowSwipeToDelete is set. The editing style and
// the commit test the same two conditions, so a change here belongs in all three places.
bool MergeDetailContactTableViewController::tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    return indexPath.section == 1 && allowSwipeToDelete;
}

UITableViewCellEditingStyle MergeDetailContactTableViewController::tableViewEditingStyleForRowAtIndexPath(
    UITableView&, NSIndexPath indexPath) {
    return indexPath.section == 1 && allowSwipeToDelete ? UITableViewCellEditingStyleDelete
                                                        : UITableViewCellEditingStyleNone;
}

std::string MergeDetailContactTableViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UITableView&, NSIndexPath) {
    return NSLocalizedString("Not merge");
}

// Takes one member out of the group without touching the address book. The index is refreshed
// first, since the engine calls below depend on it.
void MergeDetailContactTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    UITableView& tableView, UITableViewCellEditingStyle style, NSIndexPath indexPath) {
    if (style != UITableViewCellEditingStyleDelete || indexPath.section != 1 || !allowSwipeToDelete) return;
    if (indexPath.row < 0 || (size_t)indexPath.row >= groupSize()) return;
    if (!groupStillListed()) return;
    // 1. The group's proposals go, with the marks of its members.
    if (engine) {
        // This has to come before the erase: the list must still contain the leaving member, or
        // its mark would stay behind in the engine.
        engine->deleteMergedSetForIdArray(*duplicateContactArrayMutable);
        engine->resetMapAtIndex(currentSelectedDupGroupIndex);
    }
    // 2. The member leaves the group; the contact stays in the address book.
    const ABRecordID id = (*duplicateContactArrayMutable)[(size_t)indexPath.row];
    // The contact still exists, yet its id joins the missing ones, because the set stands for
    // whatever must leave the group. That is how viewWillDisappear comes to report it to the Merge
    // tab.
    invalidateIdSet.insert(id);
    duplicateContactArrayMutable->erase(duplicateContactArrayMutable->begin() + indexPath.row);
    // 3. A group of one is no group: the Merge tab drops it with its map entry when this
    // screen reports.
    std::shared_ptr<MergeDetailContactTableViewControllerDelegate> delegate = theDelegate.lock();
    // The size is asked for after the erase. From a group of 12, 40 and 57, swiping 40 leaves two
    // members and the map entry stays, without its old proposals; swiping another leaves one, and
    // the entry goes.
    if (engine && delegate && delegate->numberOfDupInGroup(currentSelectedDupGroupIndex) <= 1)
        engine->deleteMapItemAtIndex(currentSelectedDupGroupIndex);
    // The lost groups depend on who is still in the group, so they are worked out again before the
    // reload. With one member left the list is empty and the table drops from three sections to
    // two, which is why the whole table is reloaded and not just one row.
    findGroupsNotCarried();
    tableView.reloadData();
}

void MergeDetailContactTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet,
                                                                           long buttonIndex) {
    // Answers from any sheet but the current one are ignored. Button 0 is the one that turns the
    // option on; every other button leaves the setting as it was.
    if (&actionSheet != linkedCardsSheet.get() || buttonIndex != 0) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // No merge starts here: the preview row has to be tapped again, and the new setting then
    // applies.
    app->deleteLinkedCard = true;
    // The Settings tab writes the settings file as it does when it closes.
    if (const Ref<MergeOptionTableViewController>& settings = app->theMergeOptionTableViewController) {
        // Asking for the view loads the settings screen if it has not been opened yet, so its
        // controls exist before viewWillDisappear is called by hand.
        settings->view();
        settings->viewWillDisappear(false);
    }
}
