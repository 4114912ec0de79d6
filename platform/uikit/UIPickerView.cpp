/*
 * Keeps a row count and a selected row for each wheel, filled from the data source on first use
 * and again on reload. The queries and the selecting calls load the wheels before they check an
 * index. Titles are asked of the delegate at each request and not stored.
 */
#include "uikit/UIPickerView.h"
#include <algorithm>

CGFloat UIPickerViewDelegate::pickerViewWidthForComponent(UIPickerView& pickerView, long) {
    // Twenty points are left for margins and the rest is shared equally: 320 points and three
    // wheels give 100 each. Counting at least one wheel avoids a division by zero.
    long n = std::max(1L, pickerView.numberOfComponents());
    return (pickerView.bounds().size.width - 20) / CGFloat(n);
}

// Virtual calls made by the base constructor cannot reach this class, so the fixed height is
// applied here.
UIPickerView::UIPickerView(CGRect frame) : UIView(frame) { setFrame(frame); }

void UIPickerView::setFrame(CGRect frame) {
    frame.size.height = 216;
    if (frame.size.width == 0) frame.size.width = 320;
    UIView::setFrame(frame);
}

void UIPickerView::loadIfNeeded() {
    if (!loaded_) reloadAllComponents();
}

void UIPickerView::reloadAllComponents() {
    // Set before the data source is asked, so a call from there back into the picker does not
    // start a second load.
    loaded_ = true;
    long n = dataSource ? std::max(0L, dataSource->numberOfComponentsInPickerView(*this)) : 0;
    wheels_.resize(size_t(n));
    for (long c = 0; c < n; c++) reloadComponent(c);
    setNeedsDisplay();
}

void UIPickerView::reloadComponent(long component) {
    if (component < 0 || size_t(component) >= wheels_.size()) return;
    Wheel& w = wheels_[size_t(component)];
    w.rows = dataSource ? std::max(0L, dataSource->pickerViewNumberOfRowsInComponent(*this, component)) : 0;
    // -1 marks a wheel without rows. When rows come back, the clamp lifts -1 to row 0; row 7 of a
    // wheel cut to 5 rows becomes 4.
    if (w.rows == 0) w.selected = -1;
    else w.selected = std::clamp(w.selected, 0L, w.rows - 1);
    setNeedsDisplay();
}

long UIPickerView::numberOfComponents() {
    loadIfNeeded();
    return long(wheels_.size());
}

long UIPickerView::numberOfRowsInComponent(long component) {
    loadIfNeeded();
    if (component < 0 || size_t(component) >= wheels_.size()) return 0;
    return wheels_[size_t(component)].rows;
}

void UIPickerView::selectRowInComponentAnimated(long row, long component, bool) {
    loadIfNeeded();
    if (component < 0 || size_t(component) >= wheels_.size()) return;
    Wheel& w = wheels_[size_t(component)];
    if (row < 0 || row >= w.rows) return;
    w.selected = row;
    setNeedsDisplay();
}

long UIPickerView::selectedRowInComponent(long component) {
    loadIfNeeded();
    if (component < 0 || size_t(component) >= wheels_.size()) return -1;
    return wheels_[size_t(component)].selected;
}

std::string UIPickerView::titleForRowForComponent(long row, long component) {
    if (!delegate) return "?";
    if (auto t = delegate->pickerViewTitleForRowForComponent(*this, row, component)) return *t;
    if (auto v = delegate->pickerViewViewForRowForComponentReusingView(*this, row, component, nullptr))
        return v->accessibilityText();
    return "?";
}

bool UIPickerView::spinToRowInComponent(long row, long component) {
    // The row count loads the wheels and is 0 for a bad component, so this test also guards the
    // indexing below.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    wheels_[size_t(component)].selected = row;
    setNeedsDisplay();
    if (delegate) delegate->pickerViewDidSelectRowInComponent(*this, row, component);
    return true;
}

std::string UIPickerView::accessibilityText() const {
    // Loading is lazy and the delegate takes a non-const picker, hence the cast.
    auto* self = const_cast<UIPickerView*>(this);
    std::string out;
    for (long c = 0; c < self->numberOfComponents(); c++) {
        if (c) out += " | ";
        long r = wheels_[size_t(c)].selected;
        out += r < 0 ? "" : self->titleForRowForComponent(r, c);
    }
    return out;
}
