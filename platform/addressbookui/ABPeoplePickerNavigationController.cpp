/*
 * Lists the people of an address book in a table and passes the user's choices on to a delegate.
 * The table screen keeps only a pointer back to the picker, which owns the sorted list. A tapped
 * row becomes an index into people(), the delegate is asked, and on yes a person screen is pushed
 * with the picker as its delegate. Taps on values there come back through the picker to the same
 * outer delegate.
 */
#include "addressbookui/ABPeoplePickerNavigationController.h"

#include <algorithm>
#include "addressbook/ABInternal.h"
#include "addressbookui/AddressBookUILocalizedString.h"
#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"

void ABPeoplePickerNavigationController::init() {
    UINavigationController::init();
    auto list = std::make_shared<PeopleList>(this);
    list->init();
    list->setTitle(AddressBookUILocalizedString("All Contacts"));
    setViewControllersAnimated({list}, false);
}

// The caller's addressBook wins when it is set. Otherwise one handle is created on first use and
// kept, so the list and the person screens pushed later share it.
ABAddressBookRef ABPeoplePickerNavigationController::book() {
    if (addressBook) return addressBook;
    if (!ownBook_) ownBook_ = ABAddressBookCreate();
    return ownBook_;
}

// Copied and sorted once, on the first call; people added to the address book later do not appear.
// A flag marks the list as loaded, not its size, so an empty address book is not read again for
// each row count.
const std::vector<ABRecordRef>& ABPeoplePickerNavigationController::people() {
    if (!loaded_) {
        loaded_ = true;
        people_ = ABAddressBookCopyArrayOfAllPeople(book());
        ABPersonSortPeopleByName(people_, ABPersonGetSortOrdering());
    }
    return people_;
}

bool ABPeoplePickerNavigationController::selectPersonAtIndex(long index) {
    const auto& all = people();
    if (index < 0 || index >= (long)all.size()) return false;
    ABRecordRef person = all[index];
    // Without a delegate the person's screen opens at once. With one, a no means that nothing is
    // pushed and the caller gets false.
    if (peoplePickerDelegate &&
        !peoplePickerDelegate->peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(*this, person))
        return false;
    auto viewer = std::make_shared<ABPersonViewController>();
    viewer->init();
    viewer->displayedPerson = person;
    viewer->displayedProperties = displayedProperties;
    viewer->addressBook = book();
    viewer->setPersonViewDelegate(this);
    pushViewControllerAnimated(viewer, true);
    return true;
}

void ABPeoplePickerNavigationController::cancel() {
    if (peoplePickerDelegate) peoplePickerDelegate->peoplePickerNavigationControllerDidCancel(*this);
}

// With no delegate the answer is yes, so the person screen goes on to the value's default action.
bool ABPeoplePickerNavigationController::personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
    ABPersonViewController&, const ABRecordRef& person, ABPropertyID property, ABMultiValueIdentifier identifier) {
    return !peoplePickerDelegate ||
           peoplePickerDelegate->peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
               *this, person, property, identifier);
}

void ABPeoplePickerNavigationController::PeopleList::viewDidLoad() {
    ABPeoplePickerNavigationController* picker = picker_;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [picker](UIBarButtonItem*) { picker->cancel(); }, this));
}

long ABPeoplePickerNavigationController::PeopleList::tableViewNumberOfRowsInSection(UITableView&, long) {
    return (long)picker_->people().size();
}

Ref<UITableViewCell> ABPeoplePickerNavigationController::PeopleList::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                                   NSIndexPath path) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("ABPeoplePickerCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "ABPeoplePickerCell");
    const auto& all = picker_->people();
    if (path.row < (long)all.size())
        cell->textLabel()->setText(ABRecordCopyCompositeName(all[path.row]).value_or(AddressBookUILocalizedString("No Name")));
    return cell;
}

void ABPeoplePickerNavigationController::PeopleList::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                                                    NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    picker_->selectPersonAtIndex(path.row);
}
