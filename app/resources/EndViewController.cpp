// Interfaces of the end-of-repetition screen ("EndViewController" and "EndViewController-iPad"):
// a grouped table of its three choices that does not scroll, with the date wheel below them in
// the table's footer, connected to the owner's thePickerView and sending dateAction when it turns. The tablet's
// wheel is narrower and centred in the wider screen.
#include "Classes/events/EndViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildEndScreen(UIResponder* owner, bool tablet) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto table = std::make_shared<UITableView>(frame, UITableViewStyleGrouped);
    table->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    table->scrollEnabled = false;
    const CGFloat width = tablet ? std::min<CGFloat>(frame.size.width, 540) : frame.size.width;
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, 236));
    footer->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    auto picker = std::make_shared<UIDatePicker>(CGRectMake((frame.size.width - width) / 2, 20, width, 216));
    picker->datePickerMode = UIDatePickerModeDate;
    picker->autoresizingMask = tablet ? UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                                      : UIViewAutoresizingFlexibleWidth;
    footer->addSubview(picker);
    table->setTableFooterView(footer);
    if (auto* controller = dynamic_cast<EndViewController*>(owner)) {
        table->setDataSource(controller);
        table->setDelegate(controller);
        controller->thePickerView = picker;
        controller->setTableView(table);
        picker->addTargetActionForControlEvents(
            controller, [controller](UIControl*) { controller->dateAction(); }, UIControlEventValueChanged);
    }
    return UINibObjects{table};
}

const UIInterfaceBuilderRegistration phone("EndViewController",
                                           [](UIResponder* owner, const PlistValue&) { return buildEndScreen(owner, false); });
const UIInterfaceBuilderRegistration tablet("EndViewController-iPad",
                                            [](UIResponder* owner, const PlistValue&) { return buildEndScreen(owner, true); });
// The reminders' end screen has the same layout.
const UIInterfaceBuilderRegistration reminderPhone("BV_EndViewController",
                                                   [](UIResponder* owner, const PlistValue&) { return buildEndScreen(owner, false); });
const UIInterfaceBuilderRegistration reminderTablet("BV_EndViewController-iPad",
                                                    [](UIResponder* owner, const PlistValue&) { return buildEndScreen(owner, true); });

} // namespace
