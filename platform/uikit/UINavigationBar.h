#pragma once
// UINavigationBar: a stack of navigation items; it shows the top one, with a back button to
// the one below.
#include <vector>
#include "uikit/UIInterface.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIView.h"

class UINavigationBar;

class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    virtual bool navigationBarShouldPushItem(UINavigationBar& bar, UINavigationItem& item) {
        (void)bar; (void)item;
        return true;
    }
    virtual void navigationBarDidPushItem(UINavigationBar& bar, UINavigationItem& item) { (void)bar; (void)item; }
    virtual bool navigationBarShouldPopItem(UINavigationBar& bar, UINavigationItem& item) {
        (void)bar; (void)item;
        return true;
    }
    virtual void navigationBarDidPopItem(UINavigationBar& bar, UINavigationItem& item) { (void)bar; (void)item; }
};

class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(CGRect frame = CGRectZero) : UIView(frame) {}

    UIBarStyle barStyle = UIBarStyleDefault;
    Ref<UIColor> tintColor;
    bool translucent = false;
    UINavigationBarDelegate* delegate = nullptr;

    const std::vector<Ref<UINavigationItem>>& items() const { return items_; }
    void setItemsAnimated(std::vector<Ref<UINavigationItem>> items, bool animated);
    // Ask the delegate first; false when it refused.
    bool pushNavigationItemAnimated(const Ref<UINavigationItem>& item, bool animated);
    Ref<UINavigationItem> popNavigationItemAnimated(bool animated);
    Ref<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    Ref<UINavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }

    // What the bar shows now, for the renderer and automation.
    bool showsBackButton() const;
    // The back button's title: the back item's back button title, else its title, else "Back".
    std::string backButtonTitle() const;
    // The title view's text, else the top item's title.
    std::string displayedTitle() const;
    // Prompt, back button, title and buttons, in reading order: "Prompt / < Back | Title | Edit".
    std::string accessibilityText() const override;

private:
    std::vector<Ref<UINavigationItem>> items_;
};
