/*
 * Stores a progress fraction and reports it as a rounded percentage, 0.456 as "46%".
 */
#include "uikit/UIProgressView.h"
#include <algorithm>
#include <cmath>

UIProgressView::UIProgressView(UIProgressViewStyle style)
    : UIView(CGRectMake(0, 0, 150, style == UIProgressViewStyleBar ? 11 : 9)), progressViewStyle(style) {}

void UIProgressView::setProgressAnimated(float progress, bool) {
    // Clamping would let NaN through, because comparisons with it are false, and rounding it later
    // has no defined result.
    if (std::isnan(progress)) progress = 0;
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

std::string UIProgressView::accessibilityText() const {
    return std::to_string(int(std::lround(progress_ * 100))) + "%";
}
