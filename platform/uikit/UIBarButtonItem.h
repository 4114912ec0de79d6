#pragma once
// UIBarButtonItem: a button on a navigation bar or tool bar: a system item, a title, an
// image or a custom view, with an action run when it is tapped.
#include <functional>
#include <optional>
#include <vector>
#include "uikit/UIBarItem.h"
#include "uikit/UIView.h"

class UIBarButtonItem;

enum UIBarButtonItemStyle {
    UIBarButtonItemStylePlain,
    UIBarButtonItemStyleBordered,
    UIBarButtonItemStyleDone,
};

enum UIBarButtonSystemItem {
    UIBarButtonSystemItemDone,
    UIBarButtonSystemItemCancel,
    UIBarButtonSystemItemEdit,
    UIBarButtonSystemItemSave,
    UIBarButtonSystemItemAdd,
    UIBarButtonSystemItemFlexibleSpace,
    UIBarButtonSystemItemFixedSpace,
    UIBarButtonSystemItemCompose,
    UIBarButtonSystemItemReply,
    UIBarButtonSystemItemAction,
    UIBarButtonSystemItemOrganize,
    UIBarButtonSystemItemBookmarks,
    UIBarButtonSystemItemSearch,
    UIBarButtonSystemItemRefresh,
    UIBarButtonSystemItemStop,
    UIBarButtonSystemItemCamera,
    UIBarButtonSystemItemTrash,
    UIBarButtonSystemItemPlay,
    UIBarButtonSystemItemPause,
    UIBarButtonSystemItemRewind,
    UIBarButtonSystemItemFastForward,
    UIBarButtonSystemItemUndo,
    UIBarButtonSystemItemRedo,
    UIBarButtonSystemItemPageCurl,
};

// An action receives the item that was tapped.
using UIBarButtonItemAction = std::function<void(UIBarButtonItem* sender)>;

class UIBarButtonItem : public UIBarItem {
public:
    UIBarButtonItem() = default;
    static Ref<UIBarButtonItem> itemWithBarButtonSystemItem(UIBarButtonSystemItem item,
        UIBarButtonItemAction action = {}, const void* target = nullptr);
    static Ref<UIBarButtonItem> itemWithTitle(const std::optional<std::string>& title,
        UIBarButtonItemStyle style, UIBarButtonItemAction action = {}, const void* target = nullptr);
    static Ref<UIBarButtonItem> itemWithImage(const Ref<UIImage>& image, UIBarButtonItemStyle style,
        UIBarButtonItemAction action = {}, const void* target = nullptr);
    static Ref<UIBarButtonItem> itemWithCustomView(const Ref<UIView>& view);

    UIBarButtonItemStyle style = UIBarButtonItemStylePlain;
    // The width of a fixed space, or of the item (0: as wide as its content).
    CGFloat width = 0;
    std::vector<std::string> possibleTitles;
    Ref<UIView> customView;
    Ref<UIColor> tintColor;
    UIBarButtonItemAction action;
    const void* target = nullptr;
    // The name automation finds an image item by (it is not drawn).
    std::optional<std::string> accessibilityLabel;

    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isFlexibleSpace() const { return systemItem_ == UIBarButtonSystemItemFlexibleSpace; }
    bool isSpace() const {
        return isFlexibleSpace() || systemItem_ == UIBarButtonSystemItemFixedSpace;
    }
    // The title, or the name of the system item ("Done", "Add", "Action"...); for a custom
    // view, that view's text.
    std::string displayTitle() const override;
    // What the screen text reads for the item, and a tap by name finds: the title, else the
    // accessibility label, else the name of its image.
    std::string accessibilityTitle() const;
    // The platform's name of a system item.
    static std::string titleForSystemItem(UIBarButtonSystemItem item);

    // A tap on the item: runs the action when the item is enabled and has one.
    bool performAction();

private:
    std::optional<UIBarButtonSystemItem> systemItem_;
};
