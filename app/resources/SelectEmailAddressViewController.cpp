// Interfaces of the group mail's address picker ("SelectEmailAddressViewController" and its
// "-iPad" variant): the "Label:" text above the wheels, connected to the owner's label and
// emailAddressPickerView outlets; the owner is the wheels' delegate and data source.
#include "Classes/contacts/SelectEmailAddressViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildAddressPicker(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view->backgroundColor = UIColor::groupTableViewBackgroundColor();
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, frame.size.width - 40, 24));
    label->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    label->backgroundColor = UIColor::clearColor();
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 56, frame.size.width, 216));
    picker->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    view->addSubview(label);
    view->addSubview(picker);
    if (auto* controller = dynamic_cast<SelectEmailAddressViewController*>(owner)) {
        controller->setView(view);
        controller->label = label;
        controller->emailAddressPickerView = picker;
        picker->delegate = controller;
        picker->dataSource = controller;
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration registration("SelectEmailAddressViewController", buildAddressPicker);
const UIInterfaceBuilderRegistration padRegistration("SelectEmailAddressViewController-iPad", buildAddressPicker);

} // namespace
