#pragma once
// The address book's groups, with their member counts, under letter sections with a search
// bar. One class serves two screens:
//   - the Groups tab: "Add" opens the group editor for a new group; Edit lets the user delete
//     groups or open one in the editor to rename it; a tap opens the group's members screen;
//   - the group picker of one contact (forSelectGroupOnly): each group marked when the contact
//     is a member; taps toggle the marks and Done writes the changed memberships.
// Everything runs on the main thread over the shared address-book handle; the list is rebuilt
// every time the screen appears.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UISearchBar.h"
#include "uikit/UITableViewController.h"

class GroupTableViewController : public UITableViewController, public UISearchBarDelegate {
public:
    // The screen's own helper and the tab image.
    void init() override;

    Ref<DisplayList> displayList;          // every group: name " (n)", the contact's mark
    Ref<DisplayList> filteredListContent;  // the search result
    std::vector<Ref<DisplayListEntry>> updatedArray; // picker: rows toggled, each once
    Ref<MyUtilities> theUtilities;
    Ref<UIBarButtonItem> addButton;        // the tab's "Add"
    Ref<UISearchBar> theSearchBar;
    // The group picker for one contact (the rows' "Assign"): set by its opener.
    bool forSelectGroupOnly = false;
    int currentPersonId = 0;
    bool searchMode = false;      // a search text is being typed
    bool useFilteredList = false; // the Search key keeps the result shown
    bool firstTimeStarted = false;
    // The address book changed since the list was built; cleared when the screen appears.
    std::atomic<bool> gotChangeCallBack{false};

    // The list shown now.
    const Ref<DisplayList>& shownList() const {
        return searchMode || useFilteredList ? filteredListContent : displayList;
    }

    // Rebuilds the list from the shared handle; the search result becomes all of it.
    void setUpDisplayList();
    void addItem();
    void doneAndSave();
    void cancel();
    void save();

    // --- Table ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView& tableView) override;
    long tableViewSectionForSectionIndexTitleAtIndex(UITableView& tableView, const std::string& title,
                                                     long index) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle editingStyle,
                                                      NSIndexPath indexPath) override;
    void setEditingAnimated(bool editing, bool animated) override;

    // --- Search bar ---
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;

    // --- Life cycle ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

private:
    bool appearedOnce_ = false;
    Ref<DisplayList> buildList();
    Ref<DisplayListEntry> entryAt(NSIndexPath indexPath) const;
    void setNavigationButtonsEnabled(bool enabled);
    void reloadAfterAccessGranted();
    void openMembersScreen(const Ref<DisplayListEntry>& entry);
    void openEditor(const Ref<DisplayListEntry>& entry);
    void pickerTap(UITableView& tableView, NSIndexPath indexPath, const Ref<DisplayListEntry>& entry);
};
