#pragma once
// The date wheel pushed by the events filter (From and To, date only) and by the copy-and-move
// screen (the target date, date and time). It has no buttons of its own: it reports the wheel's
// date to its delegate every time it disappears, and with `currentField` the localized "From"
// or "To" it writes the events list's range while the wheel turns.
#include <optional>
#include <string>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIViewController.h"

class KW_SelectDateViewController;

class KW_SelectDateViewControllerDelegate {
public:
    virtual ~KW_SelectDateViewControllerDelegate() = default;
    virtual void selectDateDidFinishSelectedDate(KW_SelectDateViewController& sender, NSDate selectedDate) {
        (void)sender;
        (void)selectedDate;
    }
};

class KW_SelectDateViewController : public UIViewController {
public:
    // Title: the localized "Date".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    // The wheel in theMode at currentDate (now when unset).
    void viewDidLoad() override;
    // Reports the wheel's date to theDelegate (nothing without one).
    void viewWillDisappear(bool animated) override;
    // The wheel turned: writes the events list's From or To date as currentField says.
    void dateAction();

    Ref<UIDatePicker> datePicker; // outlet of the interface file "KW_SelectDateViewController"
    std::optional<std::string> currentField;
    std::optional<NSDate> currentDate;
    // Held weakly: the screen that pushes the wheel outlives it.
    WeakRef<KW_SelectDateViewControllerDelegate> theDelegate;
    // The wheel's mode: 1 date, 2 date and time.
    long theMode = UIDatePickerModeDateAndTime;
};
