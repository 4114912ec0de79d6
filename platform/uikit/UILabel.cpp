/*
 * Stores a label's text and measures it in the effective font. The measurement depends on
 * numberOfLines: one line ignores the given size, while other values wrap by words within the
 * given width.
 */
#include "uikit/UILabel.h"
#include <limits>
#include "uikit/UIFont.h"
#include "uikit/UIStringDrawing.h"

UILabel::UILabel(CGRect frame) : UIView(frame) {
    userInteractionEnabled = false;
    opaque = false;
}

void UILabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

namespace {
constexpr CGFloat kUnbounded = std::numeric_limits<CGFloat>::max();
}

Ref<UIFont> UILabel::effectiveFont() const {
    return font ? font : UIFont::systemFontOfSize(UIFont::labelFontSize());
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    Ref<UIFont> f = effectiveFont();
    if (text_.empty()) return CGSizeZero;
    if (numberOfLines == 1) return sizeWithFont(text_, f);
    CGFloat width = size.width > 0 ? size.width : kUnbounded;
    // Two lines of height 20 cap the result at 40; zero lines leave the height open.
    CGFloat height = numberOfLines > 1 ? f->lineHeight() * CGFloat(numberOfLines) : kUnbounded;
    return sizeWithFontConstrainedToSizeLineBreakMode(text_, f, CGSizeMake(width, height), UILineBreakModeWordWrap);
}
