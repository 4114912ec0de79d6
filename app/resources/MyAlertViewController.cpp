// Interface of the event tools' help screen ("MyAlertViewController"): a white view with two
// labels, one above the other near the top, connected to the owner's label1 and label2.
#include "Classes/events/MyAlertViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildHelpInstructions(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view->backgroundColor = UIColor::whiteColor();
    auto label1 = std::make_shared<UILabel>(CGRectMake(20, 40, frame.size.width - 40, 30));
    auto label2 = std::make_shared<UILabel>(CGRectMake(20, 80, frame.size.width - 40, 50));
    for (const Ref<UILabel>& label : {label1, label2}) {
        label->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        view->addSubview(label);
    }
    label1->setText("Label");
    label2->setText("Label");
    if (auto* controller = dynamic_cast<MyAlertViewController*>(owner)) {
        controller->setView(view);
        controller->label1 = label1;
        controller->label2 = label2;
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration registration("MyAlertViewController", buildHelpInstructions);

} // namespace
