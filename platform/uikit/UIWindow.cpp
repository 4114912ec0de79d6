/*
 * Tracks live windows through raw pointers that own nothing: the constructor puts a window on a
 * shared list and hides it, and the destructor takes it off and clears the key window if it was
 * that one.
 */
#include "uikit/UIWindow.h"
#include <algorithm>
#include "uikit/UIOverlayStack.h"

namespace {
std::vector<UIWindow*>& allWindows() {
    static std::vector<UIWindow*> list;
    return list;
}
} // namespace

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    setHidden(true);
    allWindows().push_back(this);
}

UIWindow::~UIWindow() {
    if (keyWindow_ == this) keyWindow_ = nullptr;
    auto& list = allWindows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void UIWindow::makeKeyWindow() {
    keyWindow_ = this;
    // Alerts shown before there was a window (the platform's own, at launch) come onto this
    // one, in the order they were shown.
    for (const Ref<UIView>& overlay : UIOverlayStack::all())
        if (!overlay->superview()) addSubview(overlay);
}

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

Ref<UIWindow> UIWindow::keyWindow() {
    if (!keyWindow_) return nullptr;
    // A window that no shared_ptr owns has nothing to lock, so this gives nullptr even while its
    // isKeyWindow() is true.
    return std::static_pointer_cast<UIWindow>(keyWindow_->weak_from_this().lock());
}

std::vector<UIWindow*> UIWindow::windows() { return allWindows(); }

void UIWindow::setRootViewController(const Ref<UIViewController>& controller) {
    if (controller == rootViewController_) return;
    // Holds the old controller until the hook returns; the hook gets raw pointers only.
    Ref<UIViewController> old = rootViewController_;
    rootViewController_ = controller;
    if (rootViewControllerChanged) rootViewControllerChanged(*this, old.get(), controller.get());
}
