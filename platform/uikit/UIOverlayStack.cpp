/*
 * Keeps one process-wide list of overlay views, newest last, and mirrors it in the key window's
 * subviews.
 */
#include "uikit/UIOverlayStack.h"
#include <algorithm>
#include "uikit/UIWindow.h"

namespace {
std::vector<Ref<UIView>>& overlays() {
    static std::vector<Ref<UIView>> list;
    return list;
}
} // namespace

void UIOverlayStack::push(const Ref<UIView>& overlay) {
    // An earlier entry for the same view goes first, so a view pushed twice is listed once and
    // moves to the top.
    remove(overlay.get());
    overlays().push_back(overlay);
    if (auto window = UIWindow::keyWindow()) {
        overlay->removeFromSuperview();
        window->addSubview(overlay);
    }
}

void UIOverlayStack::remove(const UIView* overlay) {
    auto& list = overlays();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& v) { return v.get() == overlay; });
    if (it == list.end()) return;
    // The list may hold the last reference, and the view is still needed after the erase.
    Ref<UIView> keep = *it;
    list.erase(it);
    keep->removeFromSuperview();
}

Ref<UIView> UIOverlayStack::top() { return overlays().empty() ? nullptr : overlays().back(); }

const std::vector<Ref<UIView>>& UIOverlayStack::all() { return overlays(); }

void UIOverlayStack::clear() {
    // Works from a copy, so code run by the removals already sees an empty stack.
    auto list = overlays();
    overlays().clear();
    for (auto& v : list) v->removeFromSuperview();
}
