#pragma once
// UIScrollView: a view whose bounds origin (the content offset) moves over a larger content.
#include "uikit/UIView.h"

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView& scrollView, bool decelerate) {
        (void)scrollView; (void)decelerate;
    }
    virtual void scrollViewDidEndDecelerating(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) { (void)scrollView; }
    virtual bool scrollViewShouldScrollToTop(UIScrollView& scrollView) { (void)scrollView; return true; }
};

class UIScrollView : public UIView {
public:
    explicit UIScrollView(CGRect frame = CGRectZero) : UIView(frame) {}

    CGPoint contentOffset() const { return bounds().origin; }
    // Moves the visible part of the content; tells the delegate. Animation is immediate.
    virtual void setContentOffset(CGPoint offset, bool animated = false);
    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size) { contentSize_ = size; }
    UIEdgeInsets contentInset;
    UIEdgeInsets scrollIndicatorInsets;
    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollsToTop = true;
    bool isDragging() const { return false; }
    bool isDecelerating() const { return false; }

    // Scrolls just enough that the rectangle (content coordinates) is visible.
    void scrollRectToVisibleAnimated(CGRect rect, bool animated);
    // The largest offset that still shows content (never below the top).
    CGPoint maximumContentOffset() const;
    // `offset` with its vertical part kept between the top and the largest offset.
    CGPoint clampedContentOffset(CGPoint offset) const;
    // Moves the content up by `dy` points (down when negative) as a finger's drag does,
    // stopping at either end; tells the delegate when the offset changes.
    void scrollVerticallyBy(CGFloat dy);

    UIScrollViewDelegate* delegate() const { return scrollDelegate_; }
    void setDelegate(UIScrollViewDelegate* delegate) { scrollDelegate_ = delegate; }

private:
    CGSize contentSize_;
    UIScrollViewDelegate* scrollDelegate_ = nullptr;
};
