// Interfaces of the two date pickers ("SelectDateViewController" and
// "KW_SelectDateViewController", each with its "-iPad" variant): a view holding one date wheel
// across its top, connected to the owner's datePicker, which sends dateAction when it turns.
// On a phone the wheel spans the screen's width; on a tablet it keeps the wheel's own width,
// centred at the top, and stays centred when the tablet turns.
#include "Classes/events/KW_SelectDateViewController.h"
#include "Classes/events/SelectDateViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

// The wheel's own width, the whole phone screen's.
constexpr CGFloat kWheelWidth = 320;
constexpr CGFloat kWheelHeight = 216;

template <class Owner>
UINibObjects buildDateWheel(UIResponder* owner, bool tablet) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    const CGFloat width = tablet ? kWheelWidth : frame.size.width;
    auto picker = std::make_shared<UIDatePicker>(
        CGRectMake(tablet ? (frame.size.width - width) / 2 : 0, 0, width, kWheelHeight));
    picker->autoresizingMask = tablet ? UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                                      : UIViewAutoresizingFlexibleWidth;
    view->addSubview(picker);
    if (auto* controller = dynamic_cast<Owner*>(owner)) {
        controller->setView(view);
        controller->datePicker = picker;
        picker->addTargetActionForControlEvents(
            controller, [controller](UIControl*) { controller->dateAction(); }, UIControlEventValueChanged);
    }
    return UINibObjects{view};
}

template <class Owner, bool tablet>
UINibObjects build(UIResponder* owner, const PlistValue&) {
    return buildDateWheel<Owner>(owner, tablet);
}

const UIInterfaceBuilderRegistration registration("SelectDateViewController",
                                                  build<SelectDateViewController, false>);
const UIInterfaceBuilderRegistration tabletRegistration("SelectDateViewController-iPad",
                                                        build<SelectDateViewController, true>);
const UIInterfaceBuilderRegistration kwRegistration("KW_SelectDateViewController",
                                                    build<KW_SelectDateViewController, false>);
const UIInterfaceBuilderRegistration kwTabletRegistration("KW_SelectDateViewController-iPad",
                                                          build<KW_SelectDateViewController, true>);
// The reminders module's copy of the start-date picker has the same view.
const UIInterfaceBuilderRegistration bvRegistration("BV_SelectDateViewController",
                                                    build<SelectDateViewController, false>);
const UIInterfaceBuilderRegistration bvTabletRegistration("BV_SelectDateViewController-iPad",
                                                          build<SelectDateViewController, true>);

} // namespace
