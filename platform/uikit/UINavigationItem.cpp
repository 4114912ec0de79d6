/*
 * Replaces a navigation item's left or right buttons with a single button or a whole list; the
 * setters only store them and tell no bar to redraw.
 */
#include "uikit/UINavigationItem.h"

void UINavigationItem::setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool) {
    leftBarButtonItems.clear();
    // Null leaves the side empty.
    if (item) leftBarButtonItems.push_back(item);
}

void UINavigationItem::setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool) {
    rightBarButtonItems.clear();
    if (item) rightBarButtonItems.push_back(item);
}

void UINavigationItem::setLeftBarButtonItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool) {
    leftBarButtonItems = std::move(items);
}

void UINavigationItem::setRightBarButtonItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool) {
    rightBarButtonItems = std::move(items);
}
