#pragma once
// Drawing and measuring text with Pango, as the platform's string-drawing additions: free
// functions taking the text first. Drawing goes into the current context
// (UIGraphicsGetCurrentContext) in its fill colour and returns the size drawn; without a
// context nothing is drawn and the size is still measured. An empty text draws nothing.
//
// A point form draws one line whose top is at the point; a width limit truncates (or clips) the
// line by the line-break mode. A rect form wraps lines inside the rect's width and stops at
// its height; truncation modes shorten the last line that fits.
#include <string>
#include "coregraphics/CGContext.h"
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"
#include "uikit/UILabel.h"

class UIFont;

// The line-break modes and text alignments are UILabel's (NSLineBreakMode, NSTextAlignment and
// their older UI names); justified text is alignment 3, as on the platform.
inline constexpr NSTextAlignment NSTextAlignmentJustified = static_cast<NSTextAlignment>(3);

enum UIBaselineAdjustment {
    UIBaselineAdjustmentAlignBaselines = 0,
    UIBaselineAdjustmentAlignCenters = 1,
    UIBaselineAdjustmentNone = 2,
};

CGSize drawAtPointWithFont(const std::string& text, CGPoint point, const Ref<UIFont>& font);
CGSize drawAtPointForWidthWithFontLineBreakMode(const std::string& text, CGPoint point,
    CGFloat width, const Ref<UIFont>& font, NSLineBreakMode mode);
// Shrinks the font in steps down to minFontSize to fit `width`, then breaks by `mode`;
// *actualFontSize (when given) receives the size used. Baseline adjustment places a shrunk
// line: on the original baseline, centred on the original line, or at the top.
CGSize drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
    const std::string& text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
    CGFloat minFontSize, CGFloat* actualFontSize, NSLineBreakMode mode,
    UIBaselineAdjustment adjustment);
CGSize drawAtPointForWidthWithFontFontSizeLineBreakModeBaselineAdjustment(
    const std::string& text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
    CGFloat fontSize, NSLineBreakMode mode, UIBaselineAdjustment adjustment);
CGSize drawInRectWithFont(const std::string& text, CGRect rect, const Ref<UIFont>& font);
CGSize drawInRectWithFontLineBreakMode(const std::string& text, CGRect rect,
                                       const Ref<UIFont>& font, NSLineBreakMode mode);
CGSize drawInRectWithFontLineBreakModeAlignment(const std::string& text, CGRect rect,
    const Ref<UIFont>& font, NSLineBreakMode mode, NSTextAlignment alignment);

CGSize sizeWithFont(const std::string& text, const Ref<UIFont>& font);
CGSize sizeWithFontForWidthLineBreakMode(const std::string& text, const Ref<UIFont>& font,
                                         CGFloat width, NSLineBreakMode mode);
CGSize sizeWithFontConstrainedToSize(const std::string& text, const Ref<UIFont>& font,
                                     CGSize size);
CGSize sizeWithFontConstrainedToSizeLineBreakMode(const std::string& text,
    const Ref<UIFont>& font, CGSize size, NSLineBreakMode mode);
CGSize sizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(const std::string& text,
    const Ref<UIFont>& font, CGFloat minFontSize, CGFloat* actualFontSize, CGFloat width,
    NSLineBreakMode mode);

// The same drawing into a given context (the renderer and tests use these). `c` may be null.
CGSize drawTextInContext(CGContextRef c, const std::string& text, CGRect rect,
    const Ref<UIFont>& font, NSLineBreakMode mode, NSTextAlignment alignment, bool singleLine);
// The line that fits `width` after truncation by `mode` (the text itself when it fits).
std::string truncatedLine(const std::string& text, const Ref<UIFont>& font, CGFloat width,
                          NSLineBreakMode mode);

// Carets in a text laid out as drawTextInContext lays it from the origin: on one line, or
// wrapped at word boundaries within `width`. Offsets are UTF-8 bytes of `text`.
// The caret position nearest to `point` (a click).
size_t textOffsetAtPoint(const std::string& text, const Ref<UIFont>& font, CGFloat width,
                         NSTextAlignment alignment, bool singleLine, CGPoint point);
// Where the caret before byte `offset` is drawn: a rectangle of no width, a line high.
CGRect caretRectAtOffset(const std::string& text, const Ref<UIFont>& font, CGFloat width,
                         NSTextAlignment alignment, bool singleLine, size_t offset);
