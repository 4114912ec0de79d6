/*
 * Keeps a spinner's size in step with its style and its visibility in step with whether it is
 * animating; it starts out hidden.
 */
#include "uikit/UIActivityIndicatorView.h"

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
    userInteractionEnabled = false;
    opaque = false;
    setActivityIndicatorViewStyle(style);
    setHidden(true);
}

// Resizes around a fixed origin, so a frame size set earlier is replaced: 37 points a side for the
// large style, else 20.
void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    CGFloat side = style == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20;
    CGRect f = frame();
    setFrame(CGRectMake(f.origin.x, f.origin.y, side, side));
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While it animates, only the flag changes and stopAnimating applies it later.
    if (!animating_) setHidden(hides);
}
