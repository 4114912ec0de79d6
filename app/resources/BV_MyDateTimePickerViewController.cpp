// Interfaces of the reminder due-date picker ("BV_MyDateTimePickerViewController" and its
// "-iPad" variant, and the older picker's "MyDateTimePickerViewController" and its "-iPad"): a view holding one wheel of date, hour and minute across its top,
// connected to the owner's datePicker; on a tablet the wheel is centred and narrower.
#include "Classes/reminder/MyDateTimePickerViewController.h"
#include "reminders/BV_MyDateTimePickerViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildDateTimeWheel(UIResponder* owner, bool tablet) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    const CGFloat width = tablet ? std::min<CGFloat>(frame.size.width, 480) : frame.size.width;
    auto picker = std::make_shared<UIDatePicker>(CGRectMake((frame.size.width - width) / 2, 0, width, 216));
    picker->datePickerMode = UIDatePickerModeDateAndTime;
    picker->autoresizingMask = tablet ? UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                                      : UIViewAutoresizingFlexibleWidth;
    view->addSubview(picker);
    if (auto* controller = dynamic_cast<BV_MyDateTimePickerViewController*>(owner)) {
        controller->setView(view);
        controller->datePicker = picker;
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration phone(BV_MyDateTimePickerViewController::kNibName,
                                           [](UIResponder* owner, const PlistValue&) { return buildDateTimeWheel(owner, false); });
const UIInterfaceBuilderRegistration tablet(BV_MyDateTimePickerViewController::kTabletNibName,
                                            [](UIResponder* owner, const PlistValue&) { return buildDateTimeWheel(owner, true); });
const UIInterfaceBuilderRegistration olderPhone(MyDateTimePickerViewController::kNibName,
                                                [](UIResponder* owner, const PlistValue&) { return buildDateTimeWheel(owner, false); });
const UIInterfaceBuilderRegistration olderTablet(MyDateTimePickerViewController::kTabletNibName,
                                                 [](UIResponder* owner, const PlistValue&) { return buildDateTimeWheel(owner, true); });

} // namespace
