#pragma once
// UITabBarController: a row of tabs, each showing one controller. With more than five
// controllers the fifth tab is "More": a list of the rest, from which a row opens that tab,
// and whose Edit screen lets the person choose which tabs the bar holds.
#include <vector>
#include "foundation/NSObjCRuntime.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBar.h"

class UITabBarController;


class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController&, UIViewController&) { return true; }
    virtual void tabBarControllerDidSelectViewController(UITabBarController&, UIViewController&) {}
    virtual void tabBarControllerWillBeginCustomizingViewControllers(UITabBarController&,
                                                                     const std::vector<Ref<UIViewController>>&) {}
    virtual void tabBarControllerWillEndCustomizingViewControllersChanged(UITabBarController&,
                                                                          const std::vector<Ref<UIViewController>>&, bool) {}
    virtual void tabBarControllerDidEndCustomizingViewControllersChanged(UITabBarController&,
                                                                         const std::vector<Ref<UIViewController>>&, bool) {}
};

class UITabBarController : public UIViewController {
public:
    UITabBarController();
    ~UITabBarController() override;

    const std::vector<Ref<UIViewController>>& viewControllers() const { return controllers_; }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers) {
        setViewControllersAnimated(std::move(controllers), false);
    }
    // Every controller becomes customizable; the first one is selected unless the selected
    // controller is still among them.
    void setViewControllersAnimated(std::vector<Ref<UIViewController>> controllers, bool animated);
    // The controllers the Edit screen may move (all by default; empty: no Edit button).
    std::vector<Ref<UIViewController>> customizableViewControllers;

    // The index in viewControllers, or NSNotFound while the More list itself shows.
    size_t selectedIndex() const; // NSNotFound: none
    // From code: no delegate calls. An index past the fourth with more than five tabs opens
    // the controller through the More list.
    void setSelectedIndex(size_t index);
    UIViewController* selectedViewController() const;
    void setSelectedViewController(UIViewController* controller);

    const Ref<UITabBar>& tabBar();
    // The navigation controller of the More list (made on first use).
    const Ref<UINavigationController>& moreNavigationController();
    UITabBarControllerDelegate* delegate = nullptr;

    // What a person does. tapTabAtIndex taps the bar's item at `index` (the More item is at
    // 4 with more than five tabs): disabled items and a delegate's refusal stop it; tapping the
    // selected tab again brings its navigation stack back to the root. False when nothing
    // happened.
    bool tapTabAtIndex(size_t index);
    // The More list's row for viewControllers()[index] (index >= 4).
    bool chooseMoreListRow(size_t row);
    // The Edit screen: begin, then move items onto the bar, then end ("Done").
    void beginCustomizingTabBar();
    bool isCustomizing() const { return customizing_; }
    // Drops the item of viewControllers()[from] on the bar's slot `slot` (0..3 with a More
    // tab): the two controllers trade places. False when either is not customizable.
    bool moveTabToBarSlot(size_t from, size_t slot);
    void endCustomizingTabBar();

    // The controllers' tab bar items changed (title, badge, a new item).
    void tabBarItemsChanged();
    // How many tabs the bar shows before "More" (4), or every tab when there are five or fewer.
    size_t barSlots() const;
    bool hasMoreTab() const { return controllers_.size() > 5; }
    bool isTabBarHidden() const;

    UIViewController* visibleContentController() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void loadView() override;
    void layoutContainer() override;

protected:
    std::vector<UIViewController*> appearanceChildren() override;

private:
    friend class UIMoreNavigationController;
    // The controller shown in the content area (a tab, or the More navigation controller).
    UIViewController* shownController() const { return shown_.get(); }
    void show(const Ref<UIViewController>& controller);
    void rebuildBar();
    void selectBarItemForShown();
    // Opens viewControllers()[index] inside the More navigation controller.
    void openThroughMore(size_t index, bool animated);
    // Gives a tab whose screens the More list borrowed its screens back.
    void returnBorrowedScreens();
    void moreStackChanged();

    std::vector<Ref<UIViewController>> controllers_;
    Ref<UITabBar> tabBar_;
    Ref<UITabBarItem> moreItem_;
    Ref<UINavigationController> moreNavigation_;
    Ref<UIViewController> moreList_;
    Ref<UIViewController> shown_;
    // The tab whose screens the More navigation controller shows, and its root screen.
    Ref<UIViewController> borrowedTab_;
    Ref<UIViewController> borrowedRoot_;
    bool customizing_ = false;
    std::vector<Ref<UIViewController>> orderBeforeCustomizing_;
    Ref<UIView> customizeView_;
    bool returning_ = false;
};
