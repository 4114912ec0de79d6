/*
 * Shows one person as a two-section table, the name with a picture and then the values, and turns
 * the same table into a form for editing. While viewing, the value cells draw from rows_, which
 * reloadRows() builds from the record, and a tap on a value asks the delegate before a URL is
 * opened. Entering edit mode builds text fields from the record and rows_, and the table then
 * counts its rows from those lists. Done writes changed fields to the record, saves the address
 * book if one is set and rebuilds the rows; Cancel throws the fields away.
 */
#include "addressbookui/ABPersonViewController.h"

#include "addressbookui/AddressBookUILocalizedString.h"
#include "foundation/NSBundle.h"
#include "uikit/UIApplication.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIRenderer.h"

namespace {

// Covers single texts and multi-values of texts. Dates, numbers and dictionaries fail the test, so
// they get no plain text field; addresses are handled separately by their street.
bool isTextProperty(ABPropertyID property) {
    ABPropertyType t = ABPersonGetTypeOfProperty(property);
    return t == kABStringPropertyType || t == kABMultiStringPropertyType;
}

// The style and the label settings are applied only when a cell is created, and a dequeued cell
// keeps what it had. Each identifier must therefore always be used with the same style.
Ref<UITableViewCell> reusedCell(UITableView& table, const std::string& identifier, UITableViewCellStyle style) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (cell) return cell;
    cell = std::make_shared<UITableViewCell>(style, identifier);
    if (style == UITableViewCellStyleValue2) {
        // The label column is narrow: labels such as "Department" are set small and bold, and
        // shrink further rather than lose their ends.
        UILabel& label = *cell->textLabel();
        label.font = UIFont::boldSystemFontOfSize(13);
        label.adjustsFontSizeToFitWidth = true;
        label.minimumFontSize = 8;
        label.textColor = UIColor::colorWithRedGreenBlueAlpha(0.32, 0.4, 0.57, 1);
    }
    return cell;
}

// The street of the person's address of that identifier; empty without one.
std::string streetOf(const ABRecordRef& person, ABMultiValueIdentifier identifier) {
    ABMultiValueRef m = ABRecordCopyMultiValue(person, kABPersonAddressProperty);
    const long index = m ? ABMultiValueGetIndexForIdentifier(m, identifier) : -1;
    if (index < 0) return "";
    const ABValue value = ABMultiValueCopyValueAtIndex(m, index);
    const ABDictionary* d = value.dictionaryValue();
    // The empty iterator only gives the expression a value when there is no dictionary; d is
    // tested first below, so it is never compared or read.
    auto it = d ? d->find(kABPersonAddressStreetKey) : ABDictionary::const_iterator();
    return d && it != d->end() ? it->second : "";
}

Ref<UITextField> makeField(const std::string& placeholder, const std::string& text) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 8, 280, 28));
    field->placeholder = placeholder;
    field->setText(text);
    field->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    field->autocorrectionType = UITextAutocorrectionTypeNo;
    return field;
}

} // namespace

void ABPersonViewController::init() {
    initWithStyle(UITableViewStyleGrouped);
    setTitle(AddressBookUILocalizedString("Info"));
}

// The filter applies only to the default list; a caller's own displayedProperties is returned
// untouched, names included. The <= test relies on the numeric order of the property constants:
// everything numbered up to the phonetic middle name is left out.
std::vector<ABPropertyID> ABPersonViewController::shownProperties() const {
    if (!displayedProperties.empty()) return displayedProperties;
    std::vector<ABPropertyID> all;
    for (ABPropertyID p : ABPersonAllProperties()) {
        // Names are shown as the title row; the store's own dates are not the person's.
        if (p <= kABPersonMiddleNamePhoneticProperty || p == kABPersonCreationDateProperty ||
            p == kABPersonModificationDateProperty || p == kABPersonKindProperty)
            continue;
        all.push_back(p);
    }
    return all;
}

// rows_ and photo_ are snapshots. After a change to the person or to displayedProperties this has
// to run before the table reloads, or the old values are drawn again.
void ABPersonViewController::reloadRows() {
    rows_ = ABPersonPropertyRowsForProperties(displayedPerson, shownProperties());
    // The picture beside the name: the person's thumbnail, else the full image made small
    // when drawn; none when the data is not an image that can be read.
    photo_ = nullptr;
    if (displayedPerson && ABPersonHasImageData(displayedPerson)) {
        auto data = ABPersonCopyImageDataWithFormat(displayedPerson, kABPersonImageFormatThumbnail);
        if (!data || data->empty()) data = ABPersonCopyImageData(displayedPerson);
        if (data && !data->empty()) photo_ = UIImage::imageWithData(*data);
    }
}

// Only the viewing state has special heights; editing rows and the "Send Message" row, which lies
// past the end of rows_, keep the standard one. With a table 320 wide and an inset of 10, a value
// gets 320 - 20 - 93 = 207 points. A text measured at 54.2 high then needs 55 + 2 * 10 = 75,
// unless the standard height is larger.
CGFloat ABPersonViewController::tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    if (path.section == 0 && !isEditing() && photo_) return kPhotoRowHeight;
    const CGFloat standard = UITableViewController::tableViewHeightForRowAtIndexPath(table, path);
    if (path.section != 1 || isEditing() || path.row >= (long)rows_.size()) return standard;
    // A value the row cannot show on one line (an address, a long note) gets its lines: the
    // value column's width is what a grouped row leaves beside the label column.
    const CGFloat width = table.bounds().size.width - 2 * table.groupedSectionInset() - kValueColumnMargin;
    auto fit = UIRenderer::fitText(rows_[path.row].value, valueFont(), width, kMostValueLines);
    return std::max(standard, std::ceil(fit.size.height) + 2 * kValueRowPadding);
}

// Row heights are measured with this font, so it has to match the one the value label draws with,
// or long values get too much or too little room.
Ref<UIFont> ABPersonViewController::valueFont() { return UIFont::boldSystemFontOfSize(15); }

void ABPersonViewController::viewDidLoad() {
    // allowsEditing is read here once for the button, so it must be set before the view loads.
    if (allowsEditing) navigationItem()->setRightBarButtonItem(editButtonItem());
    // Without this, taps on rows would not be reported while editing, and
    // tableViewDidSelectRowAtIndexPath could not move the focus to a row's field.
    tableView()->allowsSelectionDuringEditing = true;
    reloadRows();
}

void ABPersonViewController::viewWillAppear(bool animated) {
    // The rows are left alone during an edit because valueFields_ matches rows_ by position; a
    // rebuilt list could pair a field's row with another value.
    if (!isEditing()) reloadRows();
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

// Looks at the rows shown and not at the record: a phone left out by displayedProperties brings no
// message row.
bool ABPersonViewController::hasMessageRow() const {
    for (const auto& r : rows_)
        if (r.property == kABPersonPhoneProperty) return true;
    return false;
}

long ABPersonViewController::numberOfSectionsInTableView(UITableView&) { return 2; }

long ABPersonViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section == 0) return nameRowCount();
    // While editing, the count still comes from rows_, since valueFields_ holds one entry for each
    // of its rows. The message row is an action and not a value, so it goes away during the edit.
    return (long)rows_.size() + (!isEditing() && hasMessageRow() ? 1 : 0);
}

Ref<UITableViewCell> ABPersonViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    if (isEditing()) {
        // The lists are indexed without a bounds check, which relies on the row counts given
        // above. A value without a field, such as a date, falls through to the ordinary value cell
        // and stays readable but fixed.
        const Field* f = path.section == 0 ? &nameFields_[path.row] : &valueFields_[path.row];
        if (f->field) {
            // Editing cells are not reused: each holds its own field for the whole edit.
            auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault);
            cell->selectionStyle = UITableViewCellSelectionStyleNone;
            f->field->setFrame(CGRectMake(10, 8, cell->contentView()->bounds().size.width - 20, 28));
            cell->contentView()->addSubview(f->field);
            return cell;
        }
    }
    if (path.section == 0) {
        auto cell = reusedCell(table, "ABPersonName", UITableViewCellStyleDefault);
        cell->textLabel()->setText(ABRecordCopyCompositeName(displayedPerson).value_or(AddressBookUILocalizedString("No Name")));
        // Set even when photo_ is null, so that a reused cell does not keep an earlier picture.
        cell->imageView()->setImage(photo_);
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        return cell;
    }
    auto cell = reusedCell(table, "ABPersonValue", UITableViewCellStyleValue2);
    // The same limit is used to measure the row height; the two must stay equal, or the text is
    // cut off or leaves a gap.
    cell->detailTextLabel()->numberOfLines = kMostValueLines;
    if (path.row < (long)rows_.size()) {
        cell->textLabel()->setText(rows_[path.row].label);
        cell->detailTextLabel()->setText(rows_[path.row].value);
    } else {
        // The cell may have shown a value before, so its label has to be cleared.
        cell->textLabel()->setText("");
        cell->detailTextLabel()->setText(AddressBookUILocalizedString("Send Message"));
    }
    return cell;
}

// False covers both a value without an action and a URL that the application did not open.
bool ABPersonViewController::performDefaultActionForPersonPropertyIdentifier(const ABRecordRef& person,
                                                                             ABPropertyID property,
                                                                             ABMultiValueIdentifier identifier) {
    auto url = ABPersonDefaultActionURL(person, property, identifier);
    return url && UIApplication::sharedApplication().openURL(*url);
}

bool ABPersonViewController::selectValueRow(long row) {
    if (row < 0) return false;
    if (row < (long)rows_.size()) {
        // A copy, not a reference: the delegate is called next and may cause rows_ to be rebuilt,
        // while the property and identifier are still needed afterwards.
        const ABPersonPropertyRow r = rows_[row];
        bool perform = !personViewDelegate_ ||
                       personViewDelegate_->personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
                           *this, displayedPerson, r.property, r.identifier);
        return perform && performDefaultActionForPersonPropertyIdentifier(displayedPerson, r.property, r.identifier);
    }
    // The message row sits just past the values: with 4 values it is row 4. It acts on the first
    // phone among the rows, and the delegate gets that phone's property and identifier, just as
    // for a tap on the phone itself.
    if (row == (long)rows_.size() && hasMessageRow()) {
        for (const auto& r : rows_) {
            if (r.property != kABPersonPhoneProperty) continue;
            bool perform = !personViewDelegate_ ||
                           personViewDelegate_->personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
                               *this, displayedPerson, r.property, r.identifier);
            auto url = ABPersonMessageURL(displayedPerson, r.identifier);
            return perform && url && UIApplication::sharedApplication().openURL(*url);
        }
    }
    return false;
}

void ABPersonViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (isEditing()) {
        const auto& fields = path.section == 0 ? nameFields_ : valueFields_;
        // Rows without a field ignore the tap, and no default action runs during an edit.
        if (path.row < (long)fields.size() && fields[path.row].field) fields[path.row].field->becomeFirstResponder();
        return;
    }
    if (path.section == 1) selectValueRow(path.row);
}

// No delete or insert control is shown: a text value is removed by clearing its field and pressing
// Done.
UITableViewCellEditingStyle ABPersonViewController::tableViewEditingStyleForRowAtIndexPath(UITableView&, NSIndexPath) {
    return UITableViewCellEditingStyleNone;
}

bool ABPersonViewController::tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView&, NSIndexPath) {
    return false;
}

// Outside an edit both lists are empty, so the result is null. The company can appear in both
// lists, but only its entry among the name fields has a field, so the match is unambiguous.
Ref<UITextField> ABPersonViewController::editingField(ABPropertyID property, ABMultiValueIdentifier identifier) const {
    for (const auto* list : {&nameFields_, &valueFields_})
        for (const Field& f : *list)
            if (f.field && f.property == property && f.identifier == identifier) return f.field;
    return nullptr;
}

void ABPersonViewController::beginEditingFields() {
    nameFields_.clear();
    valueFields_.clear();
    // These three fields are made even when the person has no such value, which lets one be added.
    // Value rows, in contrast, exist only for values already present.
    for (ABPropertyID p : {kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonOrganizationProperty})
        nameFields_.push_back({p, kABMultiValueInvalidIdentifier,
                               makeField(ABPersonCopyLocalizedPropertyName(p).value_or(""),
                                         ABRecordCopyStringValue(displayedPerson, p).value_or(""))});
    for (const ABPersonPropertyRow& r : rows_) {
        Field f{r.property, r.identifier, nullptr};
        // The company already has its field in the name section; a second one here could overwrite
        // the first with the old text on saving.
        if (isTextProperty(r.property) && r.property != kABPersonOrganizationProperty)
            f.field = makeField(r.label, r.value);
        else if (r.property == kABPersonAddressProperty)
            f.field = makeField(AddressBookUILocalizedString("Street"), streetOf(displayedPerson, r.identifier));
        // Added even when the field is null, to keep valueFields_ in step with rows_: entry 2
        // belongs to row 2.
        valueFields_.push_back(f);
    }
}

void ABPersonViewController::saveEditedFields() {
    if (!displayedPerson) return;
    for (const auto* list : {&nameFields_, &valueFields_}) {
        for (const Field& f : *list) {
            if (!f.field) continue;
            const std::string& text = f.field->text();
            if (f.identifier == kABMultiValueInvalidIdentifier) {
                // Unchanged text is skipped, so the record is written only for real edits. A
                // cleared field removes the property instead of storing an empty text.
                if (ABRecordCopyStringValue(displayedPerson, f.property).value_or("") == text) continue;
                if (text.empty()) ABRecordRemoveValue(displayedPerson, f.property);
                else ABRecordSetValue(displayedPerson, f.property, text);
                continue;
            }
            // The multi-value is copied from the record again for each field, so a second changed
            // phone builds on the first change instead of undoing it. The position is looked up by
            // identifier because removals shift it: with two phones, clearing the first moves the
            // second from index 1 to 0.
            ABMutableMultiValueRef m = ABMultiValueCreateMutableCopy(ABRecordCopyMultiValue(displayedPerson, f.property));
            long index = ABMultiValueGetIndexForIdentifier(m, f.identifier);
            if (f.property == kABPersonAddressProperty) {
                // the street of the address; its other parts stay as they are
                const ABValue value = index < 0 ? ABValue() : ABMultiValueCopyValueAtIndex(m, index);
                const ABDictionary* d = value.dictionaryValue();
                if (!d || streetOf(displayedPerson, f.identifier) == text) continue;
                // The dictionary is only readable through d, so the street is changed in a copy,
                // which then replaces the whole value at that index.
                ABDictionary address = *d;
                if (text.empty()) address.erase(kABPersonAddressStreetKey);
                else address[kABPersonAddressStreetKey] = text;
                ABMultiValueReplaceValueAtIndex(m, ABValue(std::move(address)), index);
                ABRecordSetValue(displayedPerson, f.property, m);
                continue;
            }
            // An identifier that is no longer in the multi-value has nothing to update, so its
            // field is dropped.
            if (index < 0 || ABMultiValueCopyStringValueAtIndex(m, index).value_or("") == text) continue;
            if (text.empty()) ABMultiValueRemoveValueAndLabelAtIndex(m, index);
            else ABMultiValueReplaceValueAtIndex(m, text, index);
            ABRecordSetValue(displayedPerson, f.property, m);
        }
    }
    // Reset on each Done, so an earlier failure does not outlive a later success. Without an
    // addressBook the edits stay on the person unsaved and no error is set. The save covers all
    // pending changes of the handle, not just this person's.
    lastSaveError_.reset();
    if (addressBook && ABAddressBookHasUnsavedChanges(addressBook)) {
        NSError error;
        if (!ABAddressBookSave(addressBook, &error)) lastSaveError_ = error;
    }
}

void ABPersonViewController::setEditingAnimated(bool editing, bool animated) {
    // A repeated call must not go on: starting again would rebuild the fields and lose what was
    // typed.
    if (editing == isEditing()) return;
    if (editing) {
        if (!allowsEditing) return;
        // Built before the base class switches the state, because from then on the row counts and
        // cells read these lists.
        beginEditingFields();
        UIViewController* self = this;
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) {
                // Cancel calls the base class version directly; this class's own override would
                // save the fields on the way out. The fields have not been written to the person,
                // so rows_ needs no rebuilding.
                auto* me = static_cast<ABPersonViewController*>(self);
                me->nameFields_.clear();
                me->valueFields_.clear();
                me->UITableViewController::setEditingAnimated(false, true);
                me->navigationItem()->setLeftBarButtonItem(nullptr);
                me->tableView()->reloadData();
            }, this));
    } else {
        // Ends input in the active field first, so that the fields hold their final text when they
        // are read. Saving must come before the lists are cleared, since it reads the text from
        // them.
        view()->endEditing(true);
        saveEditedFields();
        nameFields_.clear();
        valueFields_.clear();
        navigationItem()->setLeftBarButtonItem(nullptr);
    }
    UITableViewController::setEditingAnimated(editing, animated);
    // Runs after the save and before reloadData(), so the table shows the new values and no row
    // for a value that was cleared.
    if (!editing) reloadRows();
    tableView()->reloadData();
}
