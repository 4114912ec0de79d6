/*
 * Offers the repeat frequency on a one-column wheel whose row numbers double as the editor's
 * frequency values. The wheel is set from the editor on load and on each appearance, and a turn
 * writes the row back at once.
 */
#include "Classes/events/SelectFrequencyViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIColor.h"
#include "uikit/UIView.h"

namespace {
// The order matters: the index is stored as the frequency, so Daily is 0, Weekly 1 and Monthly 2.
const char* const kFrequencies[] = {"Daily", "Weekly", "Monthly"};
}

void SelectFrequencyViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("Frequency"));
    view()->backgroundColor = UIColor::groupTableViewBackgroundColor();
    showEditorsFrequency();
}

void SelectFrequencyViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    showEditorsFrequency();
}

// A yearly rule has no row: the wheel rests on Monthly, the nearest, and the editor keeps
// Yearly until the wheel is turned.
void SelectFrequencyViewController::showEditorsFrequency() {
    if (!theRecurrencyViewController || !frequencyPickerView) return;
    const int frequency = theRecurrencyViewController->theFrequency;
    // Frequencies 0 to 2 pass through as the row; 3 becomes row 2, because row 3 does not exist.
    frequencyPickerView->selectRowInComponentAnimated(frequency == 3 ? 2 : frequency, 0, true);
}

long SelectFrequencyViewController::numberOfComponentsInPickerView(UIPickerView&) { return 1; }

long SelectFrequencyViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long) { return 3; }

std::optional<std::string> SelectFrequencyViewController::pickerViewTitleForRowForComponent(UIPickerView&, long row,
                                                                                            long) {
    if (row < 0 || row > 2) return std::nullopt;
    return NSLocalizedString(kFrequencies[row]);
}

void SelectFrequencyViewController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long) {
    theFrequency = int(row);
    if (theRecurrencyViewController) theRecurrencyViewController->theFrequency = int(row);
}
