#include "uikit/UILabel.h"

UILabel::UILabel(CGRect frame) : UIView(frame) {
    userInteractionEnabled = false;
    opaque = false;
}

void UILabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}
