/*
 * Builds tab items and works out the title each one shows. An item made from a system item stores
 * no title, just which system item it is; displayTitle looks the text up at each call through the
 * localized strings, keyed by the English name.
 */
#include "uikit/UITabBarItem.h"
#include "uikit/UIImage.h"

#include "uikit/UIKitLocalizedString.h"

UITabBarItem::UITabBarItem(const std::optional<std::string>& t, const Ref<UIImage>& img, long tg) {
    title = t;
    image = img;
    tag = tg;
}

Ref<UITabBarItem> UITabBarItem::itemWithTabBarSystemItem(UITabBarSystemItem item, long tag) {
    auto t = std::make_shared<UITabBarItem>(std::nullopt, nullptr, tag);
    t->systemItem_ = item;
    // The More item's three dots ("more.png"); the other system items show their titles only.
    if (item == UITabBarSystemItemMore) t->image = UIImage::imageNamed("more");
    return t;
}

namespace {
// The system item's English name, the key of the platform's catalogue.
const char* englishTitle(UITabBarSystemItem item) {
    switch (item) {
    case UITabBarSystemItemMore: return "More";
    case UITabBarSystemItemFavorites: return "Favorites";
    case UITabBarSystemItemFeatured: return "Featured";
    case UITabBarSystemItemTopRated: return "Top Rated";
    case UITabBarSystemItemRecents: return "Recents";
    case UITabBarSystemItemContacts: return "Contacts";
    case UITabBarSystemItemHistory: return "History";
    case UITabBarSystemItemBookmarks: return "Bookmarks";
    case UITabBarSystemItemSearch: return "Search";
    case UITabBarSystemItemDownloads: return "Downloads";
    case UITabBarSystemItemMostRecent: return "Most Recent";
    case UITabBarSystemItemMostViewed: return "Most Viewed";
    }
    // Each enumerator returns above, so only a value cast from outside the enumeration gets here;
    // without this line the function would end without returning a value.
    return "";
}
} // namespace

std::string UITabBarItem::titleForSystemItem(UITabBarSystemItem item) {
    return UIKitLocalizedString(englishTitle(item));
}

// A title set on the item wins over the system item's, even when it is set but empty.
std::string UITabBarItem::displayTitle() const {
    if (title) return *title;
    return systemItem_ ? titleForSystemItem(*systemItem_) : "";
}
