/*
 * Shows the members of one group as a sectioned, searchable table, with tools to add contacts,
 * take members out, and delete or merge the selected contacts. The group is found by
 * currentGroupId in the shared address book; readMembers refreshes the record and the member
 * array, and setUpDisplayList builds displayListInGroup and derives the filtered and saved lists
 * from it. Search replaces the filtered list, and entryAt turns a touched row into its entry.
 * Deleting and merging run on a second thread: startJob detaches performAction, which passes its
 * result to action on the main thread, where the lists are rebuilt.
 */
#include "Classes/contacts/myDetailViewController.h"

#include <algorithm>
#include "Classes/ContactWrapper.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "foundation/NSUserDefaults.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarController.h"

namespace {

const char* const kCellIdentifier = "Cell";

// Segments of the tools control.
constexpr size_t kRemovalSegment = 0, kAddSegment = 1, kSelectionSegment = 2;

// Makes new section objects, so adding or dropping rows in the copy leaves the source list as it
// was. A null list gives an empty one, so the result can be dereferenced unchecked.
Ref<DisplayList> copyOfSections(const Ref<DisplayList>& list) {
    auto out = std::make_shared<DisplayList>();
    if (!list) return out;
    for (const auto& section : *list) out->push_back(std::make_shared<DisplayListSection>(*section));
    return out;
}

std::vector<std::string> lettersOf(const Ref<DisplayList>& list) {
    std::vector<std::string> letters;
    if (list)
        for (const auto& section : *list) letters.push_back(section->letter);
    return letters;
}

// The view on which the action sheets are shown: that of the tab bar controller, not this table's.
// Null when there is no app delegate or tab bar controller.
UIView* tabBarView() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->MyTabBarController ? app->MyTabBarController->view().get() : nullptr;
}

void showSelectContactFirst() {
    UIAlertView::make(NSLocalizedString("Select Contact First"), std::nullopt, nullptr, NSLocalizedString("OK"))->show();
}

} // namespace

void myDetailViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    // The lists exist from the start because the search callbacks dereference displayListInGroup
    // without a check.
    displayListInGroup = std::make_shared<DisplayList>();
    filteredListContent = std::make_shared<DisplayList>();
    savedContent = std::make_shared<DisplayList>();
    setTitle(std::string("Detail View"));
}

ABRecordRef myDetailViewController::currentGroup() const { return currentGroup_; }

// Stores the record only. Members are looked up by currentGroupId, so a caller that changes group
// has to set the id as well; readMembers later replaces this record with the one found by that id.
void myDetailViewController::setCurrentGroup(const ABRecordRef& group) { currentGroup_ = group; }

// ---------------------------------------------------------------------------------------------
// The members list

void myDetailViewController::readMembers() {
    // The group is looked up by id on each call instead of using the stored record, so a group
    // deleted meanwhile is noticed.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABRecordRef group = app && app->addressBook ? ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId)
                                                : nullptr;
    // When the group is gone, the last record stays for the title and the texts, while the member
    // array becomes empty.
    if (group) currentGroup_ = group;
    peopleInGroup = group ? ABGroupCopyArrayOfAllMembersWithSortOrdering(group, kABPersonSortByLastName)
                          : std::vector<ABRecordRef>{};
}

void myDetailViewController::setUpDisplayList(bool) {
    // Looks the group up and reads its members itself, so it does not depend on peopleInGroup. The
    // title, however, comes from currentGroup_, which is why callers that want a fresh title run
    // readMembers first.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABRecordRef group = app && app->addressBook ? ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId)
                                                : nullptr;
    std::vector<ABRecordRef> members = group ? ABGroupCopyArrayOfAllMembers(group) : std::vector<ABRecordRef>{};
    displayListInGroup = theUtilities->makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        members, currentGroupId, &members, false, false);
    // A null result is turned into an empty list because the lambda below dereferences it.
    if (!displayListInGroup) displayListInGroup = std::make_shared<DisplayList>();
    if (currentGroup_) setTitle(ABRecordCopyCompositeName(currentGroup_).value_or(""));
    auto allSections = [&] {
        Ref<DisplayList> l = theUtilities->getFilteredArrayWithSearchingStringInAddressBook(
            *displayListInGroup, "", app ? app->addressBook : nullptr);
        return l ? l : std::make_shared<DisplayList>();
    };
    // Two separate calls, one for the list that search replaces and one for the list that cancel
    // copies back. A rebuild overwrites both, whatever a search had left in them.
    filteredListContent = allSections();
    savedContent = allSections();
}

void myDetailViewController::reloadSharedLists() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // These arrays are held by the app delegate, not by this screen, and are read again from the
    // shared handle after a member is added. Without an address book they become empty.
    app->allPeopleList = app->addressBook ? ABAddressBookCopyArrayOfAllPeople(app->addressBook) : std::vector<ABRecordRef>{};
    app->allGroupList = app->addressBook ? ABAddressBookCopyArrayOfAllGroups(app->addressBook) : std::vector<ABRecordRef>{};
}

Ref<DisplayListEntry> myDetailViewController::entryAt(NSIndexPath path) const {
    // The list is chosen by useFilteredList, which stays set after typing has ended; searchMode is
    // not looked at here.
    const Ref<DisplayList>& list = useFilteredList ? filteredListContent : displayListInGroup;
    // Sizes are cast to long so that the comparison is signed. With two sections, section 2 gives
    // null; in a section of three people, row 3 gives null too.
    if (!list || path.section < 0 || path.section >= (long)list->size()) return nullptr;
    const auto& rows = (*list)[path.section]->people;
    return path.row >= 0 && path.row < (long)rows.size() ? rows[path.row] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Screen

void myDetailViewController::loadView() {
    UITableViewController::loadView();
    tableView()->setRowHeight(50);
}

void myDetailViewController::viewDidLoad() {
    Ref<UITableView> table = tableView();
    table->setRowHeight(50);
    // peopleInGroup is filled by readMembers, so it can still be empty here; viewWillAppear builds
    // the list in either case.
    if (!peopleInGroup.empty()) setUpDisplayList(true);

    theSearchBar = std::make_shared<UISearchBar>(CGRectMake(0, 0, table->bounds().size.width, 44));
    theSearchBar->setFrame(CGRect{CGPointZero, theSearchBar->sizeThatFits(theSearchBar->frame().size)});
    theSearchBar->placeholder = NSLocalizedString("Search");
    theSearchBar->delegate = this;
    table->setTableHeaderView(theSearchBar);

    // The order of the images has to match kRemovalSegment, kAddSegment and kSelectionSegment,
    // since segmentAction goes by the index.
    theSegmentedControl = std::make_shared<UISegmentedControl>(std::vector<UISegmentedControl::Item>{
        UIImage::imageNamed("delete.png"), UIImage::imageNamed("add.png"), UIImage::imageNamed("mergedelete.png")});
    theSegmentedControl->setFrame(CGRectMake(0, 0, 120, 30));
    theSegmentedControl->segmentedControlStyle = UISegmentedControlStyleBar;
    // A momentary control keeps no segment selected, so each segment acts as a button; removal
    // mode is shown by a changed image instead.
    theSegmentedControl->momentary = true;
    myDetailViewController* self = this;
    theSegmentedControl->addTargetActionForControlEvents(this, [self](UIControl*) { self->segmentAction(); },
                                                         UIControlEventValueChanged);
    // Kept before viewWillAppear can darken the control, so that the first colour can be put back
    // under a bar that is not black.
    defaultTintColor = theSegmentedControl->tintColor;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(theSegmentedControl));

    // The button order fixes the indices read in selectionSheetButton: 0 is Delete and 1 is Merge.
    styleAlertForMerge = UIActionSheet::make(NSLocalizedString("Selected Contacts"), this, NSLocalizedString("Cancel"),
                                             std::nullopt, {NSLocalizedString("Delete"), NSLocalizedString("Merge")});
    // addSheetButton reads these by position: 0 makes a new contact, 1 opens the picker on
    // existing contacts and 2 on unfiled ones.
    styleAlertForAdd = UIActionSheet::make(NSLocalizedString("Choose to add contact:"), this, NSLocalizedString("Cancel"),
                                           std::nullopt,
                                           {NSLocalizedString("Add new contact"), NSLocalizedString("Add existing contacts"),
                                            NSLocalizedString("Add unFiled contacts")});
    UIBarStyle barStyle = UIBarStyleDefault;
    if (UINavigationController* nav = navigationController()) barStyle = nav->navigationBar()->barStyle;
    // The cast relies on the action sheet styles having the same values as the bar styles.
    styleAlertForMerge->actionSheetStyle = (UIActionSheetStyle)barStyle;
    styleAlertForAdd->actionSheetStyle = (UIActionSheetStyle)barStyle;
}

void myDetailViewController::viewWillAppear(bool animated) {
    // Comes before setUpDisplayList, which takes the title from the record found here. Reading at
    // each appearance also picks up what was changed on a screen opened from this one.
    readMembers();
    if (theSegmentedControl) {
        UINavigationController* nav = navigationController();
        const UIBarStyle style = nav ? nav->navigationBar()->barStyle : UIBarStyleDefault;
        theSegmentedControl->tintColor = style == UIBarStyleBlack || style == UIBarStyleBlackTranslucent
                                             ? UIColor::darkGrayColor()
                                             : defaultTintColor;
    }
    // Rebuilt also for a group that became empty, so its last rows do not linger.
    setUpDisplayList(true);
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

bool myDetailViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // Tablets may turn to any orientation; other devices keep to upright portrait.
    return Device::current().idiom() == DeviceIdiom::Tablet || orientation == UIInterfaceOrientationPortrait;
}

void myDetailViewController::setRightButtonEnabled(bool enabled) {
    // The bar item is just a wrapper around the segmented control, so both are switched together.
    if (auto b = navigationItem()->rightBarButtonItem()) b->enabled = enabled;
    if (theSegmentedControl) theSegmentedControl->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Table

long myDetailViewController::numberOfSectionsInTableView(UITableView&) {
    const Ref<DisplayList>& list = shownList();
    // An empty list still counts as one section, which then has no rows; the header method
    // recognizes this case and gives it a blank title.
    return list && !list->empty() ? (long)list->size() : 1;
}

long myDetailViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    const Ref<DisplayList>& list = shownList();
    if (!list || section < 0 || section >= (long)list->size()) return 0;
    return (long)(*list)[section]->people.size();
}

std::optional<std::string> myDetailViewController::tableViewTitleForHeaderInSection(UITableView& table, long section) {
    // One section without rows stands for an empty list, so no letter is shown above it.
    if (numberOfSectionsInTableView(table) == 1 && tableViewNumberOfRowsInSection(table, 0) == 0) return "";
    const Ref<DisplayList>& list = shownList();
    if (!list || section < 0 || section >= (long)list->size()) return "";
    return (*list)[section]->letter;
}

std::vector<std::string> myDetailViewController::sectionIndexTitlesForTableView(UITableView&) {
    // A search that finds nothing falls back to the letters of the whole group, so the index can
    // then have more letters than the table has sections.
    if (searchMode)
        return lettersOf(filteredListContent && !filteredListContent->empty() ? filteredListContent : displayListInGroup);
    return lettersOf(displayListInGroup);
}

long myDetailViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView& table, const std::string&,
                                                                          long index) {
    // The index is held within the sections present. With three sections, letter 4 goes to section
    // 2; with the single section of an empty list, it goes to section 0.
    const long last = numberOfSectionsInTableView(table) - 1;
    return std::clamp(index, 0L, std::max(last, 0L));
}

Ref<UITableViewCell> myDetailViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    // The cast gives null both when no cell is waiting and when the waiting one is of another
    // class; a new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<CustomCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<CustomCell>(UITableViewCellStyleDefault, std::string(kCellIdentifier));
    const Ref<DisplayList>& list = shownList();
    Ref<ContactWrapper> wrapper = theUtilities->getContactWrapperFromListWithIndexPath(list ? *list : DisplayList{}, path);
    cell->theViewForCell->typeOfCell = 3;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Set for each row because a reused cell still carries the mark of its earlier row. The
    // selection is held by the app delegate and matched by record ID, so it does not depend on
    // this table's order.
    cell->theViewForCell->contactSelected = app && contactListNamesRecordID(*app->selectedContacts, wrapper->personId);
    cell->setContactWrapper(wrapper);
    return cell;
}

void myDetailViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    // Done before the checks, so the highlight also goes away when the tap is otherwise ignored.
    table.deselectRowAtIndexPathAnimated(path, true);
    if (inRemovalMode_ || searchMode) return;
    Ref<DisplayListEntry> entry = entryAt(path);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!entry || !app || !app->addressBook) return;
    // The row's own contact, whatever its place in the group's member order.
    ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, entry->personRecordID);
    // The contact was deleted after the list was built: the list is made again instead of opening
    // a viewer without a person.
    if (!person) {
        setUpDisplayList(true);
        tableView()->reloadData();
        return;
    }
    auto viewer = std::make_shared<myPersonViewController>();
    viewer->init();
    viewer->displayedPerson = person;
    viewer->displayedProperties = allContactsViewController::viewerProperties();
    // The viewer gets the shared handle, so it works on the same address book that this list is
    // read from.
    viewer->addressBook = app->addressBook;
    viewer->allowsEditing = true;
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(viewer, true);
}

UITableViewCellEditingStyle myDetailViewController::tableViewEditingStyleForRowAtIndexPath(UITableView&, NSIndexPath) {
    return UITableViewCellEditingStyleDelete;
}

bool myDetailViewController::tableViewCanEditRowAtIndexPath(UITableView&, NSIndexPath) { return true; }

void myDetailViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& table,
                                                                          UITableViewCellEditingStyle style,
                                                                          NSIndexPath path) {
    if (style != UITableViewCellEditingStyleDelete) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    Ref<DisplayListEntry> entry = entryAt(path);
    if (app && app->addressBook && entry) {
        ABRecordRef group = ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId);
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, entry->personRecordID);
        // Takes the person out of the group only; the contact itself stays in the address book.
        // The save is skipped when nothing was removed.
        if (group && person && ABGroupRemoveMember(group, person)) ABAddressBookSave(app->addressBook);
    }
    // Done even if the removal did not take place, so that the table shows what the address book
    // now holds.
    readMembers();
    setUpDisplayList(true);
    table.reloadData();
}

void myDetailViewController::setEditingAnimated(bool editing, bool animated) {
    UITableViewController::setEditingAnimated(editing, animated);
    tableView()->allowsSelectionDuringEditing = true;
}

// ---------------------------------------------------------------------------------------------
// Tools

void myDetailViewController::segmentAction() {
    // The cast turns a negative index, which means no segment, into a very large number that ends
    // in the default case.
    switch ((size_t)theSegmentedControl->selectedSegmentIndex()) {
    case kAddSegment: styleAlertForAdd->showInView(tabBarView()); break;
    case kSelectionSegment: styleAlertForMerge->showInView(tabBarView()); break;
    case kRemovalSegment: toggleRemovalMode(); break;
    default: break;
    }
}

void myDetailViewController::toggleRemovalMode() {
    // Flipped first, since the lines below read the new value: true puts the table in editing,
    // shows the OK image, disables the other two tools and hides the back button. The same segment
    // then ends the mode.
    inRemovalMode_ = !inRemovalMode_;
    tableView()->allowsSelectionDuringEditing = true;
    tableView()->setEditingAnimated(inRemovalMode_, true);
    theSegmentedControl->setImageForSegmentAtIndex(UIImage::imageNamed(inRemovalMode_ ? "ok-icon.png" : "delete.png"),
                                                   kRemovalSegment);
    theSegmentedControl->setEnabledForSegmentAtIndex(!inRemovalMode_, kAddSegment);
    theSegmentedControl->setEnabledForSegmentAtIndex(!inRemovalMode_, kSelectionSegment);
    navigationItem()->setHidesBackButtonAnimated(inRemovalMode_, true);
    // The qualified call goes past this class's setEditingAnimated and that of
    // UITableViewController; the table itself has already been switched above.
    UIViewController::setEditingAnimated(inRemovalMode_, true);
}

void myDetailViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // Three sheets share this delegate, so they are told apart by address. The sheets are kept in
    // members for this comparison.
    if (&sheet == styleAlertForAdd.get()) addSheetButton(buttonIndex);
    else if (&sheet == styleAlertForMerge.get()) selectionSheetButton(buttonIndex);
    else if (&sheet == confirmationSheet.get()) {
        // Any code other than 12 makes performAction delete, so 2 starts a deletion. The Cancel
        // button matches neither index and does nothing.
        if (buttonIndex == 0) startJob(2);
        else if (buttonIndex == 1) removeSelectionFromGroup();
    }
}

void myDetailViewController::addSheetButton(long buttonIndex) {
    // The Cancel button's index matches none of these, so the sheet just closes.
    if (buttonIndex == 0) pushNewPersonScreen();
    else if (buttonIndex == 1) openPicker(false);
    else if (buttonIndex == 2) openPicker(true);
}

void myDetailViewController::pushNewPersonScreen() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    auto screen = std::make_shared<ABNewPersonViewController>();
    screen->init();
    screen->addressBook = app->addressBook;
    // The result comes back through newPersonViewControllerDidCompleteWithNewPerson, which adds
    // the contact to the group and pops this screen.
    screen->newPersonViewDelegate = this;
    if (app->addressBook) screen->parentGroup = ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId);
    if (UINavigationController* nav = navigationController()) nav->pushViewControllerAnimated(screen, true);
}

void myDetailViewController::openPicker(bool unfiled) {
    auto picker = std::make_shared<allContactsViewController>();
    picker->init();
    picker->currentGroupId = currentGroupId.load();
    // The two modes exclude each other: existing contacts are offered with groupMode set, unfiled
    // ones with forUnFiled set.
    picker->groupMode = !unfiled;
    picker->forUnFiled = unfiled;
    picker->usedInAllContactsTabBar = false;
    picker->setTitle(NSLocalizedString(unfiled ? "Unfiled Contacts" : "All contacts"));
    // Presented inside a navigation controller of its own, so it does not join this screen's
    // stack.
    presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(picker), true);
}

void myDetailViewController::selectionSheetButton(long buttonIndex) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Lets only Delete (0) and Merge (1) through, so Cancel brings up no message about an empty
    // selection.
    if (!app || (buttonIndex != 0 && buttonIndex != 1)) return;
    if (app->selectedContacts->empty()) {
        showSelectContactFirst();
        return;
    }
    // Merging starts at once, whereas Delete first asks whether the contacts are to be deleted or
    // just taken out of the group.
    if (buttonIndex == 1) {
        startJob(12);
        return;
    }
    // Made anew each time because its title names the present group and selection. It replaces the
    // member that actionSheetClickedButtonAtIndex compares against.
    confirmationSheet = UIActionSheet::make(getStringsForDifferentLanguages(), this, NSLocalizedString("Cancel"),
                                            std::nullopt,
                                            {NSLocalizedString("Delete"), NSLocalizedString("Remove from Group")});
    confirmationSheet->actionSheetStyle = styleAlertForMerge->actionSheetStyle;
    confirmationSheet->showInView(tabBarView());
}

void myDetailViewController::removeSelectionFromGroup() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook) return;
    ABRecordRef group = ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId);
    if (group) {
        for (ABRecordID id : recordIDsOfContactList(*app->selectedContacts))
            // A contact deleted meanwhile is skipped.
            if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, id))
                ABGroupRemoveMember(group, person);
        // One save after the loop writes all removals together.
        ABAddressBookSave(app->addressBook);
    }
    // The selection is emptied even if the group was not found, and before the rebuild, so the
    // reloaded rows appear unmarked.
    app->selectedContacts->clear();
    readMembers();
    setUpDisplayList(true);
    tableView()->reloadData();
}

std::string myDetailViewController::getStringsForDifferentLanguages() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Builds the title of the confirmation sheet from the group name G, the number k of selected
    // contacts that still exist, and the name N of the first of them.
    const std::string G = currentGroup_ ? ABRecordCopyCompositeName(currentGroup_).value_or("") : "";
    std::vector<ABRecordID> ids = app ? recordIDsOfContactList(*app->selectedContacts) : std::vector<ABRecordID>{};
    // Contacts deleted meanwhile are neither counted nor named.
    if (app && app->addressBook)
        std::erase_if(ids, [&](ABRecordID id) { return !ABAddressBookGetPersonWithRecordID(app->addressBook, id); });
    std::optional<std::string> N;
    if (!ids.empty() && app)
        if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, ids.front()))
            N = ABRecordCopyCompositeName(person);
    // An empty name counts as none, so the sentence does not show a pair of quotes with nothing
    // between them.
    if (N && N->empty()) N.reset();
    // Counted after the deleted contacts are dropped: three selected with one deleted gives 2 and
    // the plural text, while two selected with one deleted gives 1 and names the contact left.
    const size_t k = ids.size();
    std::optional<std::vector<std::string>> languages =
        NSUserDefaults::standardUserDefaults().stringArrayForKey("AppleLanguages");
    // Japanese puts the names in other places of the sentence, so it is joined from its own pieces
    // rather than translated in the English order.
    if (languages && !languages->empty() && languages->front() == "ja") {
        if (k >= 2) return NSLocalizedString(" sentence1Jap ") + G + NSLocalizedString(" sentence2Jap ");
        if (N) return "\"" + *N + "\" " + NSLocalizedString(" sentence3Jap ") + G + NSLocalizedString(" sentence5Jap ");
        return NSLocalizedString(" sentence4Jap ") + G + NSLocalizedString(" sentence2Jap ");
    }
    // Two or more contacts get the plural text without names. One contact is named if it can be;
    // otherwise, or when none is left, the general singular text below is used.
    if (k >= 2)
        return NSLocalizedString("Do you want to delete the selected cards or remove them from the group \u201c") + G +
               NSLocalizedString("\u201d?");
    if (N)
        return NSLocalizedString("Do you want to delete the card for \u201c") + *N +
               NSLocalizedString("\u201d or remove it from the group \u201c") + G + NSLocalizedString("\u201d?");
    return NSLocalizedString("Do you want to delete the selected card or remove it from the group \u201c") + G +
           NSLocalizedString("\u201d?");
}

// ---------------------------------------------------------------------------------------------
// Jobs

void myDetailViewController::startJob(int code) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Set before the thread starts, because performAction reads it there to choose between merging
    // (12) and deleting (any other code).
    typeOfWork = code;
    // No outside change refreshes the shared handle until the job's end is handled.
    app->groupMembersJobRunning = true;
    // Keeps the tools from starting a second job; action enables them again.
    setRightButtonEnabled(false);
    // The thread's lambda holds this reference, so the controller lives until the job is done even
    // if its screen is closed. This needs a controller that is owned by a shared pointer.
    auto self = std::static_pointer_cast<myDetailViewController>(shared_from_this());
    // The IDs are copied before the thread starts, so a later change to the selection does not
    // alter the running job.
    std::vector<ABRecordID> ids = recordIDsOfContactList(*app->selectedContacts);
    NSThread::detachNewThread([self, ids] { self->performAction(ids); });
    // Showing the viewer after the thread has started is no race: action, which hides it, runs on
    // the main thread and so has to wait until this call returns.
    app->showActivityViewer();
}

void myDetailViewController::performAction(std::vector<ABRecordID> ids) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Stays at its defaults when there is no All contacts controller. It is passed on all the
    // same, since action has to clear the flag and enable the tools.
    auto result = std::make_shared<ContactJobResult>();
    // Runs on the second thread. The work itself is done by the All contacts controller, so it
    // does not depend on this screen's lists.
    if (app && app->myAllContactsController) {
        allContactsViewController& tab = *app->myAllContactsController;
        *result = typeOfWork == 12 ? tab.doActualMergeContactsWork(ids) : tab.doActualDeleteWork(ids);
    }
    auto self = std::static_pointer_cast<myDetailViewController>(shared_from_this());
    // Does not wait for the main thread; the lambda holds both the controller and the result until
    // action has run.
    performSelectorOnMainThread([self, result] { self->action(*result); }, false);
}

void myDetailViewController::action(const ContactJobResult& result) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Undoes what startJob set up, on the main thread: the flag here, then the activity viewer and
    // the tools below.
    app->groupMembersJobRunning = false;
    allContactsViewController::finishContactJob(result);
    // Read only after the job's result has been handled, so the rows are built from the address
    // book as the job left it.
    readMembers();
    setUpDisplayList(true);
    app->hideActivityViewer();
    setRightButtonEnabled(true);
    tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Search

void myDetailViewController::searchBarTextDidBeginEditing(UISearchBar& searchBar) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Text already in the field means an earlier search is taken up again: it is run once more,
    // and savedContent is left alone so that cancel still goes back to the list from before that
    // search.
    if (!searchBar.text().empty()) {
        searchMode = true;
        Ref<DisplayList> l = theUtilities->getFilteredArrayWithSearchingStringInAddressBook(
            *displayListInGroup, searchBar.text(), app ? app->addressBook : nullptr);
        filteredListContent = l ? l : std::make_shared<DisplayList>();
        tableView()->reloadData();
        return;
    }
    setRightButtonEnabled(false);
    searchBar.setShowsCancelButtonAnimated(true, true);
    // A copy, taken before the first letter is typed, which the cancel button brings back.
    savedContent = copyOfSections(filteredListContent);
}

void myDetailViewController::searchBarTextDidChange(UISearchBar&, const std::string& searchText) {
    searchMode = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Each change searches the whole group, not the last result, so deleting a letter can bring
    // members back: going from "An" to "A" may find more.
    Ref<DisplayList> l = theUtilities->getFilteredArrayWithSearchingStringInAddressBook(
        *displayListInGroup, searchText, app ? app->addressBook : nullptr);
    filteredListContent = l ? l : std::make_shared<DisplayList>();
    tableView()->reloadData();
}

void myDetailViewController::searchBarTextDidEndEditing(UISearchBar& searchBar) {
    searchMode = false;
    // Typing also ends when a row is touched: the members on screen stay the list that the
    // touch and later taps act on, not the whole group behind them.
    if (!searchBar.text().empty()) useFilteredList = true;
    searchBar.setShowsCancelButtonAnimated(false, true);
    // Pairs with the disabling in searchBarTextDidBeginEditing; the tools are not available while
    // a new search is being typed.
    setRightButtonEnabled(true);
}

void myDetailViewController::searchBarSearchButtonClicked(UISearchBar& searchBar) {
    navigationItem()->setHidesBackButtonAnimated(false, true);
    // Set here without looking at the text, so the filtered list is the one that entryAt uses
    // after the Search key, even for an empty field.
    useFilteredList = true;
    searchMode = false;
    searchBar.resignFirstResponder();
    setRightButtonEnabled(true);
}

void myDetailViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) {
    navigationItem()->setHidesBackButtonAnimated(false, true);
    // Noted before the field is cleared below; it decides whether the saved list has to be brought
    // back.
    const bool held = !searchBar.text().empty();
    searchBar.resignFirstResponder();
    useFilteredList = false; // after the end of typing, which keeps a typed result shown
    searchMode = false;
    // Copied rather than assigned, so later changes to the shown sections do not reach
    // savedContent.
    if (held) filteredListContent = copyOfSections(savedContent);
    tableView()->reloadData();
    searchBar.setText("");
    setRightButtonEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// New person and people picker

void myDetailViewController::newPersonViewControllerDidCompleteWithNewPerson(ABNewPersonViewController&,
                                                                             const ABRecordRef& person) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // person is null when the user cancelled; then nothing is added and the screen is just popped.
    if (person && app && app->addressBook) {
        if (ABRecordRef group = ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId)) {
            ABGroupAddMember(group, person);
            ABAddressBookSave(app->addressBook);
        }
        // Only into a list that exists: an unbuilt list is built whole, with the new contact,
        // when the tab first loads.
        const auto& tab = app->myAllContactsController;
        if (tab && tab->isViewLoaded() && tab->displayList)
            theUtilities->traverseDisplayListAndInsertNewPerson(*tab->displayList, person);
        // Only the member array is refreshed here; the rows are rebuilt by viewWillAppear when the
        // pop brings this screen back.
        readMembers();
        reloadSharedLists();
    }
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void myDetailViewController::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) {
    dismissViewControllerAnimatedCompletion(true);
}

bool myDetailViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController&, const ABRecordRef& person) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && app->addressBook && person)
        if (ABRecordRef group = ABAddressBookGetGroupWithRecordID(app->addressBook, currentGroupId)) {
            // One choice adds one person: the group is saved at once and the picker is closed
            // below.
            ABGroupAddMember(group, person);
            ABAddressBookSave(app->addressBook);
        }
    // Refreshed even when the group was not found, so the arrays follow the address book in either
    // case.
    readMembers();
    reloadSharedLists();
    dismissViewControllerAnimatedCompletion(true);
    return true;
}

bool myDetailViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
    ABPeoplePickerNavigationController&, const ABRecordRef&, ABPropertyID, ABMultiValueIdentifier) {
    // Choosing a single value, such as a phone number, sets off no action of its own.
    return false;
}
