#pragma once
// UIToolbar: a bar of items along the bottom of a screen.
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

private:
    std::vector<Ref<UIBarButtonItem>> items_;
};
