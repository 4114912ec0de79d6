#pragma once
// UILabel: one or more lines of text. A null font means the system font of 17 points; a null
// text colour means black.
#include <string>
#include "uikit/UIView.h"

class UIFont;

enum UITextAlignment { UITextAlignmentLeft = 0, UITextAlignmentCenter = 1, UITextAlignmentRight = 2 };
using NSTextAlignment = UITextAlignment;
inline constexpr NSTextAlignment NSTextAlignmentLeft = UITextAlignmentLeft;
inline constexpr NSTextAlignment NSTextAlignmentCenter = UITextAlignmentCenter;
inline constexpr NSTextAlignment NSTextAlignmentRight = UITextAlignmentRight;

enum UILineBreakMode {
    UILineBreakModeWordWrap = 0,
    UILineBreakModeCharacterWrap,
    UILineBreakModeClip,
    UILineBreakModeHeadTruncation,
    UILineBreakModeTailTruncation,
    UILineBreakModeMiddleTruncation,
};
using NSLineBreakMode = UILineBreakMode;
inline constexpr NSLineBreakMode NSLineBreakByWordWrapping = UILineBreakModeWordWrap;
inline constexpr NSLineBreakMode NSLineBreakByCharWrapping = UILineBreakModeCharacterWrap;
inline constexpr NSLineBreakMode NSLineBreakByClipping = UILineBreakModeClip;
inline constexpr NSLineBreakMode NSLineBreakByTruncatingHead = UILineBreakModeHeadTruncation;
inline constexpr NSLineBreakMode NSLineBreakByTruncatingTail = UILineBreakModeTailTruncation;
inline constexpr NSLineBreakMode NSLineBreakByTruncatingMiddle = UILineBreakModeMiddleTruncation;

class UILabel : public UIView {
public:
    explicit UILabel(CGRect frame = CGRectZero);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);

    Ref<UIFont> font;
    Ref<UIColor> textColor;
    Ref<UIColor> highlightedTextColor;
    Ref<UIColor> shadowColor;
    CGSize shadowOffset = CGSizeMake(0, -1);
    bool highlighted = false;
    bool enabled = true;
    UITextAlignment textAlignment = UITextAlignmentLeft;
    // 0 means as many lines as the text needs.
    long numberOfLines = 1;
    UILineBreakMode lineBreakMode = UILineBreakModeTailTruncation;
    bool adjustsFontSizeToFitWidth = false;
    CGFloat minimumFontSize = 0;

    // The text's size in the label's font: one line, or as many as numberOfLines allows within
    // the given width.
    CGSize sizeThatFits(CGSize size) const override;
    // The font the text is drawn in (the system font of 17 points when none is set).
    Ref<UIFont> effectiveFont() const;

    std::string accessibilityText() const override { return text_; }

private:
    std::string text_;
};
