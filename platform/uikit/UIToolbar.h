#pragma once
// UIToolbar: a bar of items along the bottom of a screen.
#include <memory>
#include <vector>
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIInterface.h"
#include "uikit/UIView.h"

class UIToolbar : public UIView {
public:
    explicit UIToolbar(CGRect frame = CGRectZero) : UIView(frame) {}
    const std::vector<Ref<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<Ref<UIBarButtonItem>> items) { setItemsAnimated(std::move(items), false); }
    void setItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool animated);
    UIBarStyle barStyle = UIBarStyleDefault;
    Ref<UIColor> tintColor;
    bool translucent = false;
    // The first item whose displayed title is `title`, or null.
    Ref<UIBarButtonItem> itemWithDisplayTitle(const std::string& title) const;
    // The items' titles, spaces left out, separated by " | ".
    std::string accessibilityText() const override;
    // The item that stands at the end of a bar too narrow for all its items, in place of those
    // it has no room for (UIRenderer::toolbarSlots decides which): "More", whose tap lists them
    // in an action sheet; choosing one there runs it as its own tap would.
    const Ref<UIBarButtonItem>& overflowItem() const;
    // The items the bar has no room for, in their order (none when all fit).
    std::vector<Ref<UIBarButtonItem>> overflowingItems() const;

private:
    class OverflowMenu;
    void showOverflowMenu();
    std::vector<Ref<UIBarButtonItem>> items_;
    mutable Ref<UIBarButtonItem> overflowItem_;
    std::shared_ptr<OverflowMenu> overflowMenu_;
};
