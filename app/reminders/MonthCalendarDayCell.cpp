/*
 * Sets up the number label and border of a day cell once, then adjusts them to the cell's state
 * and size at each draw. The constructor's values are starting values: the first drawRect replaces
 * the border width and the cell's background colour. A derived class supplies the background view
 * after the label exists, because the label is what that view is placed beneath.
 */
#include "reminders/MonthCalendarDayCell.h"

#include <algorithm>
#include "uikit/CALayer.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"

namespace {
constexpr CGFloat kNumberFontSize = 50;
constexpr CGFloat kBorderWidth = 1;
constexpr CGFloat kHighlightedBorderWidth = 6;
constexpr CGFloat kPlainBorderWidth = 3;
constexpr unsigned kFlexibleSize = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
} // namespace

MonthCalendarDayCellBase::MonthCalendarDayCellBase(CGRect frame) : UICollectionViewCell(frame) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    nameLabel = std::make_shared<UILabel>(CGRectMake(0, 0, w, h));
    nameLabel->autoresizingMask = kFlexibleSize;
    nameLabel->textAlignment = UITextAlignmentCenter;
    nameLabel->font = UIFont::boldSystemFontOfSize(kNumberFontSize);
    nameLabel->backgroundColor = UIColor::underPageBackgroundColor();
    nameLabel->textColor = UIColor::blackColor();
    nameLabel->highlightedTextColor = UIColor::redColor();
    contentView()->addSubview(nameLabel);
    contentView()->layer()->borderColor = UIColor::whiteColor()->CGColor();
    contentView()->layer()->borderWidth = kBorderWidth;
    backgroundColor = UIColor::underPageBackgroundColor();
}

void MonthCalendarDayCellBase::placeBackgroundView(const Ref<UIView>& view) {
    const CGRect b = bounds();
    view->setFrame(CGRectMake(b.size.width / 2, b.size.height / 2, b.size.width / 2, b.size.height / 2));
    view->autoresizingMask = kFlexibleSize;
    contentView()->insertSubviewBelowSubview(view, nameLabel.get());
    // Moves the view under everything else in the content view, not just under the label.
    contentView()->sendSubviewToBack(view.get());
}

void MonthCalendarDayCellBase::drawRect(CGRect rect) {
    UICollectionViewCell::drawRect(rect);
    contentView()->layer()->borderWidth = isHighlighted() ? kHighlightedBorderWidth : kPlainBorderWidth;
    backgroundColor = isSelected() ? UIColor::underPageBackgroundColor() : UIColor::clearColor();
    const CGSize size = bounds().size;
    // Leaves 10 points of the smaller side free. A cell of 60 by 45 gives 35, so a 50 point font
    // becomes 35; a cell of 100 by 70 gives 60 and leaves it alone.
    const CGFloat fitting = std::min(size.width, size.height) - 10;
    // A cell of no size keeps its font: a size of 0 or less draws nothing sensible.
    if (nameLabel->font && fitting > 0 && fitting < nameLabel->font->pointSize())
        nameLabel->font = nameLabel->font->fontWithSize(fitting);
}
