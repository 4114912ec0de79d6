/*
 * Lists the address book's groups by letter and works in two modes that forSelectGroupOnly must
 * fix before the view loads: a browser that opens, adds, renames and deletes groups, and a picker
 * that sets the groups of one contact. displayList holds the whole list and filteredListContent
 * the search result; the row callbacks and taps go through shownList(), so they agree on what a
 * path means. Entries carry record ids, and the record is looked up anew before it is used. Picker
 * taps gather in updatedArray and reach the address book only in doneAndSave.
 */
#include "Classes/contacts/GroupTableViewController.h"

#include <algorithm>
#include "Classes/ContactWrapper.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/contacts/editingViewController.h"
#include "Classes/contacts/myDetailViewController.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"

namespace {

const char* const kCellIdentifier = "Cell Groups";

// The result is never null: a missing list or a filter without a result gives a new empty list,
// which the table callbacks can count.
Ref<DisplayList> allSectionsOf(MyUtilities& utilities, const Ref<DisplayList>& list) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    Ref<DisplayList> copy = list ? utilities.getFilteredArrayWithSearchingStringInAddressBook(
                                       *list, "", app ? app->addressBook : nullptr)
                                 : nullptr;
    return copy ? copy : std::make_shared<DisplayList>();
}

// Null covers no app, no address book and a group that is gone. Callers treat these alike, so an
// id kept in a row may be outdated without harm.
ABRecordRef sharedGroup(ABRecordID id) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->addressBook ? ABAddressBookGetGroupWithRecordID(app->addressBook, id) : nullptr;
}

// The app keeps its own array of groups besides this screen's list. It has to be read again after
// a deletion or a revert, or it would still hold the earlier records.
void reloadGroupList(QuillbookAppDelegate& app) {
    app.allGroupList = app.addressBook ? ABAddressBookCopyArrayOfAllGroups(app.addressBook) : std::vector<ABRecordRef>{};
}

} // namespace

void GroupTableViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    // Both lists start empty and not null, so the table can ask for its counts before the first
    // build.
    displayList = std::make_shared<DisplayList>();
    filteredListContent = std::make_shared<DisplayList>();
    tabBarItem()->image = UIImage::imageNamed("groups.png");
}

// ---------------------------------------------------------------------------------------------
// The list

Ref<DisplayList> GroupTableViewController::buildList() {
    // The two arguments let the builder mark the contact's present groups for the picker. A null
    // result becomes an empty list, so displayList can be used without a test after each build.
    Ref<DisplayList> list = theUtilities->setUpDisplayListForGroupWithPersonIdAndGroupMark(currentPersonId,
                                                                                          forSelectGroupOnly);
    return list ? list : std::make_shared<DisplayList>();
}

void GroupTableViewController::setUpDisplayList() {
    // The filtered list is made from the new list at once. Otherwise a deleted group could stay on
    // screen while useFilteredList is set.
    displayList = buildList();
    filteredListContent = allSectionsOf(*theUtilities, displayList);
}

Ref<DisplayListEntry> GroupTableViewController::entryAt(NSIndexPath path) const {
    // Takes the path from the list on screen and answers null for anything outside it, including
    // the single section that an empty list still reports.
    const Ref<DisplayList>& list = shownList();
    if (!list || path.section < 0 || path.section >= (long)list->size()) return nullptr;
    const auto& rows = (*list)[path.section]->people;
    return path.row >= 0 && path.row < (long)rows.size() ? rows[path.row] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Screen

void GroupTableViewController::loadView() {
    UITableViewController::loadView();
    tableView()->setRowHeight(50);
    displayList = buildList();
    // In the picker addButton stays null, which is why later code tests it before use.
    if (!forSelectGroupOnly) {
        GroupTableViewController* self = this;
        addButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Add"), UIBarButtonItemStylePlain,
                                                   [self](UIBarButtonItem*) { self->addItem(); }, this);
        navigationItem()->setRightBarButtonItem(addButton);
    }
    // Tells tableViewCellForRowAtIndexPath to select the first row once, when it is first built.
    firstTimeStarted = true;
}

void GroupTableViewController::viewDidLoad() {
    Ref<UITableView> table = tableView();
    theSearchBar = std::make_shared<UISearchBar>(CGRectMake(0, 0, table->bounds().size.width, 44));
    // The bar chooses its own height for the table's width; the 44 points above are only the
    // proposal.
    theSearchBar->setFrame(CGRect{CGPointZero, theSearchBar->sizeThatFits(theSearchBar->frame().size)});
    theSearchBar->placeholder = NSLocalizedString("Search");
    theSearchBar->autocorrectionType = UITextAutocorrectionTypeNo;
    theSearchBar->delegate = this;
    table->setTableHeaderView(theSearchBar);
    GroupTableViewController* self = this;
    if (forSelectGroupOnly) {
        // Done takes the right side, which loadView left free in this mode; the browser has Add
        // there and the edit button on the left.
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->doneAndSave(); }, this));
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    } else {
        navigationItem()->setLeftBarButtonItem(editButtonItem());
    }
}

void GroupTableViewController::viewWillAppear(bool animated) {
    gotChangeCallBack = false;
    if (theSearchBar) {
        // The screen comes back without a search. The cancel path clears both search flags and
        // redraws, so the rows come from displayList again.
        if (!theSearchBar->text().empty()) theSearchBar->setText("");
        searchBarCancelButtonClicked(*theSearchBar);
    }
    // Rebuilt at each appearance, because the editor or the members screen pushed from here may
    // have changed the groups.
    displayList = buildList();
    // The platform clears every row's selection as the screen appears; the first row, drawn
    // selected when the list was first drawn (before or during this first appearance), stays so.
    Ref<UITableView> table = tableView();
    // The selection must be read before the base class call below, which clears it. Only the first
    // appearance counts, so a row selected later is not brought back.
    const std::vector<NSIndexPath> selected = table->indexPathsForSelectedRows();
    const bool firstRowDrawnSelected =
        !appearedOnce_ && std::find(selected.begin(), selected.end(), NSIndexPath{0, 0}) != selected.end();
    // The base call may already build the first row and so use up firstTimeStarted. The old value
    // is kept and put back, and the reload can then select the row again.
    const bool firstShow = firstTimeStarted;
    UITableViewController::viewWillAppear(animated);
    if (firstShow) firstTimeStarted = true;
    table->reloadData();
    // An empty section 0 has no first row to select.
    if (firstRowDrawnSelected && table->numberOfRowsInSection(0) > 0)
        table->selectRowAtIndexPathAnimatedScrollPosition(NSIndexPath{0, 0}, false, UITableViewScrollPositionNone);
    appearedOnce_ = true;
}

bool GroupTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return Device::current().idiom() == DeviceIdiom::Tablet || orientation == UIInterfaceOrientationPortrait;
}

void GroupTableViewController::setNavigationButtonsEnabled(bool enabled) {
    // Either button may be absent, so each is tested on its own.
    if (auto b = navigationItem()->leftBarButtonItem()) b->enabled = enabled;
    if (auto b = navigationItem()->rightBarButtonItem()) b->enabled = enabled;
}

// ---------------------------------------------------------------------------------------------
// Table

long GroupTableViewController::numberOfSectionsInTableView(UITableView&) {
    const Ref<DisplayList>& list = shownList();
    // An empty list still counts as one section; the row callback then answers 0 for it and the
    // header callback an empty title.
    return list && !list->empty() ? (long)list->size() : 1;
}

long GroupTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    const Ref<DisplayList>& list = shownList();
    if (!list || section < 0 || section >= (long)list->size()) return 0;
    return (long)(*list)[section]->people.size();
}

std::optional<std::string> GroupTableViewController::tableViewTitleForHeaderInSection(UITableView& table,
                                                                                     long section) {
    // Keeps the header of an empty table blank and does not ask the list for a letter.
    if (numberOfSectionsInTableView(table) == 1 && tableViewNumberOfRowsInSection(table, 0) == 0) return "";
    const Ref<DisplayList>& list = shownList();
    if (!list || section < 0 || section >= (long)list->size()) return "";
    return (*list)[section]->letter;
}

std::vector<std::string> GroupTableViewController::sectionIndexTitlesForTableView(UITableView&) {
    // Letters come from the search result only while typing goes on and something matches. At
    // other times they are those of the whole list, even if a finished search still shows fewer
    // sections.
    const Ref<DisplayList>& list =
        searchMode && filteredListContent && !filteredListContent->empty() ? filteredListContent : displayList;
    std::vector<std::string> letters;
    if (list)
        for (const auto& section : *list) letters.push_back(section->letter);
    return letters;
}

long GroupTableViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView& table, const std::string&,
                                                                           long index) {
    // The index can list letters of the whole list while fewer sections are shown: a letter past
    // the last shown section goes to that section.
    const long last = numberOfSectionsInTableView(table) - 1;
    // With two sections shown, last is 1: a touch on index 4 goes to section 1, and index 0 stays
    // 0. The inner max keeps the upper bound from falling below the lower one, which clamp
    // requires.
    return std::clamp(index, 0L, std::max(last, 0L));
}

Ref<UITableViewCell> GroupTableViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    Ref<UITableViewCell> reused = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    auto cell = std::dynamic_pointer_cast<CustomCell>(reused);
    // A cell that is missing or of another type is replaced by a new one, so the row view used
    // below exists.
    if (!cell) cell = std::make_shared<CustomCell>(UITableViewCellStyleDefault, std::string(kCellIdentifier));
    cell->accessoryType = UITableViewCellAccessoryNone;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    MyUtilities& utilities = app ? *app->theUtilities : *theUtilities;
    const Ref<DisplayList>& list = shownList();
    Ref<ContactWrapper> wrapper =
        utilities.getContactWrapperFromListWithIndexPath(list ? *list : DisplayList{}, path);
    wrapper->toDisplayGroups = true;
    // The kind first: the wrapper puts the kind's buttons in place.
    cell->theViewForCell->typeOfCell = forSelectGroupOnly ? 5 : 4;
    // Set on every pass, because a reused cell keeps its earlier value.
    cell->canSendEmail = !forSelectGroupOnly;
    cell->setContactWrapper(wrapper);
    // Happens once per start: the flag is cleared here, so scrolling back to the first row does
    // not select it again.
    if (firstTimeStarted && path.section == 0 && path.row == 0) {
        // Through the table, which sets each row's selection as it shows the row.
        table.selectRowAtIndexPathAnimatedScrollPosition(path, false, UITableViewScrollPositionNone);
        firstTimeStarted = false;
    }
    return cell;
}

void GroupTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    // A tap does nothing while searchMode is set. The end of typing clears it, and useFilteredList
    // then keeps the path pointing into the result on screen.
    if (searchMode) return;
    Ref<DisplayListEntry> entry = entryAt(path);
    // In editing mode a tap opens the name editor; otherwise it marks the group or shows its
    // members, depending on the mode.
    if (isEditing()) {
        table.deselectRowAtIndexPathAnimated(path, true);
        if (entry) openEditor(entry);
        return;
    }
    table.deselectRowAtIndexPathAnimated(path, true);
    if (!entry) return;
    if (forSelectGroupOnly) pickerTap(table, path, entry);
    else openMembersScreen(entry);
}

void GroupTableViewController::openEditor(const Ref<DisplayListEntry>& entry) {
    ABRecordRef group = sharedGroup(entry->personRecordID);
    if (!group) {
        // Deleted elsewhere since the list was built: the list shows the book as it is now.
        setUpDisplayList();
        tableView()->reloadData();
        return;
    }
    auto editor = std::make_shared<editingViewController>();
    editor->init();
    editor->newGroup = false;
    // The name is read from the record and not from the row, so a change made since the list was
    // built is seen. A group without a name gives an empty text.
    editor->currentGroupName = ABRecordCopyStringValue(group, kABGroupNameProperty).value_or("");
    editor->theCurrentgroupID = entry->personRecordID;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(editor, true);
}

void GroupTableViewController::openMembersScreen(const Ref<DisplayListEntry>& entry) {
    ABRecordRef group = sharedGroup(entry->personRecordID);
    // The group was removed after the list was built: the list is rebuilt and no screen opens.
    if (!group) {
        setUpDisplayList();
        tableView()->reloadData();
        return;
    }
    auto members = std::make_shared<myDetailViewController>();
    members->init();
    members->currentGroupId = entry->personRecordID;
    members->setCurrentGroup(group);
    // The members are read at this moment, sorted by first name, and handed over as an array, so
    // the new screen starts with the group's present state.
    members->peopleInGroup = ABGroupCopyArrayOfAllMembersWithSortOrdering(group, kABPersonSortByFirstName);
    members->setTitle(ABRecordCopyStringValue(group, kABGroupNameProperty).value_or(""));
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(members, true);
}

void GroupTableViewController::pickerTap(UITableView& table, NSIndexPath path, const Ref<DisplayListEntry>& entry) {
    // A group can hold only contacts of its own source, such as the same account. The test comes
    // before the tap changes any mark, so a refused row stays as it was.
    if (!MyUtilities::isInSameSourceContactAndGroup(currentPersonId, entry->personRecordID)) {
        UIAlertView::make(NSLocalizedString("Not Allowed!"), "", nullptr, NSLocalizedString("OK"))->show();
        return;
    }
    // The table gives a cell only for a row on screen; without one, neither the mark nor
    // updatedArray changes.
    auto cell = std::dynamic_pointer_cast<CustomCell>(table.cellForRowAtIndexPath(path));
    if (!cell) return;
    // canSelectGroup is left false for the cells of this list, so this flips the mark and does not
    // open another picker.
    cell->checkAction();
    const Ref<DisplayList>& list = shownList();
    // The new mark goes into the list as well, since doneAndSave works from the entries and cells
    // are reused.
    if (list) theUtilities->setValueToListWithIndexPathForKeyForObject(*list, path, "checked", PlistValue(cell->checked));
    // An entry is noted once, however often it is tapped. Two taps leave one entry with its final
    // mark, and saving writes that state, not the number of flips.
    if (std::find(updatedArray.begin(), updatedArray.end(), entry) == updatedArray.end()) updatedArray.push_back(entry);
}

bool GroupTableViewController::tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath) { return true; }

UITableViewCellEditingStyle GroupTableViewController::tableViewEditingStyleForRowAtIndexPath(UITableView&,
                                                                                            NSIndexPath) {
    return UITableViewCellEditingStyleDelete;
}

void GroupTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& table,
                                                                            UITableViewCellEditingStyle style,
                                                                            NSIndexPath path) {
    if (style != UITableViewCellEditingStyleDelete) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    Ref<DisplayListEntry> entry = entryAt(path);
    ABRecordRef group = entry ? sharedGroup(entry->personRecordID) : nullptr;
    // The removal is saved only if it succeeded, and the lists are read after the save. If the
    // group is already gone, nothing is written and the table is merely redrawn.
    if (app && group && ABAddressBookRemoveRecord(app->addressBook, group)) {
        ABAddressBookSave(app->addressBook);
        setUpDisplayList();
        reloadGroupList(*app);
    }
    if (theSearchBar && !theSearchBar->text().empty()) theSearchBar->setText("");
    table.reloadData();
}

void GroupTableViewController::setEditingAnimated(bool editing, bool animated) {
    UITableViewController::setEditingAnimated(editing, animated);
    // A table ignores taps during editing by default; without this the branch that opens the name
    // editor could not be reached.
    tableView()->allowsSelectionDuringEditing = true;
    if (addButton) addButton->enabled = !editing;
}

// ---------------------------------------------------------------------------------------------
// The picker's buttons

void GroupTableViewController::doneAndSave() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    ABRecordRef person = app->addressBook ? ABAddressBookGetPersonWithRecordID(app->addressBook, currentPersonId)
                                          : nullptr;
    // A missing contact matters only if a mark was touched: Done without a tap closes the picker
    // without a warning even if the contact is gone.
    bool recordsMissing = !person && !updatedArray.empty();
    if (person) {
        for (const Ref<DisplayListEntry>& entry : updatedArray) {
            ABRecordRef group = ABAddressBookGetGroupWithRecordID(app->addressBook, entry->personRecordID);
            if (!group) {
                // Deleted elsewhere while the picker showed it: nothing to write.
                recordsMissing = true;
                continue;
            }
            // The final mark decides, so the result does not depend on how the membership stood
            // before. A mark of true adds the contact, false removes it.
            if (entry->checked) ABGroupAddMember(group, person);
            else ABGroupRemoveMember(group, person);
            // Saved after each group, so changes already made are stored even if a later group
            // turns out to be missing.
            ABAddressBookSave(app->addressBook);
        }
    }
    // Asking for the table of a controller whose view is not loaded would load it, hence the test
    // first.
    if (app->myAllContactsController && app->myAllContactsController->isViewLoaded())
        app->myAllContactsController->tableView()->reloadData();
    // The picker closes without animation before the warning is shown, so the warning does not
    // meet a running transition.
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(false);
    if (recordsMissing)
        app->showWarningMessage1AndMsg2(NSLocalizedString("A contact or group was deleted meanwhile."),
                                        NSLocalizedString("Its group memberships were not changed."));
}

void GroupTableViewController::cancel() {
    // The picker was pushed and is popped again; in the other mode the controller is dismissed as
    // a presented screen.
    if (forSelectGroupOnly) {
        if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimatedCompletion(true);
}

void GroupTableViewController::save() {
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---------------------------------------------------------------------------------------------
// Adding a group

void GroupTableViewController::addItem() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Any status but authorized stops the adding, including one where the user has not been asked
    // yet. The warning and the system's request follow, and the editor stays closed; after access
    // is granted the user taps Add again.
    if (ABAddressBookRequestAccessWithCompletionAvailable() &&
        ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) {
        app->showContactsAccessWarning(
            NSLocalizedString("App needs permission to access your contacts.\n Please go to iPhone Settings, then "
                              "Privacy > Contacts, turn on  this app."));
        auto self = std::static_pointer_cast<GroupTableViewController>(shared_from_this());
        // The block holds the controller, so it is still there when the user answers, even if the
        // screen has been left.
        ABAddressBookRequestAccessWithCompletion(app->addressBook, [self](bool granted, const NSError*) {
            if (!granted) return;
            NSNotificationCenter::defaultCenter().postNotificationName("myAddressBookAccesssGrantedNotification",
                                                                       self.get());
            // The answer may arrive on any thread, so the lists and tables are handled on the main
            // queue. The notification above goes out earlier, on the thread of the answer.
            dispatch_async(dispatch_get_main_queue(), [self] { self->reloadAfterAccessGranted(); });
        });
        return;
    }
    auto editor = std::make_shared<editingViewController>();
    editor->init();
    editor->newGroup = true;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(editor, true);
}

void GroupTableViewController::reloadAfterAccessGranted() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // A handle may be missing or may date from before the permission. Reverting drops its unsaved
    // changes and cached state, so the reads below see the contacts that are now open to the app;
    // they must therefore come after it.
    if (!app->addressBook) app->addressBook = app->copyMyAddressBook();
    if (app->addressBook) ABAddressBookRevert(app->addressBook);
    reloadGroupList(*app);
    app->allPeopleList = app->addressBook ? ABAddressBookCopyArrayOfAllPeople(app->addressBook) : std::vector<ABRecordRef>{};
    displayList = buildList();
    tableView()->reloadData();
    // The contact list is built only if it is missing or empty, but the screen is flagged in any
    // case and redrawn if its view is loaded.
    if (const auto& all = app->myAllContactsController) {
        all->gotChangeCallBack = true;
        if (!all->displayList || all->displayList->empty())
            all->setUpDisplayListForAddressBook(all->forUnFiled, app->addressBook);
        if (all->isViewLoaded()) all->tableView()->reloadData();
    }
}

// ---------------------------------------------------------------------------------------------
// Search

void GroupTableViewController::searchBarTextDidBeginEditing(UISearchBar& searchBar) {
    // Editing ends first, because leaving it enables the Add button again; the next call then
    // disables it along with the other one.
    if (isEditing()) setEditingAnimated(false, true);
    setNavigationButtonsEnabled(false);
    searchBar.setShowsCancelButtonAnimated(true, true);
}

void GroupTableViewController::searchBarTextDidChange(UISearchBar&, const std::string& searchText) {
    searchMode = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Each change filters the whole displayList and not the previous result, so deleting a letter
    // brings rows back.
    filteredListContent = displayList ? theUtilities->getFilteredArrayWithSearchingStringInAddressBook(
                                            *displayList, searchText, app ? app->addressBook : nullptr)
                                      : nullptr;
    // A null result becomes an empty list, so a search without a match shows no rows.
    if (!filteredListContent) filteredListContent = std::make_shared<DisplayList>();
    tableView()->reloadData();
}

void GroupTableViewController::searchBarTextDidEndEditing(UISearchBar& searchBar) {
    searchMode = false;
    // Typing also ends when a row is touched: the result on screen stays the list that the
    // touch and later taps act on, not the whole list behind it.
    if (!searchBar.text().empty()) useFilteredList = true;
    searchBar.setShowsCancelButtonAnimated(false, true);
    setNavigationButtonsEnabled(true);
    // The call above enables both buttons, Add among them, so its state is corrected afterwards
    // for a table in editing mode.
    if (addButton) addButton->enabled = !isEditing();
}

void GroupTableViewController::searchBarSearchButtonClicked(UISearchBar& searchBar) {
    // The search key keeps the result on screen even if the field is empty, unlike the end of
    // typing, which does so only for a text that is not.
    useFilteredList = true;
    searchMode = false;
    searchBar.resignFirstResponder();
    setNavigationButtonsEnabled(true);
}

void GroupTableViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) {
    // Giving up the keyboard can run searchBarTextDidEndEditing at once, while the text is still
    // there, so the flags are reset after it. The reload comes after both are false and therefore
    // draws the whole list.
    searchBar.resignFirstResponder();
    useFilteredList = false; // after the end of typing, which keeps a typed result shown
    searchMode = false;
    tableView()->reloadData();
    searchBar.setText("");
    setNavigationButtonsEnabled(true);
}
