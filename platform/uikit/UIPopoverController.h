#pragma once
// UIPopoverController (tablets): a controller shown in a bubble over the screen, anchored at a
// rectangle or a bar button. A tap outside closes it when the delegate agrees. On a phone the
// platform has no popovers: presenting one is logged and shows nothing.
#include <vector>
#include "uikit/UIViewController.h"

class UIPopoverController;
class UIBarButtonItem;

enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1u << 0,
    UIPopoverArrowDirectionDown = 1u << 1,
    UIPopoverArrowDirectionLeft = 1u << 2,
    UIPopoverArrowDirectionRight = 1u << 3,
    UIPopoverArrowDirectionAny = 15u,
    UIPopoverArrowDirectionUnknown = ~0u,
};

class UIPopoverControllerDelegate {
public:
    virtual ~UIPopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(UIPopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(UIPopoverController&) {}
};

class UIPopoverController : public std::enable_shared_from_this<UIPopoverController> {
public:
    // initWithContentViewController:
    explicit UIPopoverController(Ref<UIViewController> content);
    static Ref<UIPopoverController> withContentViewController(Ref<UIViewController> content) {
        return std::make_shared<UIPopoverController>(std::move(content));
    }
    ~UIPopoverController();

    const Ref<UIViewController>& contentViewController() const { return content_; }
    void setContentViewControllerAnimated(Ref<UIViewController> content, bool animated);
    CGSize popoverContentSize() const { return contentSize_; }
    void setPopoverContentSizeAnimated(CGSize size, bool animated);
    UIPopoverControllerDelegate* delegate = nullptr;
    std::vector<UIView*> passthroughViews;

    void presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(CGRect rect, UIView* view, unsigned directions,
                                                                      bool animated);
    void presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(UIBarButtonItem* item, unsigned directions,
                                                                         bool animated);
    bool isPopoverVisible() const { return visible_; }
    // From code: no delegate call.
    void dismissPopoverAnimated(bool animated);
    // A person tapped outside: asks the delegate, closes, tells the delegate.
    bool tapOutside();

    // The popovers on screen, oldest first.
    static std::vector<Ref<UIPopoverController>> visiblePopovers();
    // The visible popover showing `controller` (or a container of it), or null.
    static Ref<UIPopoverController> popoverShowing(const UIViewController* controller);

private:
    void present(CGRect frame, bool animated);
    Ref<UIViewController> content_;
    CGSize contentSize_{320, 480};
    bool visible_ = false;
};
