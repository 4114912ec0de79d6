/*
 * Keeps a screen's controller in step with its view: loads the view on first use, sends the
 * appearance callbacks, links controllers into parent and child trees, and shows one controller
 * over another. Loading ends in setView, which ties view and controller together in both
 * directions. Appearance runs as a pair, beginAppearanceTransition then endAppearanceTransition,
 * and each half passes itself on to the children whose views lie inside this one's view.
 * Presentation state is kept on the topmost parent, so any controller of a tree can ask for it or
 * dismiss through it. Parent and presenter pointers do not own, while children and the presented
 * controller are held strongly. Static setup hooks the window's root controller into the same
 * appearance calls.
 */
#include "uikit/UIViewController.h"
#include <algorithm>
#include <map>
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIView.h"
#include "uikit/UIWindow.h"

namespace {

// Every live controller by creation number; kept on the main thread. Never destroyed: a
// controller held by a static object ends at exit, after the statics made before it, and
// still takes itself out of this list.
std::map<long, UIViewController*>& liveControllers() {
    static auto* map = new std::map<long, UIViewController*>;
    return *map;
}
// Numbers only grow and are not reused, so walking the map by key gives the controllers in order
// of creation.
long nextSerial = 1;

// A container's view: tells the controller it is the view of when its size changes. The view
// may outlive that controller or be replaced by another view; it then tells nobody.
class ContainerView : public UIView {
public:
    ContainerView(CGRect frame, std::function<void(UIView&)> onResize) : UIView(frame), onResize_(std::move(onResize)) {}
    // A layout pass and a size change both lead to the same callback, so the callback must bear
    // being run more than once for one change.
    void layoutSubviews() override { if (onResize_) onResize_(*this); }

protected:
    void didChangeSize(CGSize) override { if (onResize_) onResize_(*this); }

private:
    std::function<void(UIView&)> onResize_;
};

// From system version 6.0 on, a memory warning leaves views loaded; didReceiveMemoryWarning asks
// this first.
bool platformKeepsViewsOnMemoryWarning() { return Device::current().systemVersionNumber() >= 6.0; }

// Puts the window's root controller's view into the window and tells it it appears.
void installRootController(UIWindow& window, UIViewController* old, UIViewController* now) {
    // The old root leaves completely before the new one enters, so their callbacks do not
    // interleave. With a hidden window no appearance callbacks are sent from here directly.
    bool visible = !window.isHidden();
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        // The loaded check keeps view() from building a view merely to remove it.
        if (old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    if (!now) return;
    // This may load the view, so viewDidLoad runs before the view has its final frame or a window.
    Ref<UIView> view = now->view();
    view->setFrame(UIViewControllerRootFrame());
    window.addSubview(view);
    if (visible) {
        now->beginAppearanceTransition(true, false);
        now->endAppearanceTransition();
        return;
    }
    // The window is shown after its root is set (makeKeyAndVisible); the root appears at the
    // next turn of the main loop, as on the platform.
    WeakRef<UIViewController> weak = now->weak_from_this();
    // The task holds the controller weakly, so waiting in the queue does not keep it alive. The
    // window is a bare pointer and may be gone by then, so the task first looks for it among the
    // live windows.
    UIWindow* w = &window;
    NSRunLoop::mainRunLoop().post([weak, w] {
        auto c = weak.lock();
        // The controller may have appeared by another route before this turn; a second round of
        // callbacks must not follow.
        if (!c || c->isAppearingOrVisible()) return;
        auto key = UIWindow::keyWindow();
        bool stillThere = false;
        for (UIWindow* x : UIWindow::windows())
            if (x == w) stillThere = true;
        // The order matters: w is followed only once it was found in the window list. The root is
        // compared too, because another one may have been set since the task was queued.
        if (!stillThere || w->isHidden() || w->rootViewController() != c) return;
        c->beginAppearanceTransition(true, false);
        c->endAppearanceTransition();
    });
}

struct RootHookInstaller {
    RootHookInstaller() { UIWindow::rootViewControllerChanged = installRootController; }
};
// Constructed during static initialisation, so the hook is in place without any call from the
// program.
RootHookInstaller rootHookInstaller;

} // namespace

// The area below the status bar in the current orientation. Screen bounds are taken as portrait,
// so landscape swaps the sides: with bounds of 320 by 480 and a top of 20, portrait gives 320 by
// 460 and landscape 480 by 300.
CGRect UIViewControllerRootFrame() {
    CGRect b = UIScreen::mainScreen().bounds();
    bool statusBar = !UIApplication::sharedApplication().isStatusBarHidden();
    CGFloat top = statusBar ? UIStatusBarHeight : 0;
    UIInterfaceOrientation o = UIApplication::sharedApplication().statusBarOrientation();
    if (UIInterfaceOrientationIsLandscape(o)) return CGRectMake(0, top, b.size.height, b.size.width - top);
    return CGRectMake(0, top, b.size.width, b.size.height - top);
}

// Only a pad has sheets; elsewhere the style is ignored and the root frame is used. The sheet is
// centred within the root frame, not the screen, so the status bar's height is part of the offset.
CGRect UIViewControllerPresentedFrame(const UIViewController& controller) {
    CGRect root = UIViewControllerRootFrame();
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad) return root;
    switch (controller.modalPresentationStyle) {
    case UIModalPresentationFormSheet: {
        CGFloat w = 540, h = 620;
        // For a root of 768 by 1004 at y 20, x is (768 - 540) / 2 = 114 and y is 20 + (1004 - 620)
        // / 2 = 212. Rounding keeps the origin on whole points.
        return CGRectMake(root.origin.x + std::round((root.size.width - w) / 2),
                          root.origin.y + std::round((root.size.height - h) / 2), w, h);
    }
    case UIModalPresentationPageSheet: {
        // Full height, at most 768 wide: a 1024 wide root puts it at x 128, while a 768 wide root
        // makes it equal to the root frame.
        CGFloat w = std::min<CGFloat>(768, root.size.width);
        return CGRectMake(root.origin.x + std::round((root.size.width - w) / 2), root.origin.y, w, root.size.height);
    }
    default:
        return root;
    }
}

CGRect UIViewController::presentedFrame() const { return UIViewControllerPresentedFrame(*this); }

// Decided by the resulting frame and not by the style, so a page sheet on a 768 wide root counts
// as covering and the screen below gets its disappearance callbacks.
bool UIViewController::coversPresentingScreen() const { return presentedFrame() == UIViewControllerRootFrame(); }

UIViewController::UIViewController() {
    serial_ = nextSerial++;
    liveControllers()[serial_] = this;
}

// Views, children and a presented controller may be held elsewhere and live on, so their plain
// pointers back to this object are cleared. Each is cleared only if it still names this
// controller, since another may have taken over.
UIViewController::~UIViewController() {
    liveControllers().erase(serial_);
    // The template argument is spelled out because it cannot be deduced from nullptr.
    if (view_ && view_->viewController() == this) view_->setViewController<UIViewController>(nullptr);
    for (auto& child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
    if (presented_ && presented_->presenting_ == this) presented_->presenting_ = nullptr;
}

std::vector<Ref<UIViewController>> UIViewController::liveViewControllers() {
    std::vector<Ref<UIViewController>> out;
    for (auto& [serial, c] : liveControllers())
        if (auto ref = c->weak_from_this().lock()) out.push_back(std::move(ref));
    return out;
}

void UIViewController::init() { initWithNibNameBundle(std::nullopt, nullptr); }

// Only remembers where the interface comes from; nothing is loaded until view() is called. A null
// bundle stands for the main one, and no name sends view() to loadView.
void UIViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    nibName_ = nibName;
    nibBundle_ = bundle;
}

Ref<UIView> UIViewController::view() {
    // The second test stops recursion: code that asks for the view while it is being loaded gets
    // what is set so far, possibly null.
    if (view_ || loadingView_) return view_;
    loadingView_ = true;
    if (nibName_) {
        NSBundle& bundle = nibBundle_ ? *nibBundle_ : NSBundle::mainBundle();
        if (UIInterfaceBuilderRegistry::hasBuilder(*nibName_))
            loadNibNamedOwnerOptions(bundle, *nibName_, this);
        else
            NSLog("Could not load the interface named \"" + *nibName_ + "\": no builder is registered");
        // A builder that connects no view leaves the controller with a plain one.
        if (!view_) UIViewController::loadView();
    } else {
        loadView();
        // The qualified call skips an override that set no view, so viewDidLoad can count on
        // having one.
        if (!view_) UIViewController::loadView();
    }
    // Cleared before viewDidLoad, when view_ is already set, so calls to view() from there return
    // the finished view.
    loadingView_ = false;
    viewDidLoad();
    return view_;
}

void UIViewController::setView(Ref<UIView> view) {
    // Without this early return, setting the same view again would needlessly break and remake the
    // link.
    if (view_ == view) return;
    // The old view may already belong to another controller; then its slot is left alone.
    if (view_ && view_->viewController() == this) view_->setViewController<UIViewController>(nullptr);
    view_ = std::move(view);
    if (view_) view_->setViewController(this);
}

void UIViewController::loadView() {
    auto v = std::make_shared<UIView>(UIScreen::mainScreen().applicationFrame());
    v->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    setView(v);
}

Ref<UIView> UIViewController::makeContainerView(CGRect frame) {
    // The view's own back pointer, which the controller clears when it lets the view go.
    auto v = std::make_shared<ContainerView>(frame, [](UIView& view) {
        // The owner is looked up at each call instead of being captured, so a view that outlives
        // its controller finds null here and does nothing.
        if (UIViewController* owner = view.viewController()) owner->layoutContainer();
    });
    v->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    return v;
}

void UIViewController::didReceiveMemoryWarning() {
    if (platformKeepsViewsOnMemoryWarning()) return;
    // Only a view that is loaded, out of any window and not taking part in an appearance is let
    // go.
    if (!view_ || view_->window() || isAppearingOrVisible()) return;
    releaseViewForMemoryWarning();
}

// viewWillUnload still sees the view, viewDidUnload no longer does. The next call of view() builds
// a new one and runs viewDidLoad again.
void UIViewController::releaseViewForMemoryWarning() {
    viewWillUnload();
    setView(nullptr);
    viewDidUnload();
}

// Children whose view is not loaded, or lies outside this view, are left out, so they get no
// callbacks for a screen they are not part of. Asking does not load a view.
std::vector<UIViewController*> UIViewController::appearanceChildren() {
    std::vector<UIViewController*> out;
    for (auto& c : children_)
        if (c->isViewLoaded() && view_ && c->viewIfLoaded()->isDescendantOfView(view_.get()))
            out.push_back(c.get());
    return out;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        // A repeated call does nothing, so viewWillAppear comes once per appearance. A controller
        // that is still disappearing does pass, which turns the transition round.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Visible) return;
        // Loaded before the state changes, so viewDidLoad comes ahead of viewWillAppear.
        view();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Parents hear first. The list is taken after the callback, so a child added in viewWillAppear
    // is included.
    for (UIViewController* c : appearanceChildren()) c->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    // Copied first, because a callback below may begin another transition and overwrite it.
    bool animated = appearanceAnimated_;
    // Without a begun transition neither branch runs, so an unmatched end does nothing. That also
    // covers a child added between the two halves.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Visible;
        viewDidAppear(animated);
        for (UIViewController* c : appearanceChildren()) c->endAppearanceTransition();
        appearanceTransitionDidEnd(true);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(animated);
        for (UIViewController* c : appearanceChildren()) c->endAppearanceTransition();
        appearanceTransitionDidEnd(false);
    }
}

// Items already made get the new title now; those not made yet take title_ when they are created.
void UIViewController::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    if (navigationItem_) navigationItem_->title = title;
    if (tabBarItem_) tabBarItem_->title = title;
}

Ref<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<UINavigationItem>(title_);
    }
    return navigationItem_;
}

Ref<UITabBarItem> UIViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = std::make_shared<UITabBarItem>(title_, nullptr, 0);
    return tabBarItem_;
}

void UIViewController::setTabBarItem(Ref<UITabBarItem> item) {
    tabBarItem_ = std::move(item);
    // The item is stored either way; the bar is told only when this controller sits inside a tab
    // bar controller.
    if (auto* tab = tabBarController()) tab->tabBarItemsChanged();
}

void UIViewController::setToolbarItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool animated) {
    toolbarItems_ = std::move(items);
    if (auto* nav = navigationController()) nav->toolbarItemsChanged(this, animated);
}

void UIViewController::setEditingAnimated(bool editing, bool animated) {
    (void)animated;
    editing_ = editing;
    updateEditButtonItem();
}

void UIViewController::updateEditButtonItem() {
    // Changing the editing state does not create the button; editButtonItem brings a new one up to
    // date itself.
    if (!editButtonItem_) return;
    editButtonItem_->setTitle(UIKitLocalizedString(editing_ ? "Done" : "Edit"));
    editButtonItem_->style = editing_ ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered;
}

Ref<UIBarButtonItem> UIViewController::editButtonItem() {
    if (!editButtonItem_) {
        // The item may outlive its screen (a bar still holding it): it then does nothing.
        WeakRef<UIViewController> weak = weak_from_this();
        // Set only when no shared pointer owns the controller at this moment; for an owned one it
        // is null and the weak reference alone decides.
        UIViewController* self = weak.expired() ? this : nullptr;
        editButtonItem_ = UIBarButtonItem::itemWithTitle(UIKitLocalizedString("Edit"), UIBarButtonItemStyleBordered,
            [weak, self](UIBarButtonItem*) {
                Ref<UIViewController> strong = weak.lock();
                UIViewController* c = strong ? strong.get() : self;
                if (c) c->setEditingAnimated(!c->isEditing(), true);
            });
        // Editing may have been on before the button was first asked for; it must then start as
        // Done.
        updateEditButtonItem();
    }
    return editButtonItem_;
}

// The search starts at the parent, so a navigation controller gets one that encloses it, or null,
// and not itself. The nearest one wins.
UINavigationController* UIViewController::navigationController() const {
    for (UIViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<UINavigationController*>(p)) return nav;
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const {
    for (UIViewController* p = parent_; p; p = p->parent_)
        if (auto* tab = dynamic_cast<UITabBarController*>(p)) return tab;
    return nullptr;
}

void UIViewController::adoptChild(const Ref<UIViewController>& child) {
    if (!child) return;
    // A child has one parent at a time, so it leaves the old list before it joins this one.
    if (child->parent_ && child->parent_ != this) child->parent_->releaseChild(child.get());
    // Adopting a child twice leaves a single entry.
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) children_.push_back(child);
    child->parent_ = this;
}

void UIViewController::releaseChild(UIViewController* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // The list may hold the last reference; this one keeps the child alive until its parent
    // pointer has been cleared.
    Ref<UIViewController> keep = *it;
    children_.erase(it);
    if (keep->parent_ == this) keep->parent_ = nullptr;
}

// Sends only the "will move" call, before the link is made; didMoveToParentViewController is not
// sent from here. A child already in place is ignored.
void UIViewController::addChildViewController(const Ref<UIViewController>& child) {
    if (!child || child->parent_ == this) return;
    child->willMoveToParentViewController(this);
    adoptChild(child);
}

void UIViewController::removeFromParentViewController() {
    if (!parent_) return;
    // The parent may hold the last reference, so this one lets the object live through the
    // callback that follows.
    Ref<UIViewController> keep = weak_from_this().lock();
    parent_->releaseChild(this);
    didMoveToParentViewController(nullptr);
}

UIViewController* UIViewController::rootAncestor() {
    UIViewController* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

const UIViewController* UIViewController::rootAncestor() const {
    const UIViewController* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

// Answered by the topmost parent: a controller pushed inside a tab's navigation controller sees
// what the tab bar controller presents.
UIViewController* UIViewController::presentedViewController() const { return rootAncestor()->presented_.get(); }

UIViewController* UIViewController::presentingViewController() const { return rootAncestor()->presenting_; }

UIViewController* UIViewController::topmostController() {
    // From the top of its own tree it follows the presented controllers upwards until one presents
    // nothing.
    UIViewController* c = rootAncestor();
    while (c->presented_) c = c->presented_.get();
    return c;
}

void UIViewController::presentViewControllerAnimatedCompletion(const Ref<UIViewController>& controller,
                                                               bool animated, std::function<void()> completion) {
    if (!controller) return;
    UIViewController* presenter = rootAncestor();
    // Refused are the presenter itself, a controller already presented by someone, and one that
    // sits in a container. A refused call returns without running the completion.
    if (controller.get() == presenter || controller->presenting_ || controller->parent_) {
        NSLog("Application tried to present a controller that is already on screen");
        return;
    }
    if (presenter->presented_) {
        NSLog("Warning: attempt to present a controller while another is presented; nothing is shown");
        return;
    }
    presenter->presentOnTop(controller, animated, std::move(completion));
}

void UIViewController::presentOnTop(const Ref<UIViewController>& controller, bool animated,
                                    std::function<void()> completion) {
    UIWindow* window = view_ ? view_->window() : nullptr;
    // Typing ends before another screen covers this one, so that its delegate keeps the text.
    if (view_) view_->endEditing(true);
    // The links are made before the view loads, so viewDidLoad can already ask who presents it.
    presented_ = controller;
    controller->presenting_ = this;
    controller->beingPresented_ = true;
    Ref<UIView> v = controller->view();
    // Asked after loading, so a presentation style set in viewDidLoad counts.
    bool fullScreen = controller->coversPresentingScreen();
    // Only what is on screen appears and disappears.
    bool onScreen = window && isAppearingOrVisible();
    // For a covering screen the order is: this will disappear, the new one will appear, this did
    // disappear, the new one did appear. A smaller sheet leaves this controller visible and
    // without callbacks.
    if (onScreen && fullScreen) beginAppearanceTransition(false, animated);
    v->setFrame(controller->presentedFrame());
    if (window) window->addSubview(v);
    if (onScreen) controller->beginAppearanceTransition(true, animated);
    if (onScreen && fullScreen) {
        endAppearanceTransition();
        // The covered screen leaves the window, as on the platform.
        coveredView_ = view_;
        coveredSuperview_ = view_->superview();
        view_->removeFromSuperview();
    }
    if (onScreen) controller->endAppearanceTransition();
    controller->beingPresented_ = false;
    // Runs before the call returns, with or without animation, as the whole transition is done at
    // once.
    if (completion) completion();
}

void UIViewController::dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion) {
    UIViewController* root = rootAncestor();
    // What this tree presents goes first; only if there is nothing does the tree itself get
    // dismissed by its presenter. With nothing to dismiss, the completion still runs.
    if (root->presented_) {
        root->dismissPresented(animated, std::move(completion));
    } else if (root->presenting_) {
        root->presenting_->dismissPresented(animated, std::move(completion));
    } else if (completion) {
        completion();
    }
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion) {
    Ref<UIViewController> gone = presented_;
    if (!gone) {
        if (completion) completion();
        return;
    }
    // Controllers presented above the one dismissed go with it.
    std::vector<Ref<UIViewController>> chain;
    // If A presents B and B presents C, dismissing from A gives the chain B, C with C on top. The
    // references keep them all alive until this method returns.
    for (Ref<UIViewController> c = gone; c; c = c->presented_) chain.push_back(c);
    Ref<UIViewController> top = chain.back();
    for (auto& c : chain)
        if (c->isViewLoaded()) c->viewIfLoaded()->endEditing(true);
    bool onScreen = top->isAppearingOrVisible();
    for (auto& c : chain) c->beingDismissed_ = true;
    if (onScreen) top->beginAppearanceTransition(false, animated);
    if (coveredView_) {
        // A memory warning may have let the covered view go meanwhile: a new one is made.
        Ref<UIView> back = view();
        // Index 0 puts the returning view beneath the ones about to leave.
        if (coveredSuperview_) coveredSuperview_->insertSubviewAtIndex(back, 0);
        // The orientation or the status bar may have changed while the view was out of the window.
        back->setFrame(UIViewControllerRootFrame());
    }
    // Under a sheet this controller stayed visible, so it does not appear a second time.
    if (onScreen && !isAppearingOrVisible()) beginAppearanceTransition(true, animated);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        UIViewController* c = it->get();
        if (c->isViewLoaded()) c->viewIfLoaded()->removeFromSuperview();
        // A controller inside the chain leaves as well, so the view it had covered is forgotten
        // and not put back.
        if (c->coveredView_) { c->coveredView_.reset(); c->coveredSuperview_ = nullptr; }
    }
    if (onScreen) top->endAppearanceTransition();
    if (appearance_ == Appearance::Appearing) endAppearanceTransition();
    coveredView_.reset();
    coveredSuperview_ = nullptr;
    // The links are cut only after the callbacks, which can therefore still see the presenter and
    // that a dismissal is going on. They are cut before the completion, so it may present another
    // controller at once.
    for (auto& c : chain) {
        c->beingDismissed_ = false;
        c->presenting_ = nullptr;
        c->presented_.reset();
    }
    presented_.reset();
    if (completion) completion();
}

bool UIViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationPortrait;
}

unsigned UIViewController::supportedInterfaceOrientations() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? UIInterfaceOrientationMaskAll
               : UIInterfaceOrientationMaskAllButUpsideDown;
}

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
    return UIApplication::sharedApplication().statusBarOrientation();
}

// Phase 0 comes before the turn, 1 goes with it, and any other value comes after it. The first two
// pass on the new orientation, the last the old one. Parents hear before their children.
void UIViewController::deliverRotation(UIInterfaceOrientation from, UIInterfaceOrientation to, int phase) {
    const double duration = 0.4;
    if (phase == 0) willRotateToInterfaceOrientationDuration(to, duration);
    else if (phase == 1) willAnimateRotationToInterfaceOrientationDuration(to, duration);
    else didRotateFromInterfaceOrientation(from);
    for (UIViewController* c : appearanceChildren()) c->deliverRotation(from, to, phase);
}

// Events pass from the view's superview upwards; only a controller whose view has none hands them
// to its parent, then to its presenter.
UIResponder* UIViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    if (parent_) return parent_;
    if (presenting_) return presenting_;
    return nullptr;
}
