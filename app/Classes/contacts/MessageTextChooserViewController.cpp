/*
 * Lets the user pick one stored text, or type a new one in the search bar, hands it over and
 * leaves the screen. The records of one entity are fetched sorted by their text; a folded copy of
 * each text is kept in the same order, and the prefix search runs on those copies. One object
 * serves both the main table and the search result table, so the table callbacks first ask which
 * table is calling. Every choice ends in doneAction, which saves, hands over and pops; the typed
 * text held in searchBarText is what gets stored as a new record, so paths that pick an existing
 * record blank it first.
 */
#include "Classes/contacts/MessageTextChooserViewController.h"

#include <algorithm>
#include <cstring>

#include "Classes/QuillbookAppDelegate.h"
#include "coredata/CoreData.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "foundation/NSLocale.h"
#include "foundation/NSLog.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {

const char* const kCellIdentifier = "Cell";

// Stored texts and the search key both pass through here, so that "É" and "e" compare equal.
// Folding only one of the two would make the byte comparison in the filter miss.
std::string folded(const std::string& text) {
    return NSString::stringByFoldingWithOptionsLocale(text, NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch,
                                                      nullptr);
}

} // namespace

MessageTextChooserViewController::MessageTextChooserViewController(std::string entityName, std::string textKey)
    : entityName_(std::move(entityName)), textKey_(std::move(textKey)) {
    theUtilities = std::make_shared<MyUtilities>();
}

// The bar and the search controller hold this object as their delegate, and the bar is also the
// table's header, so either could outlive it. Clearing the links keeps them from calling a
// destroyed object.
MessageTextChooserViewController::~MessageTextChooserViewController() {
    if (theSearchBar) theSearchBar->delegate = nullptr;
    if (searchController) searchController->delegate = nullptr;
}

// Gives no value when the attribute holds no string. Display and search then fall back to an empty
// text, while a tap on such a record hands nothing over.
std::optional<std::string> MessageTextChooserViewController::textOf(const NSManagedObject& record) const {
    return record.valueForKey(textKey_).stringValue();
}

// Built on first use and then kept. The context is bound at that moment, so assigning
// managedObjectContext later does not change where the fetch reads from.
Ref<NSFetchedResultsController> MessageTextChooserViewController::fetchedResults() {
    if (fetchedResults_) return fetchedResults_;
    NSFetchRequest request = NSFetchRequest::fetchRequestWithEntityName(entityName_);
    request.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKeyAscending(textKey_, true)};
    if (!managedObjectContext) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (app) managedObjectContext = app->managedObjectContext();
    }
    fetchedResults_ = std::make_shared<NSFetchedResultsController>(request, managedObjectContext);
    return fetchedResults_;
}

// Refreshes the records and their folded copies together: foldedTexts_[i] belongs to fetched
// object i. Call it after any change to the set of records, or the search would pair texts with
// the wrong ones.
void MessageTextChooserViewController::performFetch() {
    NSError error;
    auto results = fetchedResults();
    if (!results->performFetch(&error)) fetchFailed();
    foldedTexts_.clear();
    foldedTexts_.reserve(results->fetchedObjects().size());
    // A record without a text still adds an empty entry; skipping it would shift all later indexes
    // by one.
    for (auto& record : results->fetchedObjects()) foldedTexts_.push_back(folded(textOf(*record).value_or("")));
}

// ---------------------------------------------------------------------------------------------
// Building the chooser

void MessageTextChooserViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The context has to be set before the first fetch, because the results controller created
    // there captures it.
    if (app) managedObjectContext = app->managedObjectContext();
    performFetch();
    clearsSelectionOnViewWillAppear = false;

    Ref<UITableView> table = tableView();
    theSearchBar = std::make_shared<UISearchBar>(CGRectMake(0, 0, table->frame().size.width, 44));
    theSearchBar->sizeToFit();
    theSearchBar->placeholder = NSLocalizedString("Search");
    theSearchBar->autocorrectionType = UITextAutocorrectionTypeNo;
    theSearchBar->setShowsCancelButton(true);
    theSearchBar->showsSearchResultsButton = true;
    theSearchBar->delegate = this;
    table->setTableHeaderView(theSearchBar);
    filteredListContent.clear();
    table->reloadData();
    table->scrollEnabled = true;

    searchController = std::make_shared<UISearchDisplayController>(theSearchBar, this);
    searchController->delegate = this;
    searchController->setSearchResultsDataSource(this);
    searchController->setSearchResultsDelegate(this);

    theSegmentedControl = std::make_shared<UISegmentedControl>(
        std::vector<UISegmentedControl::Item>{NSLocalizedString("Edit"), NSLocalizedString("Done")});
    theSegmentedControl->segmentedControlStyle = UISegmentedControlStyleBar;
    // A momentary control keeps no segment selected, so a second tap on the same segment is
    // reported again. Edit relies on this, as the same segment turns the mode on and off.
    theSegmentedControl->momentary = true;
    theSegmentedControl->setFrame(CGRectMake(0, 0, 120, 30));
    MessageTextChooserViewController* self = this;
    theSegmentedControl->addTargetActionForControlEvents(
        this, [self](UIControl*) { self->segmentAction(); }, UIControlEventValueChanged);
    defaultTintColor = theSegmentedControl->tintColor;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(theSegmentedControl));
}

void MessageTextChooserViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    if (shouldReloadData) tableView()->reloadData();
}

// Deleting a row only marks the record in the context. Unless a hand-over has already saved,
// leaving the screen is what writes such deletions to the store.
void MessageTextChooserViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    if (!managedObjectContext || !managedObjectContext->hasChanges()) return;
    NSError error;
    if (!managedObjectContext->save(&error)) saveFailedOnDisappearing(error);
}

// ---------------------------------------------------------------------------------------------
// The Edit/Done control and the hand-over

void MessageTextChooserViewController::segmentAction() {
    // Segment 1 is Done. Segment 0 switches edit mode and changes its own title between Edit and
    // Done.
    if (theSegmentedControl->selectedSegmentIndex() == 1) {
        doneButtonClicked();
        return;
    }
    Ref<UITableView> table = tableView();
    if (!inEditMode()) {
        table->allowsSelectionDuringEditing = true;
        setEditMode(true, true);
        theSegmentedControl->setTitleForSegmentAtIndex(NSLocalizedString("Done"), 0);
        // Besides blocking the hand-over during editing, this disabled state records that edit
        // mode was chosen. A search suspends the mode without touching the segment, and
        // turnEditModeOnAgainIfItWasOn reads it back.
        theSegmentedControl->setEnabledForSegmentAtIndex(false, 1);
        navigationItem()->setHidesBackButtonAnimated(true, true);
    } else {
        setEditMode(false, true);
        theSegmentedControl->setTitleForSegmentAtIndex(NSLocalizedString("Edit"), 0);
        theSegmentedControl->setEnabledForSegmentAtIndex(true, 1);
        navigationItem()->setHidesBackButtonAnimated(false, true);
    }
    // Edit mode adds the "Add" row at the top and moves each record down by one, so the main
    // table's rows must be asked for again.
    table->reloadData();
}

// The flag is set before the table switches, so that row callbacks made during the switch already
// count with the new mode.
void MessageTextChooserViewController::setEditMode(bool on, bool animated) {
    editMode_ = on;
    setEditingAnimated(on, animated);
}

void MessageTextChooserViewController::doneButtonClicked() { doneAction(theSearchBar ? theSearchBar->text() : ""); }

// Stores the typed text as a new record when something is left after trimming, then saves whatever
// is pending in the context, earlier deletions included. No check for an equal record is made, so
// callers handing over an existing text must blank searchBarText first. A failed save is only
// logged, and the hand-over goes on.
void MessageTextChooserViewController::saveToDatabase() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app) managedObjectContext = app->managedObjectContext();
    if (!managedObjectContext) return;
    if (theSearchBar && searchBarText) {
        // Only the ends are trimmed: "  See you \n" is stored as "See you". The text handed over
        // is passed separately and keeps its spaces.
        std::string trimmed = NSString::stringByTrimmingCharactersInSet(
            *searchBarText, *NSCharacterSet::whitespaceAndNewlineCharacterSet());
        trimmed = NSString::stringByTrimmingCharactersInSet(trimmed, *NSCharacterSet::illegalCharacterSet());
        searchBarText = trimmed;
        if (!trimmed.empty()) {
            auto record = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(entityName_,
                                                                                                  *managedObjectContext);
            if (record) record->setValueForKey(textKey_, trimmed);
        }
    }
    if (!managedObjectContext->hasChanges()) return;
    NSError error;
    if (!managedObjectContext->save(&error))
        NSLogf("Unresolved error %@, %@", NSErrorDescription(error), NSErrorUserInfoDescription(error));
}

void MessageTextChooserViewController::doneAction(const std::string& text) {
    // Popping may drop the navigation controller's reference to this screen; this one keeps the
    // object alive until the function returns.
    Ref<UIViewController> keep = shared_from_this();
    saveToDatabase();
    handOverText(text);
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ---------------------------------------------------------------------------------------------
// Rows

bool MessageTextChooserViewController::isResultsTable(const UITableView& table) const {
    return searchController && &table == searchController->searchResultsTableView().get();
}

// Turns a main table row into a record. In edit mode row 0 is "Add", so row 3 is record 2; callers
// must sort out row 0 themselves, since it would give index -1. Not for the result table, whose
// rows index filteredListContent directly.
Ref<NSManagedObject> MessageTextChooserViewController::recordAtRow(long row) const {
    if (!fetchedResults_) return nullptr;
    long index = editMode_ ? row - 1 : row;
    return fetchedResults_->objectAtIndexPath(NSIndexPath::indexPathForRowInSection(index, 0));
}

long MessageTextChooserViewController::numberOfSectionsInTableView(UITableView& table) {
    if (isResultsTable(table)) return 1;
    long sections = (long)fetchedResults()->sections().size();
    return sections ? sections : (rowsWithoutSection() ? 1 : 0);
}

// An empty search result still has one row, "Tap to continue", which accepts the typed text. In
// the main table, 5 records give 5 rows, or 6 in edit mode.
long MessageTextChooserViewController::tableViewNumberOfRowsInSection(UITableView& table, long) {
    if (isResultsTable(table)) return filteredListContent.empty() ? 1 : (long)filteredListContent.size();
    auto sections = fetchedResults()->sections();
    if (sections.empty()) return rowsWithoutSection();
    return (long)sections.front().numberOfObjects + (editMode_ ? 1 : 0);
}

Ref<UITableViewCell> MessageTextChooserViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                     NSIndexPath path) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(kCellIdentifier));
    std::string text;
    if (isResultsTable(table)) {
        if (filteredListContent.empty()) text = NSLocalizedString("Tap to continue");
        else if ((size_t)path.row < filteredListContent.size()) text = textOf(*filteredListContent[path.row]).value_or("");
    } else if (editMode_ && path.row == 0) {
        text = NSLocalizedString("Add");
    } else if (auto record = recordAtRow(path.row)) {
        text = textOf(*record).value_or("");
    }
    // Set even when the text is empty, because a reused cell would otherwise show the text of its
    // former row.
    cell->textLabel()->setText(text);
    return cell;
}

UITableViewCellEditingStyle MessageTextChooserViewController::tableViewEditingStyleForRowAtIndexPath(UITableView&,
                                                                                                    NSIndexPath path) {
    return path.row == 0 ? UITableViewCellEditingStyleInsert : UITableViewCellEditingStyleDelete;
}

void MessageTextChooserViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    UITableView& table, UITableViewCellEditingStyle style, NSIndexPath path) {
    if (style == UITableViewCellEditingStyleDelete) {
        const bool results = isResultsTable(table);
        Ref<NSManagedObject> record;
        if (results) {
            if ((size_t)path.row < filteredListContent.size()) record = filteredListContent[path.row];
        } else {
            record = recordAtRow(path.row);
        }
        // The record was looked up before this point because the new fetch renumbers the rows.
        if (record && managedObjectContext) {
            managedObjectContext->deleteObject(record);
            performFetch();
            // The search result must not keep the deleted record.
            if (theSearchBar && searchController && searchController->isActive()) {
                // Must follow performFetch, as the filter reads the records and folded texts
                // rebuilt there.
                filterContentForSearchTextScope(theSearchBar->text(), "");
                searchController->searchResultsTableView()->reloadData();
            }
        }
    }
    tableView()->reloadData();
}

// In the result table a tap hands over the record, or the typed text when nothing matched. In the
// main table it opens the editor during edit mode, with a null record for "Add", and otherwise
// hands the record over.
void MessageTextChooserViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, false);
    if (isResultsTable(table)) {
        Ref<NSManagedObject> result =
            (size_t)path.row < filteredListContent.size() ? filteredListContent[path.row] : nullptr;
        // Both the record and the typed text are taken before the search is closed, since the
        // cancel handler called next blanks searchBarText.
        std::optional<std::string> typed = searchBarText;
        if (theSearchBar) searchBarCancelButtonClicked(*theSearchBar);
        searchController->setActiveAnimated(false, true);
        if (result) {
            if (auto text = textOf(*result)) {
                searchBarText = "";
                doneAction(*text);
            }
            return;
        }
        // Putting the text back makes saveToDatabase store it. With "Hello" typed and no match,
        // the tap adds a "Hello" record and hands "Hello" over.
        searchBarText = typed;
        doneAction(typed.value_or(""));
        return;
    }
    if (editMode_) {
        openEditor(path.row == 0 ? nullptr : recordAtRow(path.row));
        return;
    }
    Ref<NSManagedObject> record = recordAtRow(path.row);
    if (!record) return;
    if (auto text = textOf(*record)) {
        searchBarText = "";
        doneAction(*text);
    }
}

// ---------------------------------------------------------------------------------------------
// Search

void MessageTextChooserViewController::filterContentForSearchTextScope(const std::string& searchText,
                                                                       const std::string&) {
    filteredListContent.clear();
    if (!fetchedResults_) return;
    const std::string key = folded(searchText);
    const auto& records = fetchedResults_->fetchedObjects();
    // The shorter length bounds the loop, so neither list is read past its end if their counts
    // differ.
    const size_t n = std::min(records.size(), foldedTexts_.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& text = foldedTexts_[i];
        if (text.size() >= key.size() && std::memcmp(text.data(), key.data(), key.size()) == 0)
            filteredListContent.push_back(records[i]);
    }
}

bool MessageTextChooserViewController::searchDisplayControllerShouldReloadTableForSearchString(
    UISearchDisplayController&, const std::string& searchString) {
    filterContentForSearchTextScope(searchString, "");
    return true;
}

bool MessageTextChooserViewController::searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&,
                                                                                             long) {
    return true;
}

// Remembers the text apart from the bar, because saveToDatabase stores this copy and other paths
// blank or restore it on its own.
void MessageTextChooserViewController::searchBarTextDidChange(UISearchBar&, const std::string& searchText) {
    searchBarText = searchText;
}

void MessageTextChooserViewController::setBarItemsEnabled(bool enabled) {
    if (auto left = navigationItem()->leftBarButtonItem()) left->setEnabled(enabled);
    if (auto right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

void MessageTextChooserViewController::turnEditModeOnAgainIfItWasOn() {
    if (theSegmentedControl && !theSegmentedControl->isEnabledForSegmentAtIndex(1)) setEditMode(true, false);
}

// Edit mode is suspended while typing, and the bar items are disabled so that the Edit/Done
// control cannot change the mode meanwhile.
void MessageTextChooserViewController::searchBarTextDidBeginEditing(UISearchBar& searchBar) {
    if (editMode_) setEditMode(false, true);
    setBarItemsEnabled(false);
    searchBar.setShowsCancelButtonAnimated(true, true);
}

void MessageTextChooserViewController::searchBarTextDidEndEditing(UISearchBar& searchBar) {
    searchBar.setShowsCancelButtonAnimated(false, true);
    setBarItemsEnabled(true);
}

// Only the keyboard goes away. The typed text stays, so Done can still store it and hand it over.
void MessageTextChooserViewController::searchBarSearchButtonClicked(UISearchBar& searchBar) {
    searchBar.resignFirstResponder();
    setBarItemsEnabled(true);
}

void MessageTextChooserViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) {
    tableView()->reloadData();
    searchBar.resignFirstResponder();
    searchBar.setText("");
    // A cancelled text is not stored by a later hand-over.
    searchBarText = "";
    setBarItemsEnabled(true);
    turnEditModeOnAgainIfItWasOn();
}

void MessageTextChooserViewController::searchBarResultsListButtonClicked(UISearchBar&) {
    // Comes before the reload so that the row count and the record offset already include the
    // "Add" row.
    turnEditModeOnAgainIfItWasOn();
    tableView()->reloadData();
}
