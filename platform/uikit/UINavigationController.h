#pragma once
// UINavigationController: a stack of screens under a navigation bar, with an optional tool bar
// that shows the top screen's tool bar items.
#include <vector>
#include "uikit/UIViewController.h"

class UINavigationBar;
class UIToolbar;
class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(UINavigationController&, UIViewController&, bool) {}
    virtual void navigationControllerDidShowViewControllerAnimated(UINavigationController&, UIViewController&, bool) {}
};

class UINavigationController : public UIViewController {
public:
    UINavigationController();
    ~UINavigationController() override;
    void initWithRootViewController(const Ref<UIViewController>& root);
    // make_shared and initWithRootViewController in one.
    static Ref<UINavigationController> withRootViewController(const Ref<UIViewController>& root);

    const std::vector<Ref<UIViewController>>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers) {
        setViewControllersAnimated(std::move(controllers), false);
    }
    void setViewControllersAnimated(std::vector<Ref<UIViewController>> controllers, bool animated);
    // Pushing a controller that is already in a stack is refused (and logged).
    void pushViewControllerAnimated(const Ref<UIViewController>& controller, bool animated);
    // Null when only the root is left.
    Ref<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<Ref<UIViewController>> popToRootViewControllerAnimated(bool animated);
    // Empty (and logged) when the controller is not in the stack.
    std::vector<Ref<UIViewController>> popToViewControllerAnimated(const UIViewController* controller, bool animated);
    UIViewController* topViewController() const;
    // The top controller, or what it presented.
    UIViewController* visibleViewController() const;

    const Ref<UINavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHiddenAnimated(hidden, false); }
    void setNavigationBarHiddenAnimated(bool hidden, bool animated);
    const Ref<UIToolbar>& toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden) { setToolbarHiddenAnimated(hidden, false); }
    void setToolbarHiddenAnimated(bool hidden, bool animated);

    UINavigationControllerDelegate* delegate = nullptr;

    // A controller of the stack changed its tool bar items.
    void toolbarItemsChanged(UIViewController* controller, bool animated);
    // A controller of the stack changed hidesBottomBarWhenPushed or its navigation item.
    void refreshBars();
    // True while a screen of the stack asks for the bottom bars to be hidden.
    bool hidesBottomBars() const;

    // The tab of a navigation controller is its root screen's tab bar item, unless one was set
    // on the navigation controller itself.
    Ref<UITabBarItem> tabBarItem() override;
    void setTabBarItem(Ref<UITabBarItem> item) override;
    void setTitle(const std::optional<std::string>& title) override;

    UIViewController* visibleContentController() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void loadView() override;
    // The first time the navigation controller appears, its delegate hears that it shows
    // the top screen, as for a push.
    void viewWillAppear(bool animated) override;

protected:
    std::vector<UIViewController*> appearanceChildren() override;
    void layoutContainer() override;
    void appearanceTransitionDidEnd(bool appeared) override;
    // After every change of the stack.
    virtual void stackDidChange() {}

private:
    friend class UITabBarController;
    // Changes the stack to `stack`, with the appearance calls and the delegate's calls.
    void transitionTo(std::vector<Ref<UIViewController>> stack, bool animated);
    void makeBars();
    Ref<UINavigationBar> navigationBar_;
    Ref<UIToolbar> toolbar_;
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
    bool inTransition_ = false;
    bool ownTabBarItem_ = false;
    Ref<UITabBarItem> rootTabBarItem_; // the last root's item
    bool appearedOnce_ = false;
    bool firstAppearance_ = false;
};

// Heights of the bars the containers place.
inline constexpr CGFloat UINavigationBarHeight = 44;
inline constexpr CGFloat UINavigationBarPromptHeight = 30;
inline constexpr CGFloat UIToolbarHeight = 44;
inline constexpr CGFloat UITabBarHeight = 49;
