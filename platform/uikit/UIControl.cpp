/*
 * Keeps a control's state flags and its list of registered actions, and turns a simulated touch
 * into control events. A touch highlights the control, sends touch down, removes the highlight and
 * then sends the matching touch up event. Each event runs through sendActionsForControlEvents,
 * which calls the registrations whose mask overlaps it. The state setters ask for a redraw only
 * when the value really changes.
 */
#include "uikit/UIControl.h"
#include <algorithm>

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Written directly, so an override of setHighlighted is not called here; the redraw below
    // covers both changes.
    if (!enabled) highlighted_ = false;
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::addTargetActionForControlEvents(const void* target, UIControlAction action,
                                                unsigned events) {
    if (!action || events == 0) return;
    registrations_.push_back({target, std::move(action), events});
}

void UIControl::removeTargetActionForControlEvents(const void* target, unsigned events) {
    // Bits are cleared first and only empty registrations are erased, so an action registered for
    // 0x41 survives the removal of 0x40 with 0x01 left.
    for (auto& r : registrations_)
        if (!target || r.target == target) r.events &= ~events;
    std::erase_if(registrations_, [](const Registration& r) { return r.events == 0; });
}

std::vector<const void*> UIControl::allTargets() const {
    std::vector<const void*> out;
    // A target with several registrations is listed once; a null target counts as an entry too.
    for (auto& r : registrations_)
        if (std::find(out.begin(), out.end(), r.target) == out.end()) out.push_back(r.target);
    return out;
}

unsigned UIControl::allControlEvents() const {
    unsigned e = 0;
    for (auto& r : registrations_) e |= r.events;
    return e;
}

bool UIControl::hasActionsForControlEvents(unsigned events) const {
    return (allControlEvents() & events) != 0;
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    // An action may add or remove registrations, or release the control: work on a copy and
    // keep the control alive while the actions run.
    auto keep = weak_from_this().lock();
    auto regs = registrations_;
    for (auto& r : regs)
        if (r.events & events) r.action(this);
}

bool UIControl::tap() {
    CGRect b = bounds();
    return touch(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), true);
}

bool UIControl::touch(CGPoint point, bool upInside) {
    if (!enabled_) return false;
    // Holds the control for the whole sequence, since a touch down action may release it before
    // the touch up is sent.
    auto keep = weak_from_this().lock();
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
    setHighlighted(false);
    if (upInside) {
        // Runs before the actions, so they already see a value that the control changes on a tap.
        touchUpInsideAtPoint(point);
        sendActionsForControlEvents(UIControlEventTouchUpInside);
    } else {
        sendActionsForControlEvents(UIControlEventTouchUpOutside);
    }
    return true;
}

UIView* UIControl::hitTestWithEvent(CGPoint point, const UIEvent* event) {
    // Returning null here also keeps the touch from the control's own subviews.
    if (!enabled_) return nullptr;
    return UIView::hitTestWithEvent(point, event);
}
