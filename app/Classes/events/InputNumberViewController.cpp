/*
 * Lets the user type how often a recurrence repeats, starting from the editor's endOccurrenceCount
 * and storing the result there as the screen goes away.
 */
#include "Classes/events/InputNumberViewController.h"

#include "Classes/events/RecurrencePickerCommon.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UIView.h"

void InputNumberViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    setTitle(NSLocalizedString("After"));
}

void InputNumberViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->backgroundColor = UIColor::groupTableViewBackgroundColor();
    if (label1) label1->setText(NSLocalizedString("After"));
    if (label2) label2->setText(NSLocalizedString("time(s)"));
    // Without the field there is nothing to set up, and viewWillDisappear then leaves the editor's
    // count alone.
    if (!theTextField) return;
    theTextField->keyboardType = UIKeyboardTypeNumberPad;
    theTextField->delegate = this;
    // The old count goes into the placeholder, not the text, so typing replaces it without
    // deleting first. A count of -1, or no editor, shows "0".
    const int count = theRecurrencyViewController ? theRecurrencyViewController->endOccurrenceCount : 0;
    theTextField->placeholder = stringWithFormat("%i", count >= 0 ? count : 0);
    theTextField->becomeFirstResponder();
}

// Called because viewDidLoad makes this screen the field's delegate; returning false drops the
// typed or pasted text.
bool InputNumberViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange,
                                                                                       const std::string& string) {
    return RecurrenceFieldAcceptsText(string);
}

void InputNumberViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (theRecurrencyViewController && theTextField)
        theRecurrencyViewController->endOccurrenceCount = RecurrenceFieldNumber(*theTextField);
}
