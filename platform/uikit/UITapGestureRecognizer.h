#pragma once
// UITapGestureRecognizer: a discrete gesture, recognized (Ended) when the taps it needs have
// come; its actions run once per recognized tap.
#include "uikit/UIGestureRecognizer.h"

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    unsigned long numberOfTapsRequired = 1;
    unsigned long numberOfTouchesRequired = 1;

    // One tap of `touches` fingers at `point` (in `view`'s coordinates; null: the window's):
    // a single-finger single tap is recognized and sends the actions; any other kind fails.
    // True when it was recognized.
    bool recognizeTapAtPoint(CGPoint point, const UIView* view, unsigned long touches = 1);
};
