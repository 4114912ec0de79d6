#pragma once
// UINavigationItem: what a navigation bar shows for one screen: title or title view, prompt,
// back button, left and right buttons.
#include <optional>
#include <string>
#include <vector>
#include "uikit/UIBarButtonItem.h"

class UINavigationItem {
public:
    explicit UINavigationItem(const std::optional<std::string>& title = std::nullopt) : title(title) {}

    std::optional<std::string> title;
    Ref<UIView> titleView;
    std::optional<std::string> prompt;
    // The button the next screen's bar shows to come back here (null: one titled with this title).
    Ref<UIBarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
    void setHidesBackButtonAnimated(bool hides, bool animated) { (void)animated; hidesBackButton = hides; }
    bool leftItemsSupplementBackButton = false;

    std::vector<Ref<UIBarButtonItem>> leftBarButtonItems;
    std::vector<Ref<UIBarButtonItem>> rightBarButtonItems;
    // The first of the left (right) items; setting one replaces them all.
    Ref<UIBarButtonItem> leftBarButtonItem() const {
        return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
    }
    Ref<UIBarButtonItem> rightBarButtonItem() const {
        return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
    }
    void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated = false);
    void setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated = false);
    void setLeftBarButtonItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool animated);
    void setRightBarButtonItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool animated);
};
