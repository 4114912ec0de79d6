/*
 * Keeps a gesture's state, location and targets, and calls the targets when the state moves.
 * Whoever follows the touches finds a recognizer with reachedBy, places it with setLocationInView
 * and drives it with setState. Locations are stored in window coordinates and converted for each
 * question.
 */
#include "uikit/UIGestureRecognizer.h"
#include <algorithm>
#include "uikit/UIControl.h"
#include "uikit/UIView.h"

void UIGestureRecognizer::initWithTargetAction(const void* target, UIGestureRecognizerAction action) {
    addTargetAction(target, std::move(action));
}

void UIGestureRecognizer::addTargetAction(const void* target, UIGestureRecognizerAction action) {
    if (!action) return;
    registrations_.push_back({target, std::move(action)});
}

void UIGestureRecognizer::removeTargetAction(const void* target) {
    std::erase_if(registrations_, [&](const Registration& r) { return !target || r.target == target; });
}

std::vector<const void*> UIGestureRecognizer::allTargets() const {
    std::vector<const void*> out;
    for (auto& r : registrations_)
        if (std::find(out.begin(), out.end(), r.target) == out.end()) out.push_back(r.target);
    return out;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // Possible gets through even when disabled; other states are dropped without a call to the
    // targets.
    if (!enabled_ && state != UIGestureRecognizerStatePossible) return;
    state_ = state;
    switch (state) {
    case UIGestureRecognizerStateBegan:
    case UIGestureRecognizerStateChanged:
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: sendActions(); break;
    case UIGestureRecognizerStatePossible:
    case UIGestureRecognizerStateFailed: break;
    }
}

void UIGestureRecognizer::sendActions() {
    // Keep the recognizer and copy the list: an action may remove it from its view or add
    // another target.
    auto keep = weak_from_this().lock();
    // Actions work on the list as it was: a target added by one is first called at the next state,
    // and a target removed by one is still called this time.
    auto registrations = registrations_;
    for (auto& r : registrations) r.action(this);
}

void UIGestureRecognizer::reset() {
    state_ = UIGestureRecognizerStatePossible;
    numberOfTouches_ = 0;
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // The cancel has to come before enabled_ is cleared, because setState ignores Cancelled on a
    // disabled recognizer.
    if (!enabled && isInProgress()) setState(UIGestureRecognizerStateCancelled);
    enabled_ = enabled;
    if (!enabled) reset();
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    CGPoint inWindow = locationInWindow_;
    if (!located_) inWindow = view_ ? view_->convertPointToView(CGPointZero, nullptr) : CGPointZero;
    return view ? view->convertPointFromView(inWindow, nullptr) : inWindow;
}

void UIGestureRecognizer::setLocationInView(CGPoint point, const UIView* view) {
    locationInWindow_ = view ? view->convertPointToView(point, nullptr) : point;
    located_ = true;
}

std::vector<UIGestureRecognizer*> UIGestureRecognizer::reachableFrom(UIView* hit) {
    std::vector<UIGestureRecognizer*> out;
    for (UIView* v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers())
            if (r->isEnabled()) out.push_back(r.get());
        // A control keeps its touches from the recognizers of the views around it.
        auto control = dynamic_cast<UIControl*>(v);
        // The control's own recognizers are already in the list at this point; a disabled control
        // does not stop the walk to its superviews.
        if (control && control->isEnabled()) break;
    }
    return out;
}
