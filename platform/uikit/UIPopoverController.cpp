/*
 * Places a controller's view in the key window as a popover and keeps a process-wide list of the
 * popovers shown. Both presenting calls reduce their anchor to a rectangle in window coordinates
 * and go through present, which checks the device, the content and the ownership before it moves
 * the view. The list holds strong references, so a visible popover outlives its caller's own.
 * Dismissing sends the content its disappearance calls and takes the popover off the list.
 */
#include "uikit/UIPopoverController.h"
#include <algorithm>
#include "foundation/NSLog.h"
#include "uikit/UIScreen.h"
#include "uikit/UIView.h"
#include "uikit/UIWindow.h"

namespace {
std::vector<Ref<UIPopoverController>>& shownPopovers() {
    static std::vector<Ref<UIPopoverController>> list;
    return list;
}
} // namespace

UIPopoverController::UIPopoverController(Ref<UIViewController> content) : content_(std::move(content)) {
    if (content_) {
        CGSize s = content_->contentSizeForViewInPopover;
        // The height the content prefers is capped at 600 here; the screen's limits are applied
        // when it is presented.
        contentSize_ = CGSizeMake(s.width, std::min<CGFloat>(s.height, 600));
    }
}

UIPopoverController::~UIPopoverController() = default;

void UIPopoverController::setContentViewControllerAnimated(Ref<UIViewController> content, bool) {
    if (content == content_) return;
    bool wasVisible = visible_;
    CGRect frame = wasVisible && content_ && content_->isViewLoaded() ? content_->viewIfLoaded()->frame() : CGRectZero;
    if (wasVisible && content_) {
        content_->beginAppearanceTransition(false, false);
        if (content_->isViewLoaded()) content_->viewIfLoaded()->removeFromSuperview();
        content_->endAppearanceTransition();
    }
    content_ = std::move(content);
    if (wasVisible && content_) {
        visible_ = false;
        present(frame, false);
    }
}

void UIPopoverController::setPopoverContentSizeAnimated(CGSize size, bool) {
    contentSize_ = size;
    if (visible_ && content_ && content_->isViewLoaded()) {
        // The origin stays, so a visible bubble grows to the right and downwards.
        CGRect f = content_->viewIfLoaded()->frame();
        content_->viewIfLoaded()->setFrame(CGRectMake(f.origin.x, f.origin.y, size.width, size.height));
    }
}

void UIPopoverController::present(CGRect anchor, bool animated) {
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad) {
        NSLog("Popovers are only shown on tablets");
        return;
    }
    if (!content_) return;
    auto window = UIWindow::keyWindow();
    CGRect screen = UIScreen::mainScreen().bounds();
    // Forty points of height stay free: content of 320 by 800 on a 1024 by 768 screen is shown at
    // 320 by 728.
    CGFloat w = std::min(contentSize_.width, screen.size.width), h = std::min(contentSize_.height, screen.size.height - 40);
    // Centred on the anchor, then pushed back onto the screen: 320 points centred at x 1000 would
    // start at 840 and start at 704 on a screen 1024 wide.
    CGFloat x = std::clamp(CGRectGetMidX(anchor) - w / 2, 0.0, screen.size.width - w);
    // Ten points below the anchor, or higher where the bubble would not fit. The height limit
    // above keeps the clamp's bounds in order.
    CGFloat y = std::clamp(CGRectGetMaxY(anchor) + 10, 20.0, screen.size.height - h);
    // The list needs a shared reference, which an object not owned by a shared_ptr cannot give.
    Ref<UIPopoverController> self = weak_from_this().lock();
    if (!self) {
        NSLog("A popover must be made with std::make_shared to be shown");
        return;
    }
    Ref<UIView> v = content_->view();
    v->setFrame(CGRectMake(x, y, w, h));
    // A popover already on screen is moved and resized, with no second list entry or appearance
    // calls.
    if (visible_) return;
    visible_ = true;
    shownPopovers().push_back(self);
    if (window) window->addSubview(v);
    content_->beginAppearanceTransition(true, animated);
    content_->endAppearanceTransition();
}

void UIPopoverController::presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(CGRect rect, UIView* view,
                                                                                       unsigned, bool animated) {
    present(view ? view->convertRectToView(rect, nullptr) : rect, animated);
}

void UIPopoverController::presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(UIBarButtonItem*, unsigned,
                                                                                          bool animated) {
    // Bar buttons sit along the top bar; the bubble hangs below it at the right.
    CGRect screen = UIScreen::mainScreen().bounds();
    present(CGRectMake(screen.size.width - 60, 20, 60, 44), animated);
}

void UIPopoverController::dismissPopoverAnimated(bool animated) {
    if (!visible_) return;
    // The erase at the end may drop the last other reference while this method still runs.
    Ref<UIPopoverController> keep = weak_from_this().lock();
    // Cleared first, so a dismissal started from the appearance calls below returns at once.
    visible_ = false;
    if (content_) content_->beginAppearanceTransition(false, animated);
    if (content_ && content_->isViewLoaded()) content_->viewIfLoaded()->removeFromSuperview();
    if (content_) content_->endAppearanceTransition();
    auto& list = shownPopovers();
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; }), list.end());
}

bool UIPopoverController::tapOutside() {
    if (!visible_) return false;
    Ref<UIPopoverController> keep = weak_from_this().lock();
    if (delegate && !delegate->popoverControllerShouldDismissPopover(*this)) return false;
    dismissPopoverAnimated(true);
    // The delegate is read again, since closing may have changed it.
    if (delegate) delegate->popoverControllerDidDismissPopover(*this);
    return true;
}

std::vector<Ref<UIPopoverController>> UIPopoverController::visiblePopovers() { return shownPopovers(); }

Ref<UIPopoverController> UIPopoverController::popoverShowing(const UIViewController* controller) {
    for (auto& p : shownPopovers()) {
        // Walks from the controller up through its parents, so one nested in the popover's
        // container is found; null matches nothing.
        for (const UIViewController* c = controller; c; c = c->parentViewController())
            if (c == p->content_.get()) return p;
    }
    return nullptr;
}
