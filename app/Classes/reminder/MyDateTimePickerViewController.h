#pragma once
// MyDateTimePickerViewController: the older due date and time picker, the reminder editor's
// picker from the interface files "MyDateTimePickerViewController" and its "-iPad" variant.
#include "reminders/BV_MyDateTimePickerViewController.h"

class MyDateTimePickerViewController : public BV_MyDateTimePickerViewController {
public:
    static constexpr const char* kNibName = "MyDateTimePickerViewController";
    static constexpr const char* kTabletNibName = "MyDateTimePickerViewController-iPad";
};
