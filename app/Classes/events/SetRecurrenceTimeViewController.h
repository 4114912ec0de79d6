#pragma once
// The repeat editor's interval: "Every" N "day(s)" (or weeks, months, years), typed on the
// number pad and written into the editor when the screen is left.
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UILabel.h"
#include "uikit/UITextField.h"
#include "uikit/UIViewController.h"

class SetRecurrenceTimeViewController;

class SetRecurrenceTimeViewControllerrDelegate {
public:
    virtual ~SetRecurrenceTimeViewControllerrDelegate() = default;
    virtual void setRecurrenceTimeDidFinishSetInterval(SetRecurrenceTimeViewController& sender, int interval) {
        (void)sender;
        (void)interval;
    }
};

class SetRecurrenceTimeViewController : public UIViewController, public UITextFieldDelegate {
public:
    // Title "Time"; the labels by the editor's frequency; the field with the interval, its
    // placeholder the interval (1 when the editor's count is negative), taking the keyboard.
    void viewDidLoad() override;
    // The editor's interval becomes the field's number (the placeholder's when 0 or empty).
    void viewWillDisappear(bool animated) override;

    bool textFieldShouldEndEditing(UITextField& textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField& textField, NSRange range,
                                                                 const std::string& string) override;

    Ref<UILabel> label1, label2;  // outlets
    Ref<UITextField> theTextField; // outlet
    Ref<RecurrenceRuleEditor> theRecurrencyViewController;
    Ref<SetRecurrenceTimeViewControllerrDelegate> theDelegate; // left unset by the editors
};
