#include "uikit/UIToolbar.h"

void UIToolbar::setItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool) {
    for (auto& old : items_)
        if (old->customView && old->customView->superview() == this) old->customView->removeFromSuperview();
    items_ = std::move(items);
    // Custom views of the items live in the bar so that touches reach them.
    for (auto& item : items_)
        if (item->customView) addSubview(item->customView);
    setNeedsLayout();
    setNeedsDisplay();
}

Ref<UIBarButtonItem> UIToolbar::itemWithDisplayTitle(const std::string& title) const {
    for (auto& item : items_)
        if (!item->isSpace() && item->displayTitle() == title) return item;
    return nullptr;
}

std::string UIToolbar::accessibilityText() const {
    std::string out;
    for (auto& item : items_) {
        if (item->isSpace()) continue;
        if (!out.empty()) out += " | ";
        out += item->accessibilityTitle();
    }
    return out;
}
