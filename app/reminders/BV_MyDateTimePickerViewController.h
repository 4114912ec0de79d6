#pragma once
// BV_MyDateTimePickerViewController: the due date and time picker of the reminder editor, one
// wheel of date, hour and minute from the interface file "BV_MyDateTimePickerViewController"
// ("-iPad" on tablets). It has no cancel: every time it leaves the screen it reports the
// wheel's date, which starts at currentDate, or now without one.
#include <optional>
#include <string>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIViewController.h"

class BV_MyDateTimePickerViewController;

class MyDateTimePickerViewControllerDelegate {
public:
    virtual ~MyDateTimePickerViewControllerDelegate() = default;
    virtual void selectDateDidFinishSelectedDate(BV_MyDateTimePickerViewController& picker, NSDate selectedDate) = 0;
};

class BV_MyDateTimePickerViewController : public UIViewController {
public:
    static constexpr const char* kNibName = "BV_MyDateTimePickerViewController";
    static constexpr const char* kTabletNibName = "BV_MyDateTimePickerViewController-iPad";

    // The wheel at currentDate (now when unset), a light grey background and, only when
    // usedAsModalView is set, the system Save button on the right.
    void viewDidLoad() override;
    // Reports the wheel's date to theDelegate.
    void viewWillDisappear(bool animated) override;
    // Reports the wheel's date and dismisses the picker.
    void doneAction();

    Ref<UIDatePicker> datePicker; // outlet of the interface file
    // The opener, below this screen on the navigation stack, outlives it.
    MyDateTimePickerViewControllerDelegate* theDelegate = nullptr;
    std::string theTitle;
    bool usedAsModalView = false;
    std::optional<NSDate> currentDate;

private:
    void report();
};
