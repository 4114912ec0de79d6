/*
 * Maps eight wheel rows to phone labels and back, with the chosen label living in the SMS options
 * sheet rather than in this picker. Loading and each appearance look up the row for the sheet's
 * label and fall back to Mobile, a turn writes the new label to the sheet, and leaving stores the
 * sheet's label in the setup dictionary. The sheet is held weakly, so each use locks it first and
 * does without it when it is gone.
 */
#include "Classes/contacts/SelectPhoneLabelViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/SettingsFile.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "addressbook/ABPerson.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"

namespace {
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

// The position in this list is the row number. The switch in storedLabelForRow and the results of
// rowForLabel follow the same order, so a new or moved title means changing all three.
const std::vector<std::string>& SelectPhoneLabelViewController::rowTitles() {
    static const std::vector<std::string> titles{"All", "Home", "iPhone", "iPhone & Mobile",
                                                 "Main", "Mobile", "Other", "Work"};
    return titles;
}

std::string SelectPhoneLabelViewController::storedLabelForRow(long row) {
    switch (row) {
    case 0: return NSLocalizedString("All");
    case 1: return kABHomeLabel;
    case 2: return kABPersonPhoneIPhoneLabel;
    // The combined row joins two labels in one string. rowForLabel finds both parts in it and so
    // returns 3 again.
    case 3: return std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel;
    case 4: return kABPersonPhoneMainLabel;
    case 5: return kABPersonPhoneMobileLabel;
    case 6: return kABOtherLabel;
    // Row 7 lands here, as does any number outside 0 to 7.
    default: return kABWorkLabel;
    }
}

std::optional<long> SelectPhoneLabelViewController::rowForLabel(const std::optional<std::string>& phoneLabel) {
    if (!phoneLabel) return std::nullopt;
    const std::string& l = *phoneLabel;
    // Both flags are worked out first because the combined label contains each of the single ones.
    // iPhone alone gives row 2, both give row 3, and Mobile alone gives row 5; testing for Mobile
    // before the pair would turn a stored row 3 into row 5.
    const bool iPhone = contains(l, kABPersonPhoneIPhoneLabel), mobile = contains(l, kABPersonPhoneMobileLabel);
    if (contains(l, NSLocalizedString("All"))) return 0;
    if (contains(l, kABHomeLabel)) return 1;
    if (iPhone && !mobile) return 2;
    if (iPhone && mobile) return 3;
    if (contains(l, kABPersonPhoneMainLabel)) return 4;
    if (mobile) return 5;
    if (contains(l, kABOtherLabel)) return 6;
    if (contains(l, kABWorkLabel)) return 7;
    return std::nullopt;
}

void SelectPhoneLabelViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (phoneLabelPickerView) {
        phoneLabelPickerView->dataSource = this;
        phoneLabelPickerView->delegate = this;
        phoneLabelPickerView->reloadAllComponents();
    }
    if (label) label->setText(NSLocalizedString("Label:"));
    setWheel();
}

void SelectPhoneLabelViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    setWheel();
}

void SelectPhoneLabelViewController::setWheel() {
    auto sheet = theSMSoptionController.lock();
    std::optional<long> row = rowForLabel(sheet ? sheet->phoneLabel : std::nullopt);
    // An absent or unknown label becomes Mobile, row 5, in the sheet too, so that wheel and sheet
    // agree. Without a sheet only the wheel moves.
    if (!row) {
        if (sheet) sheet->phoneLabel = std::string(kABPersonPhoneMobileLabel);
        row = 5;
    }
    if (phoneLabelPickerView) phoneLabelPickerView->selectRowInComponentAnimated(*row, 0, true);
}

void SelectPhoneLabelViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    auto sheet = theSMSoptionController.lock();
    if (!sheet) return;
    // Guarantees a value for the dereference below, even if the label was cleared after the wheel
    // was set.
    if (!sheet->phoneLabel) sheet->phoneLabel = std::string(kABPersonPhoneMobileLabel);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    const std::string value = *sheet->phoneLabel;
    app->writeSetupDictionary([&](PlistValue& d) { d.setObjectForKey("phoneLabel", value); });
}

long SelectPhoneLabelViewController::numberOfComponentsInPickerView(UIPickerView&) { return 1; }

long SelectPhoneLabelViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long) {
    return (long)rowTitles().size();
}

std::optional<std::string> SelectPhoneLabelViewController::pickerViewTitleForRowForComponent(UIPickerView&, long row,
                                                                                            long) {
    // The negative test must come first, because the cast to size_t would turn -1 into a huge
    // number.
    if (row < 0 || (size_t)row >= rowTitles().size()) return std::nullopt;
    return NSLocalizedString(rowTitles()[row]);
}

void SelectPhoneLabelViewController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long) {
    // The file is not written here; the sheet's value is stored when the picker disappears.
    if (auto sheet = theSMSoptionController.lock()) sheet->phoneLabel = storedLabelForRow(row);
}
