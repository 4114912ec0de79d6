#pragma once
// The group detail screen of the Merge tab ("Duplicate Details"): the row "Preview Proposed
// Contact", which shows the contact the group would become, then one row per member with its
// groups and thumbnail. A member can be swiped out of the group ("Not merge"); members gone
// from the address book and members taken out are reported back to the Merge tab.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/duplicates/MergeReport.h"
#include "addressbook/AddressBook.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UITableViewController.h"

class MergeEngine;
class MergeDetailContactTableViewController;

class MergeDetailContactTableViewControllerDelegate {
public:
    virtual ~MergeDetailContactTableViewControllerDelegate() = default;
    // The screen never sends it.
    virtual void mergedDetailControllerDidFinishForIndexAndSubIndex(MergeDetailContactTableViewController& controller,
                                                                    long index, long subIndex) {
        (void)controller; (void)index; (void)subIndex;
    }
    virtual void mergedDetailControllerDidDeleteIDsForIndex(MergeDetailContactTableViewController& controller,
                                                            const std::unordered_set<ABRecordID>& ids, long index) {
        (void)controller; (void)ids; (void)index;
    }
    virtual long numberOfDupInGroup(long index) { (void)index; return 0; }
    // Where the group with the stable id stands in the list now; NO when it left the list.
    // Without this answer the screen keeps the index it was given.
    virtual bool indexOfDupGroupWithID(uint64_t groupID, long& index) { (void)groupID; (void)index; return true; }
};

class MergeDetailContactTableViewController : public UITableViewController, public UIActionSheetDelegate {
public:
    ~MergeDetailContactTableViewController() override;

    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // Adds the ids without a contact in a fresh handle to invalidateIdSet and reports the set.
    void validateContactIdArray(const std::vector<ABRecordID>& ids);
    // Removes from the list the ids without a contact in the handle.
    static void validateContactIdArrayInAddressBook(std::vector<ABRecordID>& ids, const ABAddressBookRef& addressBook);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                       NSIndexPath indexPath) override;
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView,
                                                                          NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;

    // The members' groups the merge cannot carry over (section 2 when there are any), found
    // again when the group changes.
    std::vector<GroupNotCarried> groupsNotCarried;
    void findGroupsNotCarried();

    // The group: the very list of the Merge tab's entry.
    Ref<std::vector<ABRecordID>> duplicateContactArrayMutable;
    Ref<MyUtilities> theUtilities;
    bool allowSwipeToDelete = false;
    std::weak_ptr<MergeDetailContactTableViewControllerDelegate> theDelegate;
    std::unordered_set<ABRecordID> invalidateIdSet;
    Ref<MergeEngine> engine;
    long currentSelectedDupGroupIndex = -1;
    // The group's stable id in the Merge tab's list.
    uint64_t groupID = 0;
    Ref<UIActionSheet> linkedCardsSheet;

private:
    // Brings currentSelectedDupGroupIndex up to date; NO (and the screen goes back) when the
    // group left the list.
    bool groupStillListed();
    size_t groupSize() const { return duplicateContactArrayMutable ? duplicateContactArrayMutable->size() : 0; }
};
