/*
 * Builds bar items from a system item, a title, an image or a custom view, works out the text they
 * show and runs their action. The builders only fill fields; text is worked out on each read, so a
 * system item's name is looked up when displayTitle is called, not when the item is made.
 * accessibilityTitle starts from displayTitle and falls back to names that are not drawn. A tap
 * runs the action through performAction.
 */
#include "uikit/UIBarButtonItem.h"

#include "uikit/UIImage.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UISegmentedControl.h"

namespace {
// The system item's English name, the key of the platform's catalogue.
const char* englishTitle(UIBarButtonSystemItem item) {
    // There is no default label, so a compiler can warn when a new enumerator has no name; a value
    // outside the enum reaches the return below.
    switch (item) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    case UIBarButtonSystemItemAdd: return "Add";
    case UIBarButtonSystemItemFlexibleSpace:
    case UIBarButtonSystemItemFixedSpace: return "";
    case UIBarButtonSystemItemCompose: return "Compose";
    case UIBarButtonSystemItemReply: return "Reply";
    case UIBarButtonSystemItemAction: return "Action";
    case UIBarButtonSystemItemOrganize: return "Organize";
    case UIBarButtonSystemItemBookmarks: return "Bookmarks";
    case UIBarButtonSystemItemSearch: return "Search";
    case UIBarButtonSystemItemRefresh: return "Refresh";
    case UIBarButtonSystemItemStop: return "Stop";
    case UIBarButtonSystemItemCamera: return "Camera";
    case UIBarButtonSystemItemTrash: return "Trash";
    case UIBarButtonSystemItemPlay: return "Play";
    case UIBarButtonSystemItemPause: return "Pause";
    case UIBarButtonSystemItemRewind: return "Rewind";
    case UIBarButtonSystemItemFastForward: return "Fast Forward";
    case UIBarButtonSystemItemUndo: return "Undo";
    case UIBarButtonSystemItemRedo: return "Redo";
    case UIBarButtonSystemItemPageCurl: return "Page Curl";
    }
    return "";
}
} // namespace

std::string UIBarButtonItem::titleForSystemItem(UIBarButtonSystemItem item) {
    return UIKitLocalizedString(englishTitle(item));
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItem item,
    UIBarButtonItemAction action, const void* target) {
    auto b = std::make_shared<UIBarButtonItem>();
    // title stays unset, because displayTitle would prefer it to the system name.
    b->systemItem_ = item;
    b->action = std::move(action);
    b->target = target;
    // Save or Add, for example, takes the default branch and becomes bordered.
    switch (item) {
    case UIBarButtonSystemItemDone: b->style = UIBarButtonItemStyleDone; break;
    case UIBarButtonSystemItemFlexibleSpace:
    case UIBarButtonSystemItemFixedSpace: b->style = UIBarButtonItemStylePlain; break;
    default: b->style = UIBarButtonItemStyleBordered; break;
    }
    return b;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithTitle(const std::optional<std::string>& title,
    UIBarButtonItemStyle style, UIBarButtonItemAction action, const void* target) {
    auto b = std::make_shared<UIBarButtonItem>();
    b->title = title;
    b->style = style;
    b->action = std::move(action);
    b->target = target;
    return b;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithImage(const Ref<UIImage>& image, UIBarButtonItemStyle style,
    UIBarButtonItemAction action, const void* target) {
    // No title is passed, so accessibilityTitle goes on to the accessibility label and then the
    // image's name.
    auto b = itemWithTitle(std::nullopt, style, std::move(action), target);
    b->image = image;
    return b;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(const Ref<UIView>& view) {
    auto b = std::make_shared<UIBarButtonItem>();
    b->customView = view;
    b->style = UIBarButtonItemStylePlain;
    // The width is read once: a later change of the view's frame does not reach it, and a null
    // view leaves it 0.
    if (view) b->width = view->frame().size.width;
    return b;
}

std::string UIBarButtonItem::displayTitle() const {
    // A title that is set wins even when it is empty, so it can hide a system item's name.
    if (title) return *title;
    if (systemItem_) return titleForSystemItem(*systemItem_);
    if (customView) return customView->accessibilityText();
    return "";
}

std::string UIBarButtonItem::accessibilityTitle() const {
    // Segments read as one group in braces, so that they are not taken for bar buttons.
    if (dynamic_cast<const UISegmentedControl*>(customView.get())) return "{" + customView->accessibilityText() + "}";
    std::string t = displayTitle();
    if (!t.empty()) return t;
    // An empty label counts as none, so the image's name is still reached.
    if (accessibilityLabel && !accessibilityLabel->empty()) return *accessibilityLabel;
    return image ? image->name() : "";
}

bool UIBarButtonItem::performAction() {
    if (!enabled || !action) return false;
    // The action may replace this item on its bar and so release it: run a copy.
    UIBarButtonItemAction run = action;
    run(this);
    // The item may be destroyed by now, so nothing after the call may touch a member.
    return true;
}
