/*
 * Keeps the bar's items, the selection and a customizing session. The selection is matched by
 * identity and is null or an item on the bar, so replacing items also checks it. Between beginning
 * and ending customizing, taps are refused and items can be exchanged; a copy taken at the start
 * tells whether the order changed.
 */
#include "uikit/UITabBar.h"
#include <algorithm>

void UITabBar::setItemsAnimated(std::vector<Ref<UITabBarItem>> items, bool) {
    items_ = std::move(items);
    if (selectedItem_ && std::find(items_.begin(), items_.end(), selectedItem_) == items_.end())
        selectedItem_ = nullptr;
    setNeedsDisplay();
}

void UITabBar::setSelectedItem(const Ref<UITabBarItem>& item) {
    selectedItem_ = std::find(items_.begin(), items_.end(), item) == items_.end() ? nullptr : item;
    setNeedsDisplay();
}

bool UITabBar::tapItemAtIndex(size_t index) {
    if (index >= items_.size() || !items_[index]->enabled || customizing_) return false;
    // Holding a reference keeps the item alive if the delegate replaces the bar's items during the
    // callback.
    Ref<UITabBarItem> item = items_[index];
    selectedItem_ = item;
    setNeedsDisplay();
    if (delegate) delegate->tabBarDidSelectItem(*this, *item);
    return true;
}

void UITabBar::beginCustomizingItems(std::vector<Ref<UITabBarItem>> items) {
    if (customizing_) return;
    customizable_ = std::move(items);
    itemsBeforeCustomizing_ = items_;
    if (delegate) delegate->tabBarWillBeginCustomizingItems(*this, customizable_);
    // The flag changes between the two calls, so the delegate sees isCustomizing() false in the
    // first and true in the second.
    customizing_ = true;
    if (delegate) delegate->tabBarDidBeginCustomizingItems(*this, customizable_);
}

bool UITabBar::replaceItemAtIndexWith(size_t index, const Ref<UITabBarItem>& item) {
    if (!customizing_ || index >= items_.size()) return false;
    if (std::find(customizable_.begin(), customizable_.end(), item) == customizable_.end()) return false;
    auto present = std::find(items_.begin(), items_.end(), item);
    // Both items stay: moving C to index 0 of A, B, C gives C, B, A, and the selection stays with
    // its item.
    if (present != items_.end()) std::iter_swap(present, items_.begin() + long(index)); // a move on the bar
    else {
        // The selection passes to the newcomer, since the replaced item leaves the bar.
        if (selectedItem_ == items_[index]) selectedItem_ = item;
        items_[index] = item;
    }
    setNeedsDisplay();
    return true;
}

bool UITabBar::endCustomizingAnimated(bool) {
    if (!customizing_) return false;
    // Order counts: two items exchanged are a change, but exchanging them back is not.
    bool changed = items_ != itemsBeforeCustomizing_;
    if (delegate) delegate->tabBarWillEndCustomizingItemsChanged(*this, items_, changed);
    customizing_ = false;
    if (delegate) delegate->tabBarDidEndCustomizingItemsChanged(*this, items_, changed);
    customizable_.clear();
    itemsBeforeCustomizing_.clear();
    return changed;
}

std::string UITabBar::accessibilityText() const {
    std::string out;
    for (auto& item : items_) {
        if (!out.empty()) out += " | ";
        std::string t = item->displayTitle();
        if (item == selectedItem_) t = "[" + t + "]";
        if (item->badgeValue) t += " (" + *item->badgeValue + ")";
        if (!item->enabled) t += " (disabled)";
        out += t;
    }
    return out;
}
