#pragma once
// The start-date picker of the duplicate-events search: one date wheel, shown modally in a
// navigation controller of its own with a Save button. It has no cancel: every time the screen
// disappears it reports the wheel's date to its delegate.
#include <optional>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIViewController.h"

class SelectDateViewController;

class SelectDateViewControllerDelegate {
public:
    virtual ~SelectDateViewControllerDelegate() = default;
    // The picker disappeared with `selectedDate` on its wheel.
    virtual void selectDateDidFinishSelectedDate(SelectDateViewController& picker, NSDate selectedDate) {
        (void)picker;
        (void)selectedDate;
    }
};

class SelectDateViewController : public UIViewController {
public:
    // Title: the localized "Date".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    // Dismisses the presented screen, animated.
    void doneAction();
    // The wheel in the current locale at currentDate (now when unset), a light grey background,
    // and, when usedAsModalView is set, the system Save button on the right.
    void viewDidLoad() override;
    // Reports the wheel's date to theDelegate (nothing without one).
    void viewWillDisappear(bool animated) override;

    void setCurrentDate(std::optional<NSDate> date) { currentDate = date; }
    void setUsedAsModalView(bool modal) { usedAsModalView = modal; }
    void setTheDelegate(Ref<SelectDateViewControllerDelegate> delegate) { theDelegate = std::move(delegate); }

    Ref<UIDatePicker> datePicker; // outlet of the interface file "SelectDateViewController"
    std::optional<NSDate> currentDate;
    Ref<SelectDateViewControllerDelegate> theDelegate;
    bool usedAsModalView = false;
};
