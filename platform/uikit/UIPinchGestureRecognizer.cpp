/*
 * Plays a whole pinch from a list of scales, driving the recognizer's states from began to ended
 * or cancelled.
 */
#include "uikit/UIPinchGestureRecognizer.h"

void UIPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    scale_ = 1;
    velocity_ = 0;
}

bool UIPinchGestureRecognizer::performPinch(CGPoint point, const UIView* view, const std::vector<CGFloat>& scales,
                                            bool cancelled, double stepSeconds) {
    if (!isEnabled() || scales.empty()) return false;
    reset();
    setLocationInView(point, view);
    setNumberOfTouches(2);
    CGFloat previous = 1;
    for (size_t i = 0; i < scales.size(); ++i) {
        // Velocity and scale are set before the state, so whatever the state change triggers reads
        // current values. The first step counts from scale 1: 1.5 after 1/60 second gives 30 per
        // second.
        setVelocity(stepSeconds > 0 ? (scales[i] - previous) / stepSeconds : 0);
        setScale(scales[i]);
        previous = scales[i];
        setState(i == 0 ? UIGestureRecognizerStateBegan : UIGestureRecognizerStateChanged);
        // An action may have switched the recognizer off or taken it from its view.
        if (!isInProgress()) return true;
    }
    // The last state reports no velocity, while the scale keeps its final value.
    setVelocity(0);
    setState(cancelled ? UIGestureRecognizerStateCancelled : UIGestureRecognizerStateEnded);
    return true;
}
