#pragma once
// UITabBar: the row of tabs along the bottom; one item is selected. While customizing, the
// person rearranges which items the bar holds.
#include <vector>
#include "uikit/UIInterface.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIView.h"

class UITabBar;

class UITabBarDelegate {
public:
    virtual ~UITabBarDelegate() = default;
    virtual void tabBarDidSelectItem(UITabBar& bar, UITabBarItem& item) { (void)bar; (void)item; }
    virtual void tabBarWillBeginCustomizingItems(UITabBar& bar, const std::vector<Ref<UITabBarItem>>& items) {
        (void)bar; (void)items;
    }
    virtual void tabBarDidBeginCustomizingItems(UITabBar& bar, const std::vector<Ref<UITabBarItem>>& items) {
        (void)bar; (void)items;
    }
    virtual void tabBarWillEndCustomizingItemsChanged(UITabBar& bar, const std::vector<Ref<UITabBarItem>>& items,
                                                      bool changed) {
        (void)bar; (void)items; (void)changed;
    }
    virtual void tabBarDidEndCustomizingItemsChanged(UITabBar& bar, const std::vector<Ref<UITabBarItem>>& items,
                                                     bool changed) {
        (void)bar; (void)items; (void)changed;
    }
};

class UITabBar : public UIView {
public:
    explicit UITabBar(CGRect frame = CGRectZero) : UIView(frame) {}

    const std::vector<Ref<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<Ref<UITabBarItem>> items) { setItemsAnimated(std::move(items), false); }
    void setItemsAnimated(std::vector<Ref<UITabBarItem>> items, bool animated);
    // Null, or one of items(). Setting an item not on the bar clears the selection.
    const Ref<UITabBarItem>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(const Ref<UITabBarItem>& item);
    UIBarStyle barStyle = UIBarStyleDefault;
    Ref<UIColor> tintColor;
    Ref<UIColor> selectedImageTintColor;
    UITabBarDelegate* delegate = nullptr;

    // A tap on the item at `index`: a disabled item ignores it; otherwise it becomes selected
    // and the delegate hears of it. False when nothing happened.
    bool tapItemAtIndex(size_t index);

    // Customizing: the delegate hears will/did begin; endCustomizingAnimated reports whether the
    // items changed.
    void beginCustomizingItems(std::vector<Ref<UITabBarItem>> items);
    bool endCustomizingAnimated(bool animated);
    bool isCustomizing() const { return customizing_; }
    // While customizing: put `item` (one of the customizable items) in place of the bar's item
    // at `index`; the replaced item leaves the bar.
    bool replaceItemAtIndexWith(size_t index, const Ref<UITabBarItem>& item);

    // The titles with badges and states, the selected one in brackets:
    // "[Contacts] | Groups (3) | Backup (disabled)".
    std::string accessibilityText() const override;

private:
    std::vector<Ref<UITabBarItem>> items_;
    std::vector<Ref<UITabBarItem>> customizable_;
    std::vector<Ref<UITabBarItem>> itemsBeforeCustomizing_;
    Ref<UITabBarItem> selectedItem_;
    bool customizing_ = false;
};
