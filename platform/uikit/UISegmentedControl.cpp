/*
 * Keeps a row of segments and the index of the selected one, works out where each segment lies,
 * and turns touches into a selection and a value-changed event. The selected index is either
 * UISegmentedControlNoSegment or a valid position in the list, and the methods that insert, remove
 * or select keep it so. Touches are settled in touchUpInsideAtPoint, which takes the segment from
 * the point unless tapSegment has already named one in tappedSegment_. Changes made from code ask
 * for a redraw but send no event.
 */
#include "uikit/UISegmentedControl.h"
#include <algorithm>
#include "uikit/UIImage.h"

UISegmentedControl::UISegmentedControl(const std::vector<Item>& items) {
    for (auto& item : items) {
        Segment s;
        if (auto* t = std::get_if<std::string>(&item)) s.title = *t;
        else s.image = std::get<Ref<UIImage>>(item);
        segments_.push_back(std::move(s));
    }
    // The width starts at 0, so segments without a width of their own have none until the control
    // gets a wider frame.
    if (!items.empty()) setFrame(CGRectMake(0, 0, 0, 44));
}

void UISegmentedControl::insertSegment(Segment segment, size_t index) {
    // An index past the end appends.
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + long(index), std::move(segment));
    // The selection follows its segment: with 1 selected, inserting at 1 moves it to 2, while
    // inserting at 2 leaves it. No selection is -1 and is never moved.
    if (selected_ >= long(index)) selected_++;
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithTitleAtIndexAnimated(const std::string& title, size_t index, bool) {
    Segment s;
    s.title = title;
    insertSegment(std::move(s), index);
}

void UISegmentedControl::insertSegmentWithImageAtIndexAnimated(const Ref<UIImage>& image, size_t index, bool) {
    Segment s;
    s.image = image;
    insertSegment(std::move(s), index);
}

void UISegmentedControl::removeSegmentAtIndexAnimated(size_t index, bool) {
    if (index >= segments_.size()) return;
    segments_.erase(segments_.begin() + long(index));
    // Removing the selected segment clears the selection and does not pass it to a neighbour. With
    // 2 selected, removing 0 makes it 1.
    if (selected_ == long(index)) selected_ = UISegmentedControlNoSegment;
    else if (selected_ > long(index)) selected_--;
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = UISegmentedControlNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setTitleForSegmentAtIndex(const std::string& title, size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].title = title;
    // A segment shows a title or an image, so setting one drops the other.
    segments_[index].image = nullptr;
    setNeedsDisplay();
}

std::string UISegmentedControl::segmentName(size_t index) const {
    if (index >= segments_.size()) return "";
    const Segment& s = segments_[index];
    // Any title that is set wins, even an empty one.
    if (s.title) return *s.title;
    if (s.image && !s.image->name().empty()) return s.image->name();
    return "(image)";
}

std::optional<std::string> UISegmentedControl::titleForSegmentAtIndex(size_t index) const {
    return index < segments_.size() ? segments_[index].title : std::nullopt;
}

void UISegmentedControl::setImageForSegmentAtIndex(const Ref<UIImage>& image, size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].image = image;
    // Without this, segmentName would go on returning the old title.
    segments_[index].title.reset();
    setNeedsDisplay();
}

Ref<UIImage> UISegmentedControl::imageForSegmentAtIndex(size_t index) const {
    return index < segments_.size() ? segments_[index].image : nullptr;
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].enabled = enabled;
    setNeedsDisplay();
}

// An index out of range counts as disabled, which is how tapSegment turns it away.
bool UISegmentedControl::isEnabledForSegmentAtIndex(size_t index) const {
    return index < segments_.size() && segments_[index].enabled;
}

void UISegmentedControl::setWidthForSegmentAtIndex(CGFloat width, size_t index) {
    if (index >= segments_.size()) return;
    // Negative widths become 0, which stands for an automatic share.
    segments_[index].width = std::max<CGFloat>(0, width);
    setNeedsDisplay();
}

CGFloat UISegmentedControl::widthForSegmentAtIndex(size_t index) const {
    return index < segments_.size() ? segments_[index].width : 0;
}

// Segments with a set width keep it, and the others split what is left evenly. In bounds 320 wide
// with widths 100, 0 and 0, the share is (320 - 100) / 2 = 110, so segment 2 starts at 210.
CGRect UISegmentedControl::rectForSegmentAtIndex(size_t index) const {
    if (index >= segments_.size()) return CGRectZero;
    CGFloat fixed = 0;
    size_t automatic = 0;
    for (auto& s : segments_) {
        if (s.width > 0) fixed += s.width;
        else automatic++;
    }
    CGRect b = bounds();
    // The share is 0 when the set widths already fill the bounds; with no automatic segments the
    // division is skipped, and set widths are not stretched to fill.
    CGFloat share = automatic ? std::max<CGFloat>(0, b.size.width - fixed) / CGFloat(automatic) : 0;
    CGFloat x = 0;
    for (size_t i = 0; i < index; i++) x += segments_[i].width > 0 ? segments_[i].width : share;
    CGFloat w = segments_[index].width > 0 ? segments_[index].width : share;
    return CGRectMake(b.origin.x + x, b.origin.y, w, b.size.height);
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    if (index < 0 || index >= long(segments_.size())) index = UISegmentedControlNoSegment;
    if (selected_ == index) return;
    selected_ = index;
    setNeedsDisplay();
}

bool UISegmentedControl::tapSegment(size_t index) {
    if (!isEnabled() || !isEnabledForSegmentAtIndex(index)) return false;
    // The action may release the control (its screen goes away): keep it to the end.
    auto keep = weak_from_this().lock();
    // Names the segment for touchUpInsideAtPoint, so the tap does not depend on where the point
    // falls.
    tappedSegment_ = long(index);
    tap();
    // Cleared so that the next real touch is settled by its point again.
    tappedSegment_ = UISegmentedControlNoSegment;
    return true;
}

void UISegmentedControl::touchUpInsideAtPoint(CGPoint point) {
    long index = tappedSegment_;
    for (size_t i = 0; index < 0 && i < segments_.size(); i++)
        if (CGRectContainsPoint(rectForSegmentAtIndex(i), point)) index = long(i);
    // Checked here as well, since a touch found by its point has not passed through tapSegment.
    if (index < 0 || !segments_[size_t(index)].enabled) return;
    // Compared before selected_ is overwritten. A momentary control sends the event on each touch
    // and still stores the index, so the action can read which segment was touched.
    bool changed = selected_ != index;
    selected_ = index;
    setNeedsDisplay();
    if (momentary || changed) sendActionsForControlEvents(UIControlEventValueChanged);
}

std::string UISegmentedControl::accessibilityText() const {
    std::string out;
    for (size_t i = 0; i < segments_.size(); i++) {
        if (i) out += " | ";
        std::string t = segmentName(i);
        // Uses the displayed selection, so a momentary control has no brackets.
        out += long(i) == displayedSelectedSegmentIndex() ? "[" + t + "]" : t;
    }
    return out;
}
