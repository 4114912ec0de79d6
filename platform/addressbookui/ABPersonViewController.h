#pragma once
// ABPersonViewController: the platform's screen of one person. It shows the person's name and
// the values of the displayed properties, in the order given, each with its label. A tap on a
// value asks the delegate whether the platform's default action runs (call, mail, map or open
// a link; the device records what was opened). With allowsEditing the screen offers Edit:
// names, company, the text values and the streets of addresses become fields, and Done writes
// them to the person and saves the given address book.
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "addressbookui/ABPersonPropertyRows.h"
#include "uikit/UIImage.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextField.h"

class UIFont;

class ABPersonViewController;

class ABPersonViewControllerDelegate {
public:
    virtual ~ABPersonViewControllerDelegate() = default;
    // YES lets the default action for the tapped value run; NO means the delegate handled it.
    virtual bool personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
        ABPersonViewController& personViewController, const ABRecordRef& person,
        ABPropertyID property, ABMultiValueIdentifier identifier) = 0;
};

class ABPersonViewController : public UITableViewController {
public:
    // The grouped style.
    void init() override;

    ABRecordRef displayedPerson;
    // The handle edits are saved through (the person's own handle, usually).
    ABAddressBookRef addressBook;
    // The properties shown, in this order; empty shows every property of the person.
    std::vector<ABPropertyID> displayedProperties;
    bool allowsEditing = false;
    ABPersonViewControllerDelegate* personViewDelegate() const { return personViewDelegate_; }
    void setPersonViewDelegate(ABPersonViewControllerDelegate* delegate) { personViewDelegate_ = delegate; }

    // The value rows shown now (section 1), for tests and the picker.
    const std::vector<ABPersonPropertyRow>& valueRows() const { return rows_; }
    // While editing: the field of a property (a value of a multi-value by its identifier);
    // null when the property is not editable or not shown.
    Ref<UITextField> editingField(ABPropertyID property,
                                  ABMultiValueIdentifier identifier = kABMultiValueInvalidIdentifier) const;
    // A tap on value row `row`: asks the delegate (none: YES), then runs the default action.
    // True when an action ran.
    bool selectValueRow(long row);
    // The default action of one value, without asking; false when it has none.
    static bool performDefaultActionForPersonPropertyIdentifier(const ABRecordRef& person,
                                                                ABPropertyID property,
                                                                ABMultiValueIdentifier identifier);

    // Set when Done could not save the handle (the values stay on the person, unsaved).
    const std::optional<NSError>& lastSaveError() const { return lastSaveError_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditingAnimated(bool editing, bool animated) override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                       NSIndexPath indexPath) override;
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // The name row is taller when it shows the person's picture.
    CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    static constexpr CGFloat kPhotoRowHeight = 72;
    // A value row: the value's font, the room a grouped value row keeps beside its value (the
    // label column and the margins), the most lines a value shows and the padding above and
    // below them.
    static Ref<UIFont> valueFont();
    static constexpr CGFloat kValueColumnMargin = 93, kValueRowPadding = 10;
    static constexpr int kMostValueLines = 8;
    // The person's picture shown beside the name; null when the person has none.
    const Ref<UIImage>& photo() const { return photo_; }

private:
    struct Field {
        ABPropertyID property;
        ABMultiValueIdentifier identifier;
        Ref<UITextField> field;
    };
    std::vector<ABPropertyID> shownProperties() const;
    void reloadRows();
    void beginEditingFields();
    void saveEditedFields();
    // Section 0 while editing: the name fields; else the name.
    long nameRowCount() const { return isEditing() ? (long)nameFields_.size() : 1; }
    // Rows of section 1 while not editing: values, then "Send Message" when there is a phone.
    bool hasMessageRow() const;

    ABPersonViewControllerDelegate* personViewDelegate_ = nullptr;
    std::vector<ABPersonPropertyRow> rows_;
    std::vector<Field> nameFields_;
    std::vector<Field> valueFields_; // one per row of rows_, field null when not editable
    std::optional<NSError> lastSaveError_;
    Ref<UIImage> photo_;
};
