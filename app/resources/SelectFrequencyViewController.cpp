// Interfaces of the repeat editor's two wheel screens ("SelectFrequencyViewController" and
// "PositionViewController"): a view with one picker across its top, the owner its data source
// and delegate, connected to the owner's wheel outlet.
#include "Classes/events/SelectFrequencyViewController.h"
#include "Classes/events/SetWeekViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

template <class Owner, Ref<UIPickerView> Owner::*outlet>
UINibObjects buildWheelScreen(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 0, frame.size.width, 216));
    picker->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    picker->showsSelectionIndicator = true;
    view->addSubview(picker);
    if (auto* controller = dynamic_cast<Owner*>(owner)) {
        picker->dataSource = controller;
        picker->delegate = controller;
        controller->*outlet = picker;
        controller->setView(view);
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration frequency(
    "SelectFrequencyViewController",
    buildWheelScreen<SelectFrequencyViewController, &SelectFrequencyViewController::frequencyPickerView>);
const UIInterfaceBuilderRegistration position(
    "PositionViewController", buildWheelScreen<SetWeekViewController, &SetWeekViewController::thePickerView>);
// The reminders' frequency screen has the same layout.
const UIInterfaceBuilderRegistration reminderFrequency(
    "BV_SelectFrequencyViewController",
    buildWheelScreen<SelectFrequencyViewController, &SelectFrequencyViewController::frequencyPickerView>);

} // namespace
