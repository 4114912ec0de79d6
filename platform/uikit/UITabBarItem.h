#pragma once
// UITabBarItem: one tab: title, image, badge, enabled, tag; or a system item.
#include <optional>
#include <string>
#include "uikit/UIBarItem.h"

enum UITabBarSystemItem {
    UITabBarSystemItemMore,
    UITabBarSystemItemFavorites,
    UITabBarSystemItemFeatured,
    UITabBarSystemItemTopRated,
    UITabBarSystemItemRecents,
    UITabBarSystemItemContacts,
    UITabBarSystemItemHistory,
    UITabBarSystemItemBookmarks,
    UITabBarSystemItemSearch,
    UITabBarSystemItemDownloads,
    UITabBarSystemItemMostRecent,
    UITabBarSystemItemMostViewed,
};

class UITabBarItem : public UIBarItem {
public:
    UITabBarItem(const std::optional<std::string>& title = std::nullopt, const Ref<UIImage>& image = nullptr,
                 long tag = 0);
    static Ref<UITabBarItem> itemWithTabBarSystemItem(UITabBarSystemItem item, long tag);

    // Shown in the red oval on the tab; nullopt: no badge.
    std::optional<std::string> badgeValue;
    Ref<UIImage> selectedImage;
    std::optional<UITabBarSystemItem> systemItem() const { return systemItem_; }
    std::string displayTitle() const override;
    static std::string titleForSystemItem(UITabBarSystemItem item);

private:
    std::optional<UITabBarSystemItem> systemItem_;
};
