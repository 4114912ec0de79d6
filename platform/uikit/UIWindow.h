#pragma once
// UIWindow: the root of a view tree shown on the screen. A window starts hidden; the key window
// is the one that takes typed text and that automation reads.
#include <functional>
#include <vector>
#include "uikit/UIView.h"

class UIViewController;

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRectZero);
    ~UIWindow() override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const { return keyWindow_ == this; }
    // The key window, or nullptr (windows must be made with std::make_shared).
    static Ref<UIWindow> keyWindow();
    // Every live window, in creation order.
    static std::vector<UIWindow*> windows();

    UIWindowLevel windowLevel = UIWindowLevelNormal;

    const Ref<UIViewController>& rootViewController() const { return rootViewController_; }
    // Keeps the controller and lets the controller layer put its view into the window.
    void setRootViewController(const Ref<UIViewController>& controller);
    // Set by the controller layer: installs `now`'s view in the window in place of `old`'s.
    static inline std::function<void(UIWindow&, UIViewController* old, UIViewController* now)>
        rootViewControllerChanged;

    UIWindow* window() const override { return const_cast<UIWindow*>(this); }

    // The end of the responder chain after the window: the application, set by its owner.
    static inline UIResponder* applicationResponder = nullptr;
    UIResponder* nextResponder() const override { return applicationResponder; }

private:
    static inline UIWindow* keyWindow_ = nullptr;
    Ref<UIViewController> rootViewController_;
};
