#pragma once
// The address book's sources with their groups: section 0 is "All Contacts", each further
// section one source (headed by its kind's name) listing its groups' names. No screen opens it.
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "uikit/UITableViewController.h"

class SourceAndGroupsTableViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;

    std::vector<ABRecordRef> allSourceArray;
    Ref<MyUtilities> theUtilities;

    void viewDidLoad() override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) override {}

private:
    // The groups of source `section - 1`, read afresh from the shared handle.
    std::vector<ABRecordRef> groupsOfSection(long section) const;
};
