// Interfaces of the repeat editor's two number screens ("SetRecurrenceTimeViewController" and
// "InputNumberViewController"): a row of a label, a short number field and a second label near
// the top of the view, above where the number pad rises.
#include "Classes/events/InputNumberViewController.h"
#include "Classes/events/SetRecurrenceTimeViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

template <class Owner>
UINibObjects buildNumberScreen(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    auto label1 = std::make_shared<UILabel>(CGRectMake(20, 40, 70, 31));
    auto field = std::make_shared<UITextField>(CGRectMake(95, 40, 80, 31));
    field->borderStyle = UITextBorderStyleRoundedRect;
    auto label2 = std::make_shared<UILabel>(CGRectMake(185, 40, 115, 31));
    view->addSubview(label1);
    view->addSubview(field);
    view->addSubview(label2);
    if (auto* controller = dynamic_cast<Owner*>(owner)) {
        controller->label1 = label1;
        controller->label2 = label2;
        controller->theTextField = field;
        controller->setView(view);
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration interval("SetRecurrenceTimeViewController",
                                              buildNumberScreen<SetRecurrenceTimeViewController>);
const UIInterfaceBuilderRegistration count("InputNumberViewController",
                                           buildNumberScreen<InputNumberViewController>);
// The reminders' number screens have the same layout.
const UIInterfaceBuilderRegistration reminderInterval("BV_SetRecurrenceTimeViewController",
                                                      buildNumberScreen<SetRecurrenceTimeViewController>);
const UIInterfaceBuilderRegistration reminderCount("BV_InputNumberViewController",
                                                   buildNumberScreen<InputNumberViewController>);

} // namespace
