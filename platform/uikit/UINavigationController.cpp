/*
 * Runs a stack of screens, held as the base class's child controllers, and shows the last one
 * together with a navigation bar and a tool bar. Pushes, pops and whole replacements work out the
 * new stack and hand it to transitionTo, which changes the children and makes the appearance,
 * parent and delegate calls in a fixed order. refreshBars then fills both bars from the stack, and
 * layoutContainer fits the top screen's view into the space the bars leave. The bars are made on
 * first need, which can be before the view is loaded.
 */
#include "uikit/UINavigationController.h"
#include <algorithm>
#include "foundation/NSLog.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIView.h"

UINavigationController::UINavigationController() = default;

UINavigationController::~UINavigationController() = default;

void UINavigationController::initWithRootViewController(const Ref<UIViewController>& root) {
    init();
    if (root) setViewControllersAnimated({root}, false);
}

Ref<UINavigationController> UINavigationController::withRootViewController(const Ref<UIViewController>& root) {
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(root);
    return nav;
}

void UINavigationController::makeBars() {
    // Both bars are made together, so the navigation bar stands for the pair.
    if (navigationBar_) return;
    navigationBar_ = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, UINavigationBarHeight));
    navigationBar_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, UIToolbarHeight));
    toolbar_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
    // The hidden flag may have been set before the bar existed.
    toolbar_->setHidden(toolbarHidden_);
}

const Ref<UINavigationBar>& UINavigationController::navigationBar() {
    makeBars();
    return navigationBar_;
}

const Ref<UIToolbar>& UINavigationController::toolbar() {
    makeBars();
    return toolbar_;
}

void UINavigationController::loadView() {
    makeBars();
    auto v = makeContainerView(UIViewControllerRootFrame());
    setView(v);
    v->addSubview(navigationBar_);
    v->addSubview(toolbar_);
    if (UIViewController* top = topViewController()) v->insertSubviewAtIndex(top->view(), 0);
    // Layout reads the bars' hidden state and the top item's prompt, so the bars are filled first.
    refreshBars();
    layoutContainer();
}

Ref<UITabBarItem> UINavigationController::tabBarItem() {
    if (ownTabBarItem_) return UIViewController::tabBarItem();
    // The root's item; kept while the More list borrows the screens, so the tab keeps its name.
    if (!viewControllers().empty()) rootTabBarItem_ = viewControllers().front()->tabBarItem();
    if (rootTabBarItem_) return rootTabBarItem_;
    return UIViewController::tabBarItem();
}

void UINavigationController::setTabBarItem(Ref<UITabBarItem> item) {
    // Setting null hands the tab back to the root screen's item.
    ownTabBarItem_ = item != nullptr;
    UIViewController::setTabBarItem(std::move(item));
}

void UINavigationController::setTitle(const std::optional<std::string>& title) {
    UIViewController::setTitle(title);
    // Writes to whichever item tabBarItem picks: without an item of its own, the controller
    // renames the root screen's tab.
    tabBarItem()->title = title;
}

void UINavigationController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Stays set until appearanceTransitionDidEnd, which uses it to send the matching did-show
    // call.
    firstAppearance_ = !appearedOnce_;
    appearedOnce_ = true;
    if (firstAppearance_ && delegate && topViewController())
        delegate->navigationControllerWillShowViewControllerAnimated(*this, *topViewController(), animated);
}

void UINavigationController::appearanceTransitionDidEnd(bool appeared) {
    if (appeared && firstAppearance_ && delegate && topViewController())
        delegate->navigationControllerDidShowViewControllerAnimated(*this, *topViewController(), false);
    // Cleared even when the transition ended in a disappearance, so a later appearance sends no
    // late did-show call.
    firstAppearance_ = false;
}

UIViewController* UINavigationController::topViewController() const {
    return viewControllers().empty() ? nullptr : viewControllers().back().get();
}

// If the stack presented A and A presented B, the answer is B.
UIViewController* UINavigationController::visibleViewController() const {
    // What this stack's screen presented covers it.
    if (UIViewController* p = presentedViewController()) {
        while (p->presented_) p = p->presented_.get();
        return p;
    }
    return topViewController();
}

// Asks the top screen in turn, so a container there can answer with its own content.
UIViewController* UINavigationController::visibleContentController() {
    UIViewController* top = topViewController();
    return top ? top->visibleContentController() : this;
}

std::vector<UIViewController*> UINavigationController::appearanceChildren() {
    if (UIViewController* top = topViewController()) return {top};
    return {};
}

bool UINavigationController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (UIViewController* top = topViewController()) return top->shouldAutorotateToInterfaceOrientation(orientation);
    return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

// Looks at the whole stack: a screen that asks for hidden bars keeps them hidden for the screens
// pushed above it. The tool bar in refreshBars follows the top screen alone.
bool UINavigationController::hidesBottomBars() const {
    const auto& stack = viewControllers();
    return std::any_of(stack.begin(), stack.end(), [](auto& c) { return c->hidesBottomBarWhenPushed; });
}

void UINavigationController::refreshBars() {
    makeBars();
    std::vector<Ref<UINavigationItem>> items;
    for (auto& c : viewControllers()) items.push_back(c->navigationItem());
    // One item for each screen in stack order, so the bar's back item belongs to the screen below
    // the top.
    navigationBar_->setItemsAnimated(items, false);
    navigationBar_->setHidden(navigationBarHidden_);
    UIViewController* top = topViewController();
    toolbar_->setItemsAnimated(top ? top->toolbarItems() : std::vector<Ref<UIBarButtonItem>>{}, false);
    toolbar_->setHidden(toolbarHidden_ || (top && top->hidesBottomBarWhenPushed));
    // A changed stack can change the answer of hidesBottomBars, so the enclosing tab bar
    // controller lays out again.
    if (auto* tab = tabBarController()) tab->layoutContainer();
}

void UINavigationController::layoutContainer() {
    // Without a view there are no bounds to divide; loadView calls this again once there is one.
    if (!isViewLoaded()) return;
    CGRect b = viewIfLoaded()->bounds();
    CGFloat top = 0, bottom = b.size.height;
    if (!navigationBar_->isHidden()) {
        // A prompt takes a strip of its own above the bar's title and buttons.
        const Ref<UINavigationItem> item = navigationBar_->topItem();
        const CGFloat height = UINavigationBarHeight + (item && item->prompt ? UINavigationBarPromptHeight : 0);
        navigationBar_->setFrame(CGRectMake(0, 0, b.size.width, height));
        top = height;
    }
    if (!toolbar_->isHidden()) {
        toolbar_->setFrame(CGRectMake(0, b.size.height - UIToolbarHeight, b.size.width, UIToolbarHeight));
        bottom -= UIToolbarHeight;
    }
    // In a view 460 high with both bars shown, top is 44 and bottom 416, which leaves the screen
    // 372. A prompt raises top to 74 and leaves 342.
    if (UIViewController* c = topViewController())
        if (c->isViewLoaded()) c->viewIfLoaded()->setFrame(CGRectMake(0, top, b.size.width, bottom - top));
}

void UINavigationController::toolbarItemsChanged(UIViewController* controller, bool animated) {
    // Changes from a covered screen can wait, as refreshBars reads its items when it becomes the
    // top.
    if (controller != topViewController() || !toolbar_) return;
    toolbar_->setItemsAnimated(controller->toolbarItems(), animated);
}

void UINavigationController::setNavigationBarHiddenAnimated(bool hidden, bool) {
    navigationBarHidden_ = hidden;
    // Before the bars are made the flag is enough, since refreshBars applies it.
    if (navigationBar_) navigationBar_->setHidden(hidden);
    layoutContainer();
}

void UINavigationController::setToolbarHiddenAnimated(bool hidden, bool) {
    toolbarHidden_ = hidden;
    // Goes through refreshBars because the top screen's hidesBottomBarWhenPushed can keep the tool
    // bar hidden even when it is shown here.
    refreshBars();
    layoutContainer();
}

void UINavigationController::transitionTo(std::vector<Ref<UIViewController>> stack, bool animated) {
    // The calls below reach delegates and screens, which may drop the last outside reference to
    // this controller; this one holds it until the end.
    Ref<UIViewController> keepSelf = weak_from_this().lock();
    // A copy, because the children change below while the old order is still needed. It also keeps
    // removed screens alive for their last parent call.
    std::vector<Ref<UIViewController>> old = viewControllers();
    Ref<UIViewController> oldTop = old.empty() ? nullptr : old.back();
    Ref<UIViewController> newTop = stack.empty() ? nullptr : stack.back();
    bool onScreen = isAppearingOrVisible() && isViewLoaded();
    bool topChanges = oldTop != newTop;
    // Typing ends before the screen leaves, so that its delegate keeps the text.
    if (topChanges && oldTop && oldTop->isViewLoaded()) oldTop->viewIfLoaded()->endEditing(true);
    inTransition_ = true;

    auto inNew = [&](const Ref<UIViewController>& c) { return std::find(stack.begin(), stack.end(), c) != stack.end(); };
    auto inOld = [&](const Ref<UIViewController>& c) { return std::find(old.begin(), old.end(), c) != old.end(); };

    if (topChanges && newTop) {
        // Loads the new top's view before the delegate hears that it will show.
        if (onScreen || isViewLoaded()) newTop->view();
        // Going from A, B to A marks B as leaving, but not A as arriving, since A was in the stack
        // all along.
        if (!inOld(newTop)) newTop->setMovingToParent(true);
    }
    if (topChanges && oldTop && !inNew(oldTop)) oldTop->setMovingFromParent(true);
    if (topChanges && newTop && delegate)
        delegate->navigationControllerWillShowViewControllerAnimated(*this, *newTop, animated);
    if (onScreen && topChanges) {
        // The appearance calls begin before any view moves and end after the new view is placed
        // and laid out.
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }

    // The new stack.
    for (auto& c : old)
        if (!inNew(c)) {
            // Only screens that leave or join get parent calls; those in both stacks keep their
            // parent untouched.
            c->willMoveToParentViewController(nullptr);
            releaseChild(c.get());
        }
    for (auto& c : stack)
        if (!inOld(c)) {
            c->willMoveToParentViewController(this);
            adoptChild(c);
        }
    // Keep the children in the order of the stack.
    children_ = stack;

    // Done off screen as well, so the right view is in place when the controller appears. Index 0
    // keeps it beneath the bars.
    if (isViewLoaded() && topChanges) {
        if (oldTop && oldTop->isViewLoaded()) oldTop->viewIfLoaded()->removeFromSuperview();
        if (newTop) viewIfLoaded()->insertSubviewAtIndex(newTop->view(), 0);
    }
    refreshBars();
    layoutContainer();

    if (onScreen && topChanges) {
        if (oldTop) oldTop->endAppearanceTransition();
        if (newTop) newTop->endAppearanceTransition();
    }
    for (auto& c : old)
        if (!inNew(c)) c->didMoveToParentViewController(nullptr);
    for (auto& c : stack)
        if (!inOld(c)) c->didMoveToParentViewController(this);
    // Cleared only now, so that the appearance and parent calls above can still read why the
    // screen moves.
    if (oldTop) oldTop->setMovingFromParent(false);
    if (newTop) newTop->setMovingToParent(false);
    inTransition_ = false;
    // The children, bars and flags are final by now, so an override or the delegate sees the
    // finished stack.
    stackDidChange();
    if (topChanges && newTop && delegate)
        delegate->navigationControllerDidShowViewControllerAnimated(*this, *newTop, animated);
}

void UINavigationController::setViewControllersAnimated(std::vector<Ref<UIViewController>> controllers, bool animated) {
    std::vector<Ref<UIViewController>> stack;
    for (auto& c : controllers) {
        // Nulls and repeats are dropped and the first place counts: A, B, A becomes A, B.
        if (!c || std::find(stack.begin(), stack.end(), c) != stack.end()) continue;
        // Screens whose parent is this controller pass, which lets a caller reorder or trim the
        // current stack.
        if (c.get() == this || (c->parentViewController() && c->parentViewController() != this)) {
            NSLog("A controller that belongs to another container cannot join a navigation stack");
            continue;
        }
        stack.push_back(c);
    }
    transitionTo(std::move(stack), animated);
}

void UINavigationController::pushViewControllerAnimated(const Ref<UIViewController>& controller, bool animated) {
    if (!controller) return;
    const auto& stack = viewControllers();
    // Stricter than setViewControllersAnimated: having any parent, even this controller, refuses
    // the push.
    if (std::find(stack.begin(), stack.end(), controller) != stack.end() || controller->parentViewController() ||
        controller.get() == this) {
        NSLog("Pushing a controller that is already in a navigation stack is not supported");
        return;
    }
    std::vector<Ref<UIViewController>> next = stack;
    next.push_back(controller);
    transitionTo(std::move(next), animated);
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    const auto& stack = viewControllers();
    if (stack.size() < 2) return nullptr;
    // Taken before the transition, because stack refers to the live children that transitionTo
    // replaces.
    Ref<UIViewController> gone = stack.back();
    std::vector<Ref<UIViewController>> next(stack.begin(), stack.end() - 1);
    transitionTo(std::move(next), animated);
    return gone;
}

std::vector<Ref<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    const auto& stack = viewControllers();
    if (stack.size() < 2) return {};
    return popToViewControllerAnimated(stack.front().get(), animated);
}

std::vector<Ref<UIViewController>> UINavigationController::popToViewControllerAnimated(const UIViewController* controller,
                                                                                       bool animated) {
    const auto& stack = viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& c) { return c.get() == controller; });
    if (it == stack.end()) {
        NSLog("Tried to pop to a controller that is not in the navigation stack");
        return {};
    }
    // With A, B, C, D and a pop to B, gone is C, D in stack order and next is A, B. Popping to the
    // current top leaves gone empty and starts no transition.
    std::vector<Ref<UIViewController>> gone(it + 1, stack.end());
    if (gone.empty()) return {};
    std::vector<Ref<UIViewController>> next(stack.begin(), it + 1);
    transitionTo(std::move(next), animated);
    return gone;
}
