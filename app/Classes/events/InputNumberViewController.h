#pragma once
// The number of occurrences of an end "After" N times, typed on the number pad and written into
// the editor when the screen is left.
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UILabel.h"
#include "uikit/UITextField.h"
#include "uikit/UIViewController.h"

class InputNumberViewController : public UIViewController, public UITextFieldDelegate {
public:
    // Title "After".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    // "After" ... "time(s)"; an empty field whose placeholder is the count (0 when negative),
    // taking the keyboard.
    void viewDidLoad() override;
    // The editor's count becomes the field's number (the placeholder's when 0 or empty).
    void viewWillDisappear(bool animated) override;

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField& textField, NSRange range,
                                                                 const std::string& string) override;

    Ref<UILabel> label1, label2;  // outlets
    Ref<UITextField> theTextField; // outlet
    Ref<RecurrenceRuleEditor> theRecurrencyViewController;
};
