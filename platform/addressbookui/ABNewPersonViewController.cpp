/*
 * Shows a grouped form for a new contact and turns the filled fields into a saved person record.
 * The text fields are built once at init and hold the entered text themselves; the table callbacks
 * only place them in cells, finding them through per-section lists of indices. Done reads the
 * fields into a person, adds it to the book and to the parent group if there is one, and saves;
 * Cancel skips all that. Both end by telling the delegate, and a shared flag lets only the first
 * of them take effect.
 */
#include "addressbookui/ABNewPersonViewController.h"

#include "addressbookui/AddressBookUILocalizedString.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"

namespace {
// Indexed by the section numbers passed in makeFields, and its size sets the number of sections. A
// field in a new section needs an entry here, or the index list built for the sections would be
// overrun.
const char* kSectionTitles[] = {"", "Phone", "E-mail", "URL", "Address", "Note"};
}

// The fields are made here and not in viewDidLoad, so they can be read and filled before the view
// is loaded.
void ABNewPersonViewController::init() {
    initWithStyle(UITableViewStyleGrouped);
    setTitle(AddressBookUILocalizedString("New Contact"));
    makeFields();
}

void ABNewPersonViewController::makeFields() {
    // The label goes to the entry of a multi-value, and the key names the part of the address
    // dictionary the field fills; properties with a single text value use neither.
    auto add = [this](long section, ABPropertyID property, std::optional<std::string> label, const char* key,
                      const std::string& name) {
        auto field = std::make_shared<UITextField>(CGRectMake(10, 8, 280, 28));
        field->placeholder = name;
        field->autocorrectionType = UITextAutocorrectionTypeNo;
        field->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        fields_.push_back({section, property, std::move(label), key, name, field});
    };
    add(0, kABPersonFirstNameProperty, std::nullopt, nullptr, AddressBookUILocalizedString("First"));
    add(0, kABPersonLastNameProperty, std::nullopt, nullptr, AddressBookUILocalizedString("Last"));
    add(0, kABPersonOrganizationProperty, std::nullopt, nullptr, AddressBookUILocalizedString("Company"));
    add(0, kABPersonJobTitleProperty, std::nullopt, nullptr, AddressBookUILocalizedString("Job Title"));
    add(1, kABPersonPhoneProperty, kABPersonPhoneMobileLabel, nullptr, ABAddressBookCopyLocalizedLabel(kABPersonPhoneMobileLabel));
    add(1, kABPersonPhoneProperty, kABHomeLabel, nullptr, ABAddressBookCopyLocalizedLabel(kABHomeLabel));
    add(2, kABPersonEmailProperty, kABHomeLabel, nullptr, ABAddressBookCopyLocalizedLabel(kABHomeLabel));
    add(2, kABPersonEmailProperty, kABWorkLabel, nullptr, ABAddressBookCopyLocalizedLabel(kABWorkLabel));
    add(3, kABPersonURLProperty, kABPersonHomePageLabel, nullptr, ABAddressBookCopyLocalizedLabel(kABPersonHomePageLabel));
    add(4, kABPersonAddressProperty, kABHomeLabel, kABPersonAddressStreetKey, AddressBookUILocalizedString("Street"));
    add(4, kABPersonAddressProperty, kABHomeLabel, kABPersonAddressCityKey, AddressBookUILocalizedString("City"));
    add(4, kABPersonAddressProperty, kABHomeLabel, kABPersonAddressZIPKey, AddressBookUILocalizedString("ZIP"));
    add(4, kABPersonAddressProperty, kABHomeLabel, kABPersonAddressCountryKey, AddressBookUILocalizedString("Country"));
    add(5, kABPersonNoteProperty, std::nullopt, nullptr, AddressBookUILocalizedString("Note"));
    sections_.assign(std::size(kSectionTitles), {});
    // Stores positions in fields_, so rows follow the order of the add calls: the two phone fields
    // are fields_[4] and fields_[5] and become rows 0 and 1 of section 1.
    for (size_t i = 0; i < fields_.size(); ++i) sections_[fields_[i].section].push_back(i);
}

// Names come in the order fieldAtIndex uses. They can repeat, since the home label names both a
// phone and an e-mail field, so the position identifies a field, not its name.
std::vector<std::string> ABNewPersonViewController::fieldNames() const {
    std::vector<std::string> names;
    for (const Field& f : fields_) names.push_back(f.name);
    return names;
}

Ref<UITextField> ABNewPersonViewController::fieldAtIndex(size_t index) const {
    return index < fields_.size() ? fields_[index].field : nullptr;
}

void ABNewPersonViewController::viewDidLoad() {
    ABNewPersonViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->done(); }, this));
    navigationItem()->setHidesBackButtonAnimated(true, false);
}

long ABNewPersonViewController::numberOfSectionsInTableView(UITableView&) { return (long)sections_.size(); }

long ABNewPersonViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    return section >= 0 && section < (long)sections_.size() ? (long)sections_[section].size() : 0;
}

std::optional<std::string> ABNewPersonViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    // The first section goes without a header.
    if (section <= 0 || section >= (long)std::size(kSectionTitles)) return std::nullopt;
    return AddressBookUILocalizedString(kSectionTitles[section]);
}

// Null for a path outside the table, which both callers test. The pointer leads into fields_ and
// holds only until that vector is changed.
const ABNewPersonViewController::Field* ABNewPersonViewController::fieldAt(NSIndexPath path) const {
    if (path.section < 0 || path.section >= (long)sections_.size()) return nullptr;
    const auto& rows = sections_[path.section];
    return path.row >= 0 && path.row < (long)rows.size() ? &fields_[rows[path.row]] : nullptr;
}

Ref<UITableViewCell> ABNewPersonViewController::tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath path) {
    // Each row keeps its own field, so cells are not shared between rows.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault);
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    if (const Field* f = fieldAt(path)) {
        // Refits the field to the cell's real width with 10 points free on each side. If the row
        // is asked for again, the same field moves to the new cell with its text.
        f->field->setFrame(CGRectMake(10, 8, cell->contentView()->bounds().size.width - 20, 28));
        cell->contentView()->addSubview(f->field);
    }
    return cell;
}

void ABNewPersonViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, false);
    // A tap beside the text field, but within its row, starts editing too.
    if (const Field* f = fieldAt(path)) f->field->becomeFirstResponder();
}

// Gives a person even when nothing was entered; `empty` tells the caller whether to use it.
// Nothing is added to a book here.
ABRecordRef ABNewPersonViewController::personFromFields(bool* empty) const {
    // With a parent group, the person is created in that group's source, so that both belong to
    // the same one.
    ABRecordRef source = parentGroup ? ABGroupCopySource(parentGroup) : nullptr;
    ABRecordRef person = source ? ABPersonCreateInSource(source) : ABPersonCreate();
    *empty = true;
    ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    ABMutableMultiValueRef mails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    ABMutableMultiValueRef urls = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    ABDictionary address;
    for (const Field& f : fields_) {
        const std::string& text = f.field->text();
        // Only a field with no characters is skipped; one holding just blanks counts as filled and
        // is stored as typed.
        if (text.empty()) continue;
        *empty = false;
        switch (f.property) {
        case kABPersonPhoneProperty: ABMultiValueAddValueAndLabel(phones, text, f.label); break;
        case kABPersonEmailProperty: ABMultiValueAddValueAndLabel(mails, text, f.label); break;
        case kABPersonURLProperty: ABMultiValueAddValueAndLabel(urls, text, f.label); break;
        // The address fields gather in one dictionary, so street and city become one address, not
        // two. The field's label is not used here: the entry is given the home label below, and an
        // address field with another label would be merged into it.
        case kABPersonAddressProperty: address[f.key] = text; break;
        default: ABRecordSetValue(person, f.property, text); break;
        }
    }
    // Lists without entries are not set, so the person does not get the property as an empty
    // multi-value.
    if (ABMultiValueGetCount(phones)) ABRecordSetValue(person, kABPersonPhoneProperty, phones);
    if (ABMultiValueGetCount(mails)) ABRecordSetValue(person, kABPersonEmailProperty, mails);
    if (ABMultiValueGetCount(urls)) ABRecordSetValue(person, kABPersonURLProperty, urls);
    if (!address.empty()) {
        ABMutableMultiValueRef addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        ABMultiValueAddValueAndLabel(addresses, address, kABHomeLabel);
        ABRecordSetValue(person, kABPersonAddressProperty, addresses);
    }
    return person;
}

void ABNewPersonViewController::done() {
    if (completed_) return;
    // The view is asked for only when loaded, as asking would load it; editing ends before the
    // fields are read.
    if (isViewLoaded()) view()->endEditing(true);
    lastSaveError_.reset();
    bool empty = true;
    ABRecordRef person = personFromFields(&empty);
    // Stays null unless every step of the save succeeds, so the delegate gets no person for an
    // empty form or a failed save; lastSaveError_ tells these two apart.
    ABRecordRef saved;
    if (!empty) {
        ABAddressBookRef book = addressBook ? addressBook : ABAddressBookCreate();
        NSError error;
        // The chain stops at the first failure, leaving that step's error in `error`. The save
        // comes last so that it covers both the new person and the group membership.
        bool ok = book && ABAddressBookAddRecord(book, person, &error) &&
                  (!parentGroup || ABGroupAddMember(parentGroup, person, &error)) &&
                  ABAddressBookSave(book, &error);
        if (ok) {
            saved = person;
        } else {
            // Leave nothing of the failed contact behind in the caller's handle; its other
            // unsaved changes stay as they were.
            if (book && ABRecordGetRecordID(person) == kABRecordInvalidID) ABAddressBookRemoveRecord(book, person);
            // Without a book no call has run to fill `error`, so a description is supplied here
            // for the log and for lastSaveError_.
            if (error.localizedDescription.empty()) error = NSError::make(kABAddressBookErrorDomain, 0, "no address book");
            NSLog("The new contact could not be saved: " + error.localizedDescription);
            lastSaveError_ = error;
        }
    }
    // Set before the delegate is called, so a call to done or cancel from inside the callback does
    // nothing. A failed save completes the form as well.
    completed_ = true;
    if (newPersonViewDelegate) newPersonViewDelegate->newPersonViewControllerDidCompleteWithNewPerson(*this, saved);
}

// Reports a null person, as an empty form does, and leaves the address book untouched.
void ABNewPersonViewController::cancel() {
    if (completed_) return;
    completed_ = true;
    if (isViewLoaded()) view()->endEditing(true);
    if (newPersonViewDelegate) newPersonViewDelegate->newPersonViewControllerDidCompleteWithNewPerson(*this, nullptr);
}
