/*
 * Translates between picker wheels and two strings held by the app delegate. Loading and each
 * appearance turn the strings into rows by substring search, a turned wheel writes its string back
 * at once, and leaving the screen fills in absent strings and stores both. useEmailLabelOnly
 * changes what component 0 means, so the methods for counts, titles, selection and wheel positions
 * must all branch on it alike. Set it before the view loads, because the picker is told to reload
 * there.
 */
#include "Classes/contacts/SelectEmailAddressViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/SettingsFile.h"
#include "addressbook/ABPerson.h"
#include "foundation/NSBundle.h"

namespace {

const char* const kFieldRows[] = {"To:", "Cc:", "Bcc:", "None"};
const char* const kLabelRows[] = {"All", "Home", "Work", "Other", "None"};
// Indexed by the field wheel's rows 0 to 2. Row 3, "None", has no entry because it is stored as an
// absent string.
const char* const kFieldLinks[] = {"mailto:", "?cc=", "mailto:?bcc="};
// Row 0 is null because "All" is localized at run time. The selection code handles row 0 before it
// indexes this table, since a null pointer must not be assigned to a std::string.
const char* const kStoredLabels[] = {nullptr, kABHomeLabel, kABWorkLabel, kABOtherLabel};

// An absent text contains nothing, so callers need no check of their own.
bool contains(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
}

} // namespace

void SelectEmailAddressViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (emailAddressPickerView) {
        emailAddressPickerView->delegate = this;
        emailAddressPickerView->dataSource = this;
        emailAddressPickerView->showsSelectionIndicator = true;
        emailAddressPickerView->reloadAllComponents();
    }
    setWheelsToStoredValues(true);
}

void SelectEmailAddressViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Repeated on each appearance so that the wheels also follow strings that changed after the
    // view was loaded.
    setWheelsToStoredValues(true);
}

void SelectEmailAddressViewController::setWheelsToStoredValues(bool animated) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    long fieldRow = 3;
    // The order of the tests matters: "mailto:?bcc=" also contains "mailto:", so testing "mailto:"
    // first would show a stored Bcc as row 0, "To:". A string that matches no fragment, such as
    // the "None" written on leaving, keeps row 3.
    if (!app->mailLinkString) fieldRow = 3;
    else if (contains(app->mailLinkString, "mailto:?bcc=")) fieldRow = 2;
    else if (contains(app->mailLinkString, "mailto:")) fieldRow = 0;
    else if (contains(app->mailLinkString, "?cc=")) fieldRow = 1;
    long labelRow = 0;
    // "None" counts as a label only in label-only mode. With two wheels a stored "None" falls
    // through to the last branch, which rewrites labelString to "All" and leaves row 0.
    if (contains(app->labelString, NSLocalizedString("All"))) labelRow = 0;
    else if (contains(app->labelString, kABHomeLabel)) labelRow = 1;
    else if (contains(app->labelString, kABWorkLabel)) labelRow = 2;
    else if (contains(app->labelString, kABOtherLabel)) labelRow = 3;
    else if (useEmailLabelOnly && contains(app->labelString, NSLocalizedString("None"))) labelRow = 4;
    else app->labelString = NSLocalizedString("All");
    // With the field wheel at "None" the label wheel is shown at "All"; labelString is not changed
    // here.
    if (!useEmailLabelOnly && fieldRow == 3) labelRow = 0;
    if (emailAddressPickerView) {
        if (useEmailLabelOnly) {
            emailAddressPickerView->selectRowInComponentAnimated(labelRow, 0, animated);
        } else {
            emailAddressPickerView->selectRowInComponentAnimated(fieldRow, 0, animated);
            emailAddressPickerView->selectRowInComponentAnimated(labelRow, 1, animated);
        }
    }
    if (label) label->setText(NSLocalizedString("Label:"));
}

long SelectEmailAddressViewController::numberOfComponentsInPickerView(UIPickerView&) {
    return useEmailLabelOnly ? 1 : 2;
}

long SelectEmailAddressViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long component) {
    // Label-only mode adds the fifth row, "None". Titles and selection use the same limits, five
    // rows here and four per wheel otherwise.
    if (useEmailLabelOnly) return component == 0 ? 5 : 0;
    return component == 0 || component == 1 ? 4 : 0;
}

std::optional<std::string> SelectEmailAddressViewController::pickerViewTitleForRowForComponent(UIPickerView&, long row,
                                                                                              long component) {
    if (row < 0) return std::nullopt;
    const bool fieldWheel = !useEmailLabelOnly && component == 0;
    if (fieldWheel) return row < 4 ? std::optional<std::string>(NSLocalizedString(kFieldRows[row])) : std::nullopt;
    return row < (useEmailLabelOnly ? 5 : 4) ? std::optional<std::string>(NSLocalizedString(kLabelRows[row]))
                                             : std::nullopt;
}

void SelectEmailAddressViewController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long component) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || row < 0) return;
    if (!useEmailLabelOnly && component == 0) {
        if (row < 3) app->mailLinkString = kFieldLinks[row];
        else app->mailLinkString.reset();
        return;
    }
    if (row == 0) app->labelString = NSLocalizedString("All");
    else if (row < 4) app->labelString = kStoredLabels[row];
    else if (useEmailLabelOnly && row == 4) app->labelString = NSLocalizedString("None");
}

void SelectEmailAddressViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Choosing "None" on the field wheel leaves the string absent, so it gets a text here and can
    // be dereferenced below.
    if (!app->mailLinkString) app->mailLinkString = NSLocalizedString("None");
    if (!app->labelString) app->labelString = NSLocalizedString("All");
    // The callback captures these locals by reference, so it has to run before this method
    // returns.
    const std::string link = *app->mailLinkString, labelText = *app->labelString;
    app->writeSetupDictionary([&](PlistValue& d) {
        d.setObjectForKey("mailLinkString", link);
        d.setObjectForKey("labelString", labelText);
    });
}
