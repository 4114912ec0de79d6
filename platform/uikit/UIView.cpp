/*
 * Maintains the view tree and the geometry, responder and layout behaviour that rest on it.
 * Parents own their subviews through shared references while children point back with a raw
 * superview_, so every removal must clear that pointer. Insertions meet in insertAt and removals
 * in detachFromSuperview, which also ends editing inside the part being removed. A size change
 * autoresizes subviews at once and leaves layout for layoutIfNeeded. Callbacks may change the tree
 * midway, so several steps hold a reference to the view or look its position up again.
 */
#include "uikit/UIView.h"
#include <algorithm>
#include "uikit/CALayer.h"
#include "uikit/UIGestureRecognizer.h"
#include "uikit/UIWindow.h"

UIView::UIView(CGRect frame) : frame_(frame) {}

UIView::~UIView() {
    if (isFirstResponder()) resignFirstResponder();
    // Subviews and recognizers can have other owners and outlive this view, so their back pointers
    // must not be left dangling.
    for (auto& v : subviews_) v->superview_ = nullptr;
    for (auto& r : gestureRecognizers_) r->view_ = nullptr;
}

const std::shared_ptr<CALayer>& UIView::layer() const {
    if (!layer_) layer_ = layerClass();
    // A subclass whose layerClass returns null still gets a plain layer, so layer() does not
    // return null.
    if (!layer_) layer_ = std::make_shared<CALayer>();
    return layer_;
}

std::shared_ptr<CALayer> UIView::layerClass() const { return std::make_shared<CALayer>(); }

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer || recognizer->view_ == this) return;
    // The argument may refer to the old view's own list entry, which the removal below erases; the
    // copy keeps the recognizer alive.
    auto keep = recognizer;
    if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer.get());
    gestureRecognizers_.push_back(keep);
    keep->view_ = this;
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == gestureRecognizers_.end()) return;
    auto keep = *it; // the caller may be the recognizer's own action
    gestureRecognizers_.erase(it);
    // Detached before the reset, so anything the reset triggers finds it without a view.
    keep->view_ = nullptr;
    keep->reset();
}

void UIView::setFrame(CGRect frame) {
    CGSize oldSize = frame_.size;
    frame_ = frame;
    // A pure move needs no layout or redraw. On a resize, subviews are adjusted from the old size
    // before this view is marked for layout.
    if (oldSize != frame.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
        setNeedsDisplay();
        didChangeSize(oldSize);
    }
}

// The size changes around the center: frame (10, 10, 100, 50) given a 60 by 30 bounds has center
// (60, 35) and becomes (30, 20, 60, 30). The bounds origin shifts the content, not the frame.
void UIView::setBounds(CGRect bounds) {
    boundsOrigin_ = bounds.origin;
    CGPoint c = center();
    setFrame(CGRectMake(c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width,
                        bounds.size.height));
}

void UIView::setCenter(CGPoint c) {
    frame_.origin = CGPointMake(c.x - frame_.size.width / 2, c.y - frame_.size.height / 2);
}

void UIView::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    if (hidden) {
        // A hidden text field stops taking keys.
        if (auto* r = UIResponder::currentFirstResponder()) {
            auto* v = dynamic_cast<UIView*>(r);
            if (v && v->isDescendantOfView(this)) v->forceResignFirstResponder();
        }
    }
    setNeedsDisplay();
}

// Moves the subview from wherever it is to position `index` among this view's subviews.
void UIView::insertAt(const Ref<UIView>& view, size_t index) {
    // Inserting a view into itself or into its own descendant would make a cycle, and the walks up
    // superview_ would never end.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    if (view->superview_ == this) {
        size_t cur = subviewIndex(view.get());
        Ref<UIView> keep = view;
        subviews_.erase(subviews_.begin() + long(cur));
        // Taking the view out shifts later siblings down by one. In [A, B, C], moving A to index 2
        // becomes index 1 and gives [B, A, C], still just before C.
        if (index > cur) index--;
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), keep);
        return;
    }
    Ref<UIView> keep = view; // survives removal from its old superview
    view->willMoveToSuperview(this);
    keep->detachFromSuperview();
    // The position is clamped because the callbacks above may have removed siblings since it was
    // computed.
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), keep);
    keep->superview_ = this;
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
    // The companion follows directly above its view, unless a callback has already moved the view
    // elsewhere.
    if (keep->companion_ && keep->companion_ != keep && keep->superview_ == this)
        insertSubviewAboveSubview(keep->companion_, keep.get());
    setNeedsLayout();
}

size_t UIView::subviewIndex(const UIView* view) const {
    for (size_t i = 0; i < subviews_.size(); i++)
        if (subviews_[i].get() == view) return i;
    // The subview count stands for "not found", so callers compare against it; as an insertion
    // index it means the front.
    return subviews_.size();
}

void UIView::addSubview(const Ref<UIView>& view) { insertAt(view, subviews_.size()); }

void UIView::insertSubviewAtIndex(const Ref<UIView>& view, size_t index) { insertAt(view, index); }

void UIView::insertSubviewBelowSubview(const Ref<UIView>& view, const UIView* sibling) {
    insertAt(view, subviewIndex(sibling));
}

void UIView::insertSubviewAboveSubview(const Ref<UIView>& view, const UIView* sibling) {
    size_t i = subviewIndex(sibling);
    insertAt(view, i == subviews_.size() ? i : i + 1);
}

void UIView::detachFromSuperview() {
    UIView* sup = superview_;
    if (!sup) return;
    // The superview hears of the removal, and editing ends, while the view is still in the tree,
    // so callbacks see the old hierarchy. The view that KeepEditingThroughReload protects is
    // passed over and stays first responder.
    sup->willRemoveSubview(this);
    if (auto* r = UIResponder::currentFirstResponder()) {
        auto* v = dynamic_cast<UIView*>(r);
        if (v && v != keptEditing_ && v->isDescendantOfView(this)) v->forceResignFirstResponder();
    }
    // Looked up only now, because the callbacks above may have reordered or removed siblings.
    size_t i = sup->subviewIndex(this);
    // Cleared before the erase, since the erase may destroy this view and no member can be touched
    // after it.
    superview_ = nullptr;
    if (i < sup->subviews_.size()) sup->subviews_.erase(sup->subviews_.begin() + long(i)); // may release this view
}

void UIView::removeFromSuperview() {
    if (!superview_) return;
    // The superview may hold the last reference; without this one, didMoveToSuperview could run on
    // a destroyed view.
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    UIView* old = superview_;
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    didMoveToSuperview();
    // Only a companion still in the same old superview goes along; one placed elsewhere stays.
    if (companion_ && companion_->superview_ == old) companion_->removeFromSuperview();
}

void UIView::setCompanionView(const Ref<UIView>& view) {
    if (view.get() == this || view == companion_) return;
    Ref<UIView> old = std::move(companion_);
    // The new companion is stored before the old one is removed, so callbacks from that removal
    // already see the new pairing.
    companion_ = view;
    if (old && superview_ && old->superview_ == superview_) old->removeFromSuperview();
    if (companion_ && superview_) superview_->insertSubviewAboveSubview(companion_, this);
}

void UIView::bringSubviewToFront(const UIView* view) {
    size_t i = subviewIndex(view);
    if (i == subviews_.size()) return;
    // The rotation keeps the others in order: bringing B forward in [A, B, C, D] gives [A, C, D,
    // B].
    std::rotate(subviews_.begin() + long(i), subviews_.begin() + long(i) + 1, subviews_.end());
}

void UIView::sendSubviewToBack(const UIView* view) {
    size_t i = subviewIndex(view);
    if (i == subviews_.size()) return;
    // Sending C back in [A, B, C, D] gives [C, A, B, D].
    std::rotate(subviews_.begin(), subviews_.begin() + long(i), subviews_.begin() + long(i) + 1);
}

// A view counts as its own descendant, which the editing checks and the cycle check in insertAt
// rely on.
bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

UIView* UIView::viewWithTag(long t) {
    // Depth first, the view itself before its subviews and those from back to front, so the first
    // match wins when tags repeat.
    if (tag == t) return this;
    for (auto& v : subviews_)
        if (UIView* found = v->viewWithTag(t)) return found;
    return nullptr;
}

UIWindow* UIView::window() const {
    const UIView* v = this;
    while (v->superview_) v = v->superview_;
    // The topmost ancestor is the window only if it is a UIWindow; a detached tree yields null,
    // and a window yields itself.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

bool UIView::endEditing(bool force) {
    auto* v = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
    // With no editing inside this view there is nothing to end, which counts as success. Only the
    // unforced path can report a refusal.
    if (!v || !v->isDescendantOfView(this)) return true;
    if (!force) return v->resignFirstResponder();
    v->forceResignFirstResponder();
    return true;
}

// While this object lives, detaching the view being edited does not end its editing, so a reload
// can take it out and put it back. Guards may nest: each remembers the previous kept view in
// outer_ and restores it.
UIView::KeepEditingThroughReload::KeepEditingThroughReload(UIView& container)
    : container_(container), outer_(keptEditing_) {
    auto* v = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
    // The container itself is not protected; only a view strictly inside it can be taken out by
    // its reload.
    if (!v || !v->isDescendantOfView(&container) || v == &container) return;
    editing_ = v->weak_from_this().lock();
    if (editing_) keptEditing_ = editing_.get();
}

UIView::KeepEditingThroughReload::~KeepEditingThroughReload() {
    if (!editing_) return;
    // The layout runs while the view is still protected, so moves made during it do not end
    // editing either.
    if (editing_->isFirstResponder() && !editing_->isDescendantOfView(&container_)) {
        // Rows an update changed get their views at the next layout: that is now.
        container_.layoutIfNeeded();
    }
    // Protection is lifted before the final check, so a view left outside the container can be
    // made to resign.
    keptEditing_ = outer_;
    // The data source did not put it back: it stops taking keys, and its delegate is told.
    if (editing_->isFirstResponder() && !editing_->isDescendantOfView(&container_))
        editing_->forceResignFirstResponder();
}

void UIView::sizeToFit() {
    CGSize s = sizeThatFits(frame_.size);
    setFrame(CGRectMake(frame_.origin.x, frame_.origin.y, s.width, s.height));
}

bool UIView::pointInsideWithEvent(CGPoint p, const UIEvent*) const {
    return CGRectContainsPoint(bounds(), p);
}

UIView* UIView::hitTestWithEvent(CGPoint p, const UIEvent* event) {
    // A hidden, disabled or nearly transparent view hides its whole subtree from touches. A
    // subview's part that sticks out beyond this view's bounds is not reached either, unless
    // pointInsideWithEvent is overridden.
    if (hidden_ || !userInteractionEnabled || alpha < 0.01) return nullptr;
    if (!pointInsideWithEvent(p, event)) return nullptr;
    // Walked backwards because the last subview is frontmost and should win where siblings
    // overlap.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* sub = it->get();
        // From this view's coordinates to the subview's: with its frame origin at (20, 30) and
        // bounds origin at (0, 100), point (25, 40) becomes (5, 110).
        CGPoint q = CGPointMake(p.x - sub->frame_.origin.x + sub->boundsOrigin_.x,
                                p.y - sub->frame_.origin.y + sub->boundsOrigin_.y);
        if (UIView* hit = sub->hitTestWithEvent(q, event)) return hit;
    }
    return this;
}

// Gives where local point (0, 0) lies in the root's outer coordinates: frame origins add up,
// bounds origins subtract. A view at (10, 10) inside a parent with frame origin (0, 50) and bounds
// origin (0, 30) gets (10, 30).
CGPoint UIView::originInScreen() const {
    CGPoint o = CGPointMake(-boundsOrigin_.x, -boundsOrigin_.y);
    for (const UIView* v = this; v; v = v->superview_) {
        o.x += v->frame_.origin.x;
        o.y += v->frame_.origin.y;
        if (v != this) { o.x -= v->boundsOrigin_.x; o.y -= v->boundsOrigin_.y; }
    }
    return o;
}

CGPoint UIView::convertPointToView(CGPoint p, const UIView* view) const {
    CGPoint a = originInScreen();
    // A null view stands for the root's outer coordinates, so no second offset is removed.
    CGPoint b = view ? view->originInScreen() : CGPointZero;
    return CGPointMake(p.x + a.x - b.x, p.y + a.y - b.y);
}

CGPoint UIView::convertPointFromView(CGPoint p, const UIView* view) const {
    CGPoint a = view ? view->originInScreen() : CGPointZero;
    CGPoint b = originInScreen();
    return CGPointMake(p.x + a.x - b.x, p.y + a.y - b.y);
}

CGRect UIView::convertRectToView(CGRect r, const UIView* view) const {
    // A negative width or height is turned positive first, so the origin is the top left corner.
    // Views differ only by an offset, so the size carries over.
    r = CGRectStandardize(r);
    r.origin = convertPointToView(r.origin, view);
    return r;
}

CGRect UIView::convertRectFromView(CGRect r, const UIView* view) const {
    r = CGRectStandardize(r);
    r.origin = convertPointFromView(r.origin, view);
    return r;
}

void UIView::resizeSubviews(CGSize oldSize) {
    if (!autoresizesSubviews) return;
    for (auto& v : subviews_) v->autoresizeForSuperviewChange(oldSize, frame_.size);
}

namespace {
// Shares `delta` among the flexible parts of one axis (margin before, size, margin after) in
// proportion to their current lengths; equally when those lengths are all zero.
void distribute(CGFloat& before, CGFloat& size, CGFloat& after, bool flexBefore, bool flexSize,
                bool flexAfter, CGFloat delta) {
    int count = int(flexBefore) + int(flexSize) + int(flexAfter);
    if (count == 0 || delta == 0) return;
    CGFloat total = (flexBefore ? before : 0) + (flexSize ? size : 0) + (flexAfter ? after : 0);
    // With delta 100, a flexible margin of 20 and a flexible size of 180, the total is 200: the
    // margin gains 10 and the size 90.
    auto share = [&](CGFloat part) { return total > 0 ? delta * part / total : delta / count; };
    CGFloat dBefore = flexBefore ? share(before) : 0;
    CGFloat dSize = flexSize ? share(size) : 0;
    CGFloat dAfter = flexAfter ? share(after) : 0;
    before += dBefore;
    // Only the size stops at zero; a margin may turn negative when the superview shrinks.
    size = std::max<CGFloat>(0, size + dSize);
    after += dAfter;
}
} // namespace

void UIView::autoresizeForSuperviewChange(CGSize oldSuper, CGSize newSuper) {
    unsigned m = autoresizingMask;
    if (m == UIViewAutoresizingNone) return;
    CGRect f = frame_;
    // The margin after the view is derived from the old superview size. Going from 320 to 480 wide
    // with left 10, width 300 and only the width flexible, the width takes all 160 and becomes
    // 460, which leaves 10 on the right.
    CGFloat left = f.origin.x, width = f.size.width, right = oldSuper.width - CGRectGetMaxX(f);
    distribute(left, width, right, m & UIViewAutoresizingFlexibleLeftMargin,
               m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin,
               newSuper.width - oldSuper.width);
    CGFloat top = f.origin.y, height = f.size.height, bottom = oldSuper.height - CGRectGetMaxY(f);
    distribute(top, height, bottom, m & UIViewAutoresizingFlexibleTopMargin,
               m & UIViewAutoresizingFlexibleHeight, m & UIViewAutoresizingFlexibleBottomMargin,
               newSuper.height - oldSuper.height);
    // If the size changed, setFrame passes the resize on to this view's own subviews.
    setFrame(CGRectMake(left, top, width, height));
}

void UIView::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so a layout request made during layoutSubviews is kept for the
        // next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copy: layoutSubviews of a child may add or remove views.
    auto children = subviews_;
    for (auto& v : children) v->layoutIfNeeded();
}

UIResponder* UIView::nextResponder() const {
    // A view with a controller hands events to it ahead of the superview.
    if (controllerResponder_) return controllerResponder_;
    return superview_;
}
