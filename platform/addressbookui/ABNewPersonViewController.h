#pragma once
// ABNewPersonViewController: the platform's screen for a new contact. It shows fields for the
// name, company, job title, two phones, two e-mail addresses, a home page, a postal address
// and a note. Done makes the person in the given address book (a fresh handle when none is
// given) and in the parent group, saves, and hands the person to the delegate; Cancel, or Done
// with every field empty, hands over no person and changes nothing. The delegate closes the
// screen.
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextField.h"

class ABNewPersonViewController;

class ABNewPersonViewControllerDelegate {
public:
    virtual ~ABNewPersonViewControllerDelegate() = default;
    // `person` is null when the screen was cancelled or the person could not be saved.
    virtual void newPersonViewControllerDidCompleteWithNewPerson(ABNewPersonViewController& newPersonView,
                                                                 const ABRecordRef& person) = 0;
};

class ABNewPersonViewController : public UITableViewController {
public:
    // The grouped style, title "New Contact", Cancel on the left and Done on the right.
    void init() override;

    ABAddressBookRef addressBook;
    // When set, the new person joins this group (and is made in the group's source).
    ABRecordRef parentGroup;
    ABNewPersonViewControllerDelegate* newPersonViewDelegate = nullptr;

    // The field names in the order shown: "First", "Last", "Company", "Job Title",
    // "mobile", "home" (phones), "home", "work" (e-mails), "home page", "Street", "City", "ZIP",
    // "Country", "Note" (localized).
    std::vector<std::string> fieldNames() const;
    // The field at a position of that list; null past the end.
    Ref<UITextField> fieldAtIndex(size_t index) const;

    // The buttons' work.
    void done();
    void cancel();
    // Why the last Done handed over no person although fields held text.
    const std::optional<NSError>& lastSaveError() const { return lastSaveError_; }

    void viewDidLoad() override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    struct Field {
        long section;
        ABPropertyID property;
        std::optional<std::string> label; // multi-value label
        const char* key = nullptr;        // address dictionary key
        std::string name;
        Ref<UITextField> field;
    };
    void makeFields();
    const Field* fieldAt(NSIndexPath path) const;
    ABRecordRef personFromFields(bool* empty) const;

    std::vector<Field> fields_;
    std::vector<std::vector<size_t>> sections_; // field positions per section
    std::optional<NSError> lastSaveError_;
    bool completed_ = false;
};
