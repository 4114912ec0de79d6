#include "uikit/UITapGestureRecognizer.h"

bool UITapGestureRecognizer::recognizeTapAtPoint(CGPoint point, const UIView* view, unsigned long touches) {
    if (!isEnabled()) return false;
    reset();
    setLocationInView(point, view);
    setNumberOfTouches(touches);
    // The touch path delivers single taps; a recognizer waiting for more taps never sees them.
    bool recognized = numberOfTapsRequired == 1 && numberOfTouchesRequired == touches;
    setState(recognized ? UIGestureRecognizerStateRecognized : UIGestureRecognizerStateFailed);
    return recognized;
}
