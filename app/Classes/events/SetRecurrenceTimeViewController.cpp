/*
 * Shows the repeat interval of a shared editor in a text field and writes the typed number back.
 * Loading the view copies the editor's values into the labels and the field, each edit is filtered
 * while typing, and leaving the screen stores the result. The editor has to be assigned before the
 * view loads, or the labels and the field are left unfilled.
 */
#include "Classes/events/SetRecurrenceTimeViewController.h"

#include "Classes/events/RecurrencePickerCommon.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UIView.h"

void SetRecurrenceTimeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("Time"));
    view()->backgroundColor = UIColor::groupTableViewBackgroundColor();
    if (!theRecurrencyViewController) return;
    const RecurrenceRuleEditor& editor = *theRecurrencyViewController;
    if (label1) label1->setText(NSLocalizedString("Every"));
    static const char* const units[] = {"day(s)", "week(s)", "month(s)", "year(s)"};
    // theFrequency indexes the unit texts, 0 for days up to 3 for years, so 1 gives "week(s)". The
    // range test keeps other values from reading past the array; they leave the label's text
    // alone.
    if (label2 && editor.theFrequency >= 0 && editor.theFrequency <= 3)
        label2->setText(NSLocalizedString(units[editor.theFrequency]));
    if (!theTextField) return;
    UITextField& field = *theTextField;
    field.adjustsFontSizeToFitWidth = true;
    field.textColor = UIColor::blackColor();
    field.backgroundColor = UIColor::clearColor();
    field.borderStyle = UITextBorderStyleRoundedRect;
    field.keyboardType = UIKeyboardTypeNumberPad;
    field.returnKeyType = UIReturnKeyNext;
    field.autocorrectionType = UITextAutocorrectionTypeNo;
    field.autocapitalizationType = UITextAutocapitalizationTypeNone;
    field.textAlignment = UITextAlignmentLeft;
    field.tag = 0;
    field.clearButtonMode = UITextFieldViewModeNever;
    field.setEnabled(true);
    field.delegate = this;
    field.placeholder = stringWithFormat("%i", editor.endOccurrenceCount < 0 ? 1 : editor.theInterval);
    field.setText(stringWithFormat("%i", editor.theInterval));
    field.becomeFirstResponder();
}

bool SetRecurrenceTimeViewController::textFieldShouldEndEditing(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// The test sees only the inserted text, not what the whole field would then hold.
bool SetRecurrenceTimeViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField&, NSRange, const std::string& string) {
    return RecurrenceFieldAcceptsText(string);
}

// The interval is stored whenever the view goes away, also when another screen covers it.
void SetRecurrenceTimeViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (theRecurrencyViewController && theTextField)
        theRecurrencyViewController->theInterval = RecurrenceFieldNumber(*theTextField);
}
