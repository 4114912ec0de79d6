/*
 * Scrolls by moving the bounds origin; the scrolling helpers limit their target by content size
 * and insets, then pass it to setContentOffset, which limits nothing itself.
 */
#include "uikit/UIScrollView.h"
#include <algorithm>

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    CGRect b = bounds();
    // An unchanged offset requests no layout and tells the delegate nothing.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    if (scrollDelegate_) {
        scrollDelegate_->scrollViewDidScroll(*this);
        if (animated) scrollDelegate_->scrollViewDidEndScrollingAnimation(*this);
    }
}

CGPoint UIScrollView::maximumContentOffset() const {
    CGSize view = bounds().size;
    CGFloat maxX = contentSize_.width + contentInset.left + contentInset.right - view.width;
    CGFloat maxY = contentSize_.height + contentInset.bottom - view.height;
    // Content shorter than the view would give a negative limit: 300 points in a 480 view, without
    // insets, gives -180, raised to 0.
    return CGPointMake(std::max<CGFloat>(-contentInset.left, maxX),
                       std::max<CGFloat>(-contentInset.top, maxY));
}

void UIScrollView::scrollRectToVisibleAnimated(CGRect rect, bool animated) {
    CGRect visible = bounds();
    CGPoint o = visible.origin;
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(visible)) o.y = CGRectGetMaxY(rect) - visible.size.height;
    // Tested after the bottom edge, so a rectangle taller than the view shows its top. With 0 to
    // 480 visible, one from 500 to 540 gives 60.
    if (CGRectGetMinY(rect) < o.y) o.y = CGRectGetMinY(rect);
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(visible)) o.x = CGRectGetMaxX(rect) - visible.size.width;
    if (CGRectGetMinX(rect) < o.x) o.x = CGRectGetMinX(rect);
    CGPoint maxO = maximumContentOffset();
    o.y = std::clamp<CGFloat>(o.y, -contentInset.top, std::max(maxO.y, -contentInset.top));
    o.x = std::clamp<CGFloat>(o.x, -contentInset.left, std::max(maxO.x, -contentInset.left));
    setContentOffset(o, animated);
}

CGPoint UIScrollView::clampedContentOffset(CGPoint offset) const {
    CGFloat top = -contentInset.top;
    offset.y = std::clamp<CGFloat>(offset.y, top, std::max(top, maximumContentOffset().y));
    return offset;
}

void UIScrollView::scrollVerticallyBy(CGFloat dy) {
    CGPoint o = contentOffset();
    o.y += dy;
    setContentOffset(clampedContentOffset(o), false);
}
