/*
 * Holds the bar's items, hosts their custom views as subviews, and offers items that do not fit
 * through a "More" action sheet. The renderer's slots decide what fits; every non-space item
 * without a slot counts as overflowing. Tapping "More" snapshots the enabled ones into the menu
 * object, whose list runs parallel to the sheet's buttons, so a clicked button leads back to its
 * item. The menu object is kept by the bar and reused for each opening.
 */
#include "uikit/UIToolbar.h"

#include <algorithm>
#include "uikit/UIActionSheet.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UIRenderer.h"

// The sheet "More" opens: the items the bar has no room for, each run by its button.
class UIToolbar::OverflowMenu : public UIActionSheetDelegate {
public:
    // Same order as the titles handed to the sheet; strong references keep the items alive even if
    // the bar's items are replaced meanwhile.
    std::vector<Ref<UIBarButtonItem>> listed;
    Ref<UIActionSheet> sheet;
    void actionSheetClickedButtonAtIndex(UIActionSheet& s, long index) override {
        // Only the sheet opened last matches the list, so clicks from an earlier one are dropped.
        if (&s != sheet.get()) return;
        const long first = s.firstOtherButtonIndex();
        // Taken out before the action runs, so an action that opens the menu again can refill the
        // list without disturbing this call.
        std::vector<Ref<UIBarButtonItem>> items = std::move(listed);
        listed.clear();
        // Button indexes are offset by the first item button: if that is 1, index 3 runs items[2].
        if (index == s.cancelButtonIndex || index < first || index - first >= (long)items.size()) return;
        // An item disabled while the sheet was up does nothing, as its own tap would not.
        items[(size_t)(index - first)]->performAction();
    }
};

const Ref<UIBarButtonItem>& UIToolbar::overflowItem() const {
    // Created on first use and then reused, so the renderer and callers can compare it by
    // identity.
    if (!overflowItem_) {
        UIToolbar* self = const_cast<UIToolbar*>(this);
        overflowItem_ = UIBarButtonItem::itemWithTitle(UIKitLocalizedString("More"), UIBarButtonItemStyleBordered,
                                                       [self](UIBarButtonItem*) { self->showOverflowMenu(); }, this);
    }
    return overflowItem_;
}

std::vector<Ref<UIBarButtonItem>> UIToolbar::overflowingItems() const {
    std::vector<Ref<UIBarButtonItem>> out;
    const auto slots = UIRenderer::toolbarSlots(*this);
    for (const auto& item : items_) {
        if (!item || item->isSpace()) continue;
        if (std::none_of(slots.begin(), slots.end(), [&](const UIRenderer::BarSlot& s) { return s.item == item; }))
            out.push_back(item);
    }
    return out;
}

void UIToolbar::showOverflowMenu() {
    if (!overflowMenu_) overflowMenu_ = std::make_shared<OverflowMenu>();
    OverflowMenu& menu = *overflowMenu_;
    menu.listed.clear();
    std::vector<std::string> titles;
    for (const auto& item : overflowingItems()) {
        if (!item->isEnabled()) continue;
        // Item and title are added together, after disabled items are skipped; otherwise a button
        // would run the wrong item.
        menu.listed.push_back(item);
        titles.push_back(item->accessibilityTitle());
    }
    if (menu.listed.empty()) return;
    menu.sheet = UIActionSheet::make(std::nullopt, &menu, UIKitLocalizedString("Cancel"), std::nullopt, titles);
    menu.sheet->showFromToolbar(this);
}

void UIToolbar::setItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool) {
    // A custom view that has since moved to another parent is left there.
    for (auto& old : items_)
        if (old->customView && old->customView->superview() == this) old->customView->removeFromSuperview();
    items_ = std::move(items);
    // Custom views of the items live in the bar so that touches reach them.
    for (auto& item : items_)
        if (item->customView) addSubview(item->customView);
    setNeedsLayout();
    setNeedsDisplay();
}

Ref<UIBarButtonItem> UIToolbar::itemWithDisplayTitle(const std::string& title) const {
    for (auto& item : items_)
        if (!item->isSpace() && item->displayTitle() == title) return item;
    return nullptr;
}

std::string UIToolbar::accessibilityText() const {
    std::string out;
    for (auto& item : items_) {
        if (item->isSpace()) continue;
        if (!out.empty()) out += " | ";
        out += item->accessibilityTitle();
    }
    return out;
}
