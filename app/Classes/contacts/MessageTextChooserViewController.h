#pragma once
// What the template chooser and the signature chooser share: a list of stored texts of one
// entity of the message database, sorted by the text, with a search bar that filters the list
// and takes a new text, an Edit/Done control, the "Add" row and the text editor in edit mode,
// deletion, and the hand-over of the chosen text to the screen that opened the chooser.
// Main thread only; the records live in the shared context of the application delegate.
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "coredata/NSFetchedResultsController.h"
#include "coredata/NSManagedObject.h"
#include "coredata/NSManagedObjectContext.h"
#include "uikit/UIColor.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISearchDisplayController.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UITableViewController.h"

class MessageTextChooserViewController : public UITableViewController,
                                         public UISearchDisplayDelegate,
                                         public UISearchBarDelegate {
public:
    // `entityName` and `textKey`: "MyMessage" and "messageBody", or "Signature" and
    // "signatureString".
    MessageTextChooserViewController(std::string entityName, std::string textKey);
    ~MessageTextChooserViewController() override;

    Ref<NSManagedObjectContext> managedObjectContext;
    std::vector<Ref<NSManagedObject>> filteredListContent;
    Ref<UISearchBar> theSearchBar;
    Ref<UISearchDisplayController> searchController;
    // The last text the search bar reported as typed; emptied when a record is taken or the
    // search is cancelled.
    std::optional<std::string> searchBarText;
    Ref<UISegmentedControl> theSegmentedControl;
    Ref<UIColor> defaultTintColor;
    bool shouldReloadData = false;
    Ref<MyUtilities> theUtilities;

    // The hand-over: the store step, then the text to the opener, then the chooser pops.
    void doneAction(const std::string& text);
    // The "Done" segment: hands over the search bar's text.
    void doneButtonClicked();
    // The store step: a typed text, trimmed, becomes a new record; then the context is saved
    // when it has changes (a failure is logged and the hand-over goes on).
    void saveToDatabase();
    void segmentAction();
    // The records whose text begins with `searchText`, ignoring case and diacritics.
    void filterContentForSearchTextScope(const std::string& searchText, const std::string& scope);
    // Fetches again and keeps the folded texts of the filter; logs a failure as the kind says.
    void performFetch();
    // The chooser's edit mode (the Edit/Done control's), apart from the table's editing that a
    // swipe-to-delete switches on for one row.
    bool inEditMode() const { return editMode_; }
    void setEditMode(bool on, bool animated);

    // The text of a record, absent when it has none.
    std::optional<std::string> textOf(const NSManagedObject& record) const;

    // --- Table (the chooser's own and the search result's) ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle editingStyle,
                                                      NSIndexPath indexPath) override;

    // --- Search display and search bar ---
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController& controller,
                                                                 const std::string& searchString) override;
    bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController& controller,
                                                                long searchOption) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    void searchBarResultsListButtonClicked(UISearchBar& searchBar) override;

    // --- Life cycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    // The fetched-results controller, made on first use.
    Ref<NSFetchedResultsController> fetchedResults();
    // Gives the text to the opener.
    virtual void handOverText(const std::string& text) = 0;
    // Pushes the text editor for `record`, or for a new record when null.
    virtual void openEditor(const Ref<NSManagedObject>& record) = 0;
    // A failed fetch: the template chooser logs it, the signature chooser does not.
    virtual void fetchFailed() {}
    // A failed save when the chooser disappears.
    virtual void saveFailedOnDisappearing(const NSError& error) = 0;
    // The main table's row count when the fetch failed (no section).
    virtual long rowsWithoutSection() const { return 0; }

    std::string entityName_;
    std::string textKey_;

private:
    bool isResultsTable(const UITableView& table) const;
    // The record a row of the chooser's own table shows (null for "Add" or past the end).
    Ref<NSManagedObject> recordAtRow(long row) const;
    void setBarItemsEnabled(bool enabled);
    void turnEditModeOnAgainIfItWasOn();
    Ref<NSFetchedResultsController> fetchedResults_;
    // The folded text of each fetched record, in fetch order, for the filter.
    std::vector<std::string> foldedTexts_;
    bool editMode_ = false;
};
