// Interface of the phone-label picker: the "Label:" caption over one wheel, connected to the
// owner's label and phoneLabelPickerView.
#include "Classes/contacts/SelectPhoneLabelViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildPhoneLabelPicker(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view->backgroundColor = UIColor::groupTableViewBackgroundColor();
    // The caption leaves a 20-point margin on both sides, so a 320-point frame gives it 280
    // points. It ends at y = 44, 16 points above the wheel.
    auto caption = std::make_shared<UILabel>(CGRectMake(20, 20, frame.size.width - 40, 24));
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 60, frame.size.width, 216));
    picker->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    view->addSubview(caption);
    view->addSubview(picker);
    // The cast gives null for an owner of another class or for no owner; the view is then still
    // built and returned, with no outlets set.
    if (auto* controller = dynamic_cast<SelectPhoneLabelViewController*>(owner)) {
        controller->setView(view);
        controller->label = caption;
        controller->phoneLabelPickerView = picker;
    }
    return UINibObjects{view};
}

// Constructed during static initialization, which ties the name to the builder without any call
// from elsewhere in this file.
const UIInterfaceBuilderRegistration registration("SelectPhoneLabelViewController", buildPhoneLabelPicker);

} // namespace
