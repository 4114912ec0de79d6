/*
 * Draws one row of the week grid by hand: a white fill, seven grey separators, then one text per
 * day column, chosen by forTitle.
 */
#include "Classes/events/GViewForCell.h"
#include "foundation/NSBundle.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIStringDrawing.h"

GViewForCell::GViewForCell(CGRect frame) : UIView(frame) {
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}) titleArray.push_back(NSLocalizedString(day));
}

// Runs after the constructor when the view comes from an interface file, so it empties the weekday
// names the constructor has just filled in.
void GViewForCell::awakeFromNib() {
    titleArray.clear();
    backgroundColor = UIColor::clearColor();
}

void GViewForCell::drawRect(CGRect rect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    UIColor::whiteColor()->setFill();
    UIRectFill(rect);
    if (!highlighted) backgroundColor = UIColor::whiteColor();

    CGRect b = bounds();
    CGFloat width = b.size.width, height = b.size.height;
    UIColor::grayColor()->set();
    CGContextSetLineWidth(c, 1);
    for (int k = 1; k <= 7; ++k) {
        CGFloat x = width * k / 8;
        CGContextMoveToPoint(c, x, 0);
        CGContextAddLineToPoint(c, x, height);
        CGContextStrokePath(c);
    }
    // forTitle is atomic and read once here, so a change during drawing cannot mix titles and
    // placeholders in one row.
    bool title = forTitle;
    for (size_t i = 0; i < 7; ++i) {
        // Skips the first eighth and adds a tenth of a column as margin: at width 320, day 0
        // starts at 44 and day 6 at 284.
        CGPoint at = CGPointMake(width * CGFloat(i) / 8 + 1.1 * width / 8, height / 2);
        if (title) {
            // The title list can be empty or short, and a column without a name stays blank.
            if (i < titleArray.size())
                drawAtPointForWidthWithFontLineBreakMode(titleArray[i], at, width / 8, UIFont::systemFontOfSize(18),
                                                         NSLineBreakByTruncatingTail);
        } else {
            drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
                placeholderText(), at, width / 8, UIFont::systemFontOfSize(12), 16, nullptr,
                NSLineBreakByTruncatingTail, UIBaselineAdjustmentAlignBaselines);
        }
    }
}
