/*
 * Declares the spinner's state and the calls that change it. Style, spinning and hiding are
 * private and change through methods, while color is open to direct writes.
 */
#pragma once
// UIActivityIndicatorView: the spinning wheel. While stopped it is hidden if hidesWhenStopped.
#include "uikit/UIView.h"

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge,
    UIActivityIndicatorViewStyleWhite,
    UIActivityIndicatorViewStyleGray,
};

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    Ref<UIColor> color;

private:
    UIActivityIndicatorViewStyle style_;
    // Spinning has to be asked for with startAnimating(), since the default is stopped and
    // hidesWhenStopped_ defaults to true.
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};
