#pragma once
// UIPinchGestureRecognizer: a continuous two-finger gesture. `scale` is the distance between
// the fingers over their distance when the pinch began (1 at the start); `velocity` is the
// change of scale per second.
#include <vector>
#include "uikit/UIGestureRecognizer.h"

class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale) { scale_ = scale; }
    CGFloat velocity() const { return velocity_; }
    void setVelocity(CGFloat velocity) { velocity_ = velocity; }

    // A whole pinch centred at `point` (in `view`'s coordinates; null: the window's): Began
    // with the first scale, Changed with each following one, then Ended (Cancelled when
    // `cancelled`). Each step is taken `stepSeconds` after the one before for the velocity.
    // An empty list, or a disabled recognizer, does nothing; false then.
    bool performPinch(CGPoint point, const UIView* view, const std::vector<CGFloat>& scales,
                      bool cancelled = false, double stepSeconds = 1.0 / 60);

    void reset() override;

private:
    CGFloat scale_ = 1;
    CGFloat velocity_ = 0;
};
