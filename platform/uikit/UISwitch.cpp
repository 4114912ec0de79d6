/*
 * Holds the on/off state; taps and code share one setter, and the tap handler then sends the
 * event.
 */
#include "uikit/UISwitch.h"

namespace {
constexpr CGFloat kSwitchWidth = 94, kSwitchHeight = 27;
}

// During base construction virtual calls cannot reach this override, so the fixed size is applied
// here.
UISwitch::UISwitch(CGRect frame) : UIControl(frame) { setFrame(frame); }

void UISwitch::setFrame(CGRect frame) {
    UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, kSwitchWidth, kSwitchHeight));
}

void UISwitch::setOnAnimated(bool on, bool) {
    if (on_ == on) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::touchUpInsideAtPoint(CGPoint) {
    setOn(!on_);
    sendActionsForControlEvents(UIControlEventValueChanged);
}
