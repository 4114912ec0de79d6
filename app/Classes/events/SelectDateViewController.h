#pragma once
// The start-date picker of the duplicate-events search: one date wheel, shown modally in a
// navigation controller of its own with a Save button. It has no cancel: every time the screen
// disappears it reports the wheel's date to its delegate. With `currentField` the localized
// "From" or "To", turning the wheel also writes the events list's range at once.
//
// The delegate is held weakly: the opener outlives the picker it presents, and a strong back
// reference would keep both alive.
#include <optional>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIViewController.h"

class SelectDateViewController;

// The date pickers' wheel turned: with `field` the localized "From" or "To", the date becomes
// the events list's From or To date; any other field, or none, writes nothing.
void writeEventsListDateForField(const std::optional<std::string>& field, NSDate date);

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
    // The wheel turned: writes the events list's From or To date as currentField says.
    void dateAction();

    void setCurrentDate(std::optional<NSDate> date) { currentDate = date; }
    void setUsedAsModalView(bool modal) { usedAsModalView = modal; }
    void setTheDelegate(const Ref<SelectDateViewControllerDelegate>& delegate) { theDelegate = delegate; }
    void setCurrentField(std::optional<std::string> field) { currentField = std::move(field); }

    Ref<UIDatePicker> datePicker; // outlet of the interface file "SelectDateViewController"
    std::optional<std::string> currentField;
    std::optional<NSDate> currentDate;
    WeakRef<SelectDateViewControllerDelegate> theDelegate;
    bool usedAsModalView = false;

protected:
    // Tells the delegate the wheel's date as the view disappears; a copy of this picker with a
    // delegate of its own reports there instead.
    virtual void reportWheelDate(NSDate date);
};
