#pragma once
// UIProgressView: a bar filled to `progress` (0 to 1).
#include "uikit/UIView.h"

enum UIProgressViewStyle { UIProgressViewStyleDefault, UIProgressViewStyleBar };

class UIProgressView : public UIView {
public:
    explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyleDefault);
    UIProgressViewStyle progressViewStyle;
    float progress() const { return progress_; }
    // Values outside 0...1 are pinned to the nearest end.
    void setProgress(float progress) { setProgressAnimated(progress, false); }
    void setProgressAnimated(float progress, bool animated);
    Ref<UIColor> progressTintColor;
    Ref<UIColor> trackTintColor;
    std::string accessibilityText() const override;

private:
    float progress_ = 0;
};
