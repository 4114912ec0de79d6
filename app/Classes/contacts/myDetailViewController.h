#pragma once
// The members of one group, in letter sections with an index and a search bar. Each row's
// check button keeps the contact in the shared selection. A segmented control offers three
// tools: a removal mode (rows leave the group, not the address book), the add sheet (a new
// contact, existing contacts, unfiled contacts) and the selection sheet (Delete, with the
// choice between deleting the cards and removing them from the group, or Merge). Delete and
// Merge run the All Contacts tab's job routines on this screen's own worker; they act on the
// whole shared selection, members of this group or not.
#include <atomic>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "addressbookui/ABNewPersonViewController.h"
#include "addressbookui/ABPeoplePickerNavigationController.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIColor.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UITableViewController.h"

struct ContactJobResult;

class myDetailViewController : public UITableViewController,
                               public ABNewPersonViewControllerDelegate,
                               public UISearchBarDelegate,
                               public UIActionSheetDelegate,
                               public ABPeoplePickerNavigationControllerDelegate {
public:
    // The title "Detail View", no members, the screen's own helper.
    void init() override;

    std::vector<ABRecordRef> peopleInGroup; // the group's members as last read
    ABRecordRef currentGroup() const;
    void setCurrentGroup(const ABRecordRef& group);
    std::atomic<int> currentGroupId{0};
    Ref<UISegmentedControl> theSegmentedControl;
    Ref<UISearchBar> theSearchBar;
    Ref<DisplayList> displayListInGroup;
    bool searchMode = false;
    Ref<MyUtilities> theUtilities;
    Ref<DisplayList> filteredListContent;
    Ref<DisplayList> savedContent;
    bool useFilteredList = false;
    Ref<UIActionSheet> styleAlertForMerge; // "Selected Contacts"
    Ref<UIActionSheet> styleAlertForAdd;   // "Choose to add contact:"
    Ref<UIActionSheet> confirmationSheet;  // "Delete" or "Remove from Group"
    std::atomic<int> typeOfWork{0};        // 2 delete, 12 merge the selected contacts; kept

    const Ref<DisplayList>& shownList() const {
        return searchMode || useFilteredList ? filteredListContent : displayListInGroup;
    }

    // Rebuilds the members list from the shared handle (the flag is always YES).
    void setUpDisplayList(bool flag = true);
    void segmentAction();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // The confirmation sheet's title for the current selection and the device's first language.
    std::string getStringsForDifferentLanguages();
    // The worker of a Delete (2) or Merge (12) over the ids selected when the job started.
    void performAction(std::vector<ABRecordID> ids);
    // The end of a job, on the main thread.
    void action(const ContactJobResult& result);

    // --- Table ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView& tableView) override;
    long tableViewSectionForSectionIndexTitleAtIndex(UITableView& tableView, const std::string& title,
                                                     long index) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle editingStyle,
                                                      NSIndexPath indexPath) override;
    void setEditingAnimated(bool editing, bool animated) override;

    // --- Search bar ---
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;

    // --- New person and people picker ---
    void newPersonViewControllerDidCompleteWithNewPerson(ABNewPersonViewController& newPersonView,
                                                         const ABRecordRef& person) override;
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& peoplePicker) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;

    // --- Life cycle ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

private:
    bool inRemovalMode_ = false;
    Ref<UIColor> defaultTintColor;
    ABRecordRef currentGroup_;

    void readMembers();
    void reloadSharedLists();
    Ref<DisplayListEntry> entryAt(NSIndexPath indexPath) const;
    void setRightButtonEnabled(bool enabled);
    void toggleRemovalMode();
    void openPicker(bool unfiled);
    void pushNewPersonScreen();
    void startJob(int code);
    void removeSelectionFromGroup();
    void selectionSheetButton(long buttonIndex);
    void addSheetButton(long buttonIndex);
};
