// Interface of the start-date picker: a view holding one date wheel across its top,
// connected to the owner's datePicker.
#include "Classes/events/SelectDateViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildSelectDate(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, frame.size.width, 216));
    picker->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    view->addSubview(picker);
    if (auto* controller = dynamic_cast<SelectDateViewController*>(owner)) {
        controller->setView(view);
        controller->datePicker = picker;
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration registration("SelectDateViewController", buildSelectDate);

} // namespace
