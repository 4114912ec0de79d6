#pragma once
// ABPeoplePickerNavigationController: the platform's people picker. Its first screen lists the
// people of the address book (a fresh handle when none is given) by name, with Cancel. A tap on
// a person asks the delegate whether to go on; when it answers YES the person's screen shows
// the displayed properties, and a tap on a value asks the delegate again; YES there runs the
// value's default action. Cancel tells the delegate, which closes the picker.
#include <vector>
#include "addressbook/AddressBook.h"
#include "addressbookui/ABPersonViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITableViewController.h"

class ABPeoplePickerNavigationController;

class ABPeoplePickerNavigationControllerDelegate {
public:
    virtual ~ABPeoplePickerNavigationControllerDelegate() = default;
    virtual void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& peoplePicker) = 0;
    virtual bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person) = 0;
    virtual bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) = 0;
};

class ABPeoplePickerNavigationController : public UINavigationController, public ABPersonViewControllerDelegate {
public:
    // Makes the list screen as the root.
    void init() override;

    ABPeoplePickerNavigationControllerDelegate* peoplePickerDelegate = nullptr;
    // The properties the person screen shows; empty: every property.
    std::vector<ABPropertyID> displayedProperties;
    ABAddressBookRef addressBook;

    // The people listed, sorted by name.
    const std::vector<ABRecordRef>& people();
    // A tap on the person at `index` of people(); true when the person's screen opened.
    bool selectPersonAtIndex(long index);
    void cancel();

    bool personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
        ABPersonViewController& personViewController, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;

    // The list screen.
    class PeopleList : public UITableViewController {
    public:
        explicit PeopleList(ABPeoplePickerNavigationController* picker) : picker_(picker) {}
        void viewDidLoad() override;
        long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
        void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    private:
        ABPeoplePickerNavigationController* picker_;
    };

private:
    ABAddressBookRef book();
    std::vector<ABRecordRef> people_;
    bool loaded_ = false;
    ABAddressBookRef ownBook_;
};
