// Interfaces of the two date pickers ("SelectDateViewController" and
// "KW_SelectDateViewController"): a view holding one date wheel across its top, connected to
// the owner's datePicker, which sends dateAction when it turns.
#include "Classes/events/KW_SelectDateViewController.h"
#include "Classes/events/SelectDateViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

template <class Owner>
UINibObjects buildDateWheel(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, frame.size.width, 216));
    picker->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    view->addSubview(picker);
    if (auto* controller = dynamic_cast<Owner*>(owner)) {
        controller->setView(view);
        controller->datePicker = picker;
        picker->addTargetActionForControlEvents(
            controller, [controller](UIControl*) { controller->dateAction(); }, UIControlEventValueChanged);
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration registration("SelectDateViewController",
                                                  buildDateWheel<SelectDateViewController>);
const UIInterfaceBuilderRegistration kwRegistration("KW_SelectDateViewController",
                                                    buildDateWheel<KW_SelectDateViewController>);

} // namespace
