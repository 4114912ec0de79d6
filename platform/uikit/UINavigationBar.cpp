/*
 * Keeps a stack of navigation items and works out from its last two what the bar shows. Single
 * pushes and pops let the delegate refuse first and tell it afterwards, while setItemsAnimated
 * replaces the whole stack without asking. The text methods only read the current items, and
 * accessibilityText joins their results into one line.
 */
#include "uikit/UINavigationBar.h"

#include "uikit/UIKitLocalizedString.h"
#include "uikit/UISegmentedControl.h"

void UINavigationBar::setItemsAnimated(std::vector<Ref<UINavigationItem>> items, bool) {
    items_ = std::move(items);
    setNeedsDisplay();
}

bool UINavigationBar::pushNavigationItemAnimated(const Ref<UINavigationItem>& item, bool) {
    if (!item) return false;
    if (delegate && !delegate->navigationBarShouldPushItem(*this, *item)) return false;
    items_.push_back(item);
    setNeedsDisplay();
    if (delegate) delegate->navigationBarDidPushItem(*this, *item);
    return true;
}

Ref<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool) {
    if (items_.empty()) return nullptr;
    // This reference keeps the item alive after pop_back, for the delegate's call and the caller.
    Ref<UINavigationItem> top = items_.back();
    if (delegate && !delegate->navigationBarShouldPopItem(*this, *top)) return nullptr;
    items_.pop_back();
    setNeedsDisplay();
    if (delegate) delegate->navigationBarDidPopItem(*this, *top);
    return top;
}

bool UINavigationBar::showsBackButton() const {
    auto top = topItem();
    if (!top || !backItem() || top->hidesBackButton) return false;
    // Left buttons take the back button's place unless the item lets them stand beside it.
    return top->leftBarButtonItems.empty() || top->leftItemsSupplementBackButton;
}

std::string UINavigationBar::backButtonTitle() const {
    auto back = backItem();
    if (!back) return "";
    if (back->backBarButtonItem) return back->backBarButtonItem->displayTitle();
    if (back->title && !back->title->empty()) return *back->title;
    return UIKitLocalizedString("Back");
}

std::string UINavigationBar::displayedTitle() const {
    auto top = topItem();
    if (!top) return "";
    if (top->titleView) return top->titleView->accessibilityText();
    return top->title.value_or("");
}

std::string UINavigationBar::accessibilityText() const {
    auto top = topItem();
    if (!top) return "";
    std::string out;
    if (top->prompt) out += *top->prompt + " / ";
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        // With prompt "Sync", back title "Mail" and title "Inbox" the text grows from "Sync / " to
        // "Sync / < Mail" and "Sync / < Mail | Inbox": no bar follows the prompt's slash.
        if (!out.empty() && out.size() >= 3 && out.compare(out.size() - 3, 3, " / ") != 0) out += " | ";
        out += part;
    };
    if (showsBackButton()) add("< " + backButtonTitle());
    for (auto& item : top->leftBarButtonItems)
        if (!item->isSpace()) add(item->accessibilityTitle());
    // Braces mark a segmented control's text; without a title view the cast gives null.
    const bool segments = dynamic_cast<const UISegmentedControl*>(top->titleView.get());
    add(segments ? "{" + displayedTitle() + "}" : displayedTitle());
    for (auto& item : top->rightBarButtonItems)
        if (!item->isSpace()) add(item->accessibilityTitle());
    return out;
}
