/*
 * Shows one child controller at a time above a tab bar, with the tabs that don't fit reached
 * through a More navigation controller. The order of controllers_ drives everything: the first
 * barSlots() entries match the bar's items by index and the rest are rows of the More list.
 * Opening a row whose tab is a navigation controller lends that tab's screens to the More stack;
 * borrowedTab_ and borrowedRoot_ remember the loan until returnBorrowedScreens undoes it.
 * Selection from code and taps on the bar change the visible child through show(), while
 * customizing reorders controllers_ and rebuilds the bar from it.
 */
#include "uikit/UITabBarController.h"
#include <algorithm>
#include "uikit/UIMoreListController.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIView.h"

// The More list's navigation controller: tells the tab bar controller when its stack changes,
// so that a tab whose screens it borrowed gets them back.
class UIMoreNavigationController : public UINavigationController {
public:
    explicit UIMoreNavigationController(UITabBarController* owner) : owner_(owner) {}
    // Not owning; the tab bar controller clears it in its destructor, because this object is
    // shared and may outlive its owner.
    UITabBarController* owner_;

protected:
    void stackDidChange() override {
        if (owner_) owner_->moreStackChanged();
    }
};

namespace {
constexpr size_t kNotFound = (size_t)NSNotFound;
}

UITabBarController::UITabBarController() = default;

UITabBarController::~UITabBarController() {
    if (auto more = std::dynamic_pointer_cast<UIMoreNavigationController>(moreNavigation_)) more->owner_ = nullptr;
    UIMoreListControllerDetach(moreList_.get(), customizeView_.get());
}

const Ref<UITabBar>& UITabBarController::tabBar() {
    if (!tabBar_) {
        tabBar_ = std::make_shared<UITabBar>(CGRectMake(0, 0, 320, UITabBarHeight));
        tabBar_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
        // Made together with the bar, so code that compares with or adds moreItem_ must call
        // tabBar() first.
        moreItem_ = UITabBarItem::itemWithTabBarSystemItem(UITabBarSystemItemMore, 0);
    }
    return tabBar_;
}

const Ref<UINavigationController>& UITabBarController::moreNavigationController() {
    if (!moreNavigation_) {
        auto more = std::make_shared<UIMoreNavigationController>(this);
        moreList_ = UIMoreListControllerMake(this);
        more->initWithRootViewController(moreList_);
        // Assigned after the root is set: a stack change reported during setup finds
        // moreNavigation_ null and moreStackChanged ignores it.
        moreNavigation_ = more;
        moreNavigation_->tabBarItem();
    }
    return moreNavigation_;
}

void UITabBarController::loadView() {
    auto v = makeContainerView(UIViewControllerRootFrame());
    setView(v);
    v->addSubview(tabBar());
    rebuildBar();
    // Index 0 puts the content beneath the tab bar, which was added before it.
    if (shown_) v->insertSubviewAtIndex(shown_->view(), 0);
    layoutContainer();
}

// How many controllers have their own item on the bar. With a More tab and seven controllers,
// indexes 0 to 3 are on the bar and 4 to 6 are More rows 0 to 2.
size_t UITabBarController::barSlots() const { return hasMoreTab() ? 4 : controllers_.size(); }

bool UITabBarController::isTabBarHidden() const {
    auto* nav = dynamic_cast<UINavigationController*>(shown_.get());
    return nav && nav->hidesBottomBars();
}

// Safe to call at any stage, as it does nothing until the view is loaded. Content gets the full
// height when the bar is hidden, otherwise the height above it; the Edit screen leaves room for
// the bar in both cases.
void UITabBarController::layoutContainer() {
    if (!isViewLoaded()) return;
    CGRect b = viewIfLoaded()->bounds();
    bool hidden = isTabBarHidden();
    tabBar()->setHidden(hidden);
    tabBar_->setFrame(CGRectMake(0, b.size.height - UITabBarHeight, b.size.width, UITabBarHeight));
    CGFloat h = hidden ? b.size.height : b.size.height - UITabBarHeight;
    if (shown_ && shown_->isViewLoaded()) shown_->viewIfLoaded()->setFrame(CGRectMake(0, 0, b.size.width, h));
    if (customizeView_) customizeView_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height - UITabBarHeight));
}

// Item i must belong to controllers_[i], with More last, because tapTabAtIndex uses the bar index
// directly on controllers_. Setting the items can clear the selection, so it is worked out again
// afterwards.
void UITabBarController::rebuildBar() {
    tabBar();
    std::vector<Ref<UITabBarItem>> items;
    for (size_t i = 0; i < barSlots(); ++i) items.push_back(controllers_[i]->tabBarItem());
    if (hasMoreTab()) items.push_back(moreItem_);
    tabBar_->setItems(items);
    selectBarItemForShown();
    if (moreList_) UIMoreListControllerReload(*moreList_);
}

void UITabBarController::selectBarItemForShown() {
    if (!tabBar_) return;
    if (!shown_) {
        tabBar_->setSelectedItem(nullptr);
    } else if (shown_ == moreNavigation_) {
        tabBar_->setSelectedItem(moreItem_);
    } else {
        tabBar_->setSelectedItem(shown_->tabBarItem());
    }
}

void UITabBarController::tabBarItemsChanged() { rebuildBar(); }

// Replaces the tabs, dropping nulls and repeats. The tab that shows is kept if it is still on the
// bar; otherwise the first tab shows, or nothing when the list is empty.
void UITabBarController::setViewControllersAnimated(std::vector<Ref<UIViewController>> controllers, bool) {
    // Must come before any tab is released, so that a lending tab has its own screens back and no
    // loan refers to a removed tab.
    returnBorrowedScreens();
    for (auto& c : controllers_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) releaseChild(c.get());
    controllers_.clear();
    for (auto& c : controllers) {
        if (!c || std::find(controllers_.begin(), controllers_.end(), c) != controllers_.end()) continue;
        controllers_.push_back(c);
        adoptChild(c);
    }
    // Resets the choice to all tabs, so a narrower list has to be set after this call.
    customizableViewControllers = controllers_;
    if (hasMoreTab()) moreNavigationController();
    rebuildBar();
    Ref<UIViewController> keep = shown_;
    bool stillThere = keep && (keep == moreNavigation_ ? hasMoreTab()
                               : std::find(controllers_.begin(), controllers_.end(), keep) != controllers_.end());
    if (stillThere && keep != moreNavigation_) {
        size_t i = std::find(controllers_.begin(), controllers_.end(), keep) - controllers_.begin();
        // A kept tab may now lie behind More: at index 5 with four slots it can't stay shown
        // directly, so the first tab takes over.
        if (i >= barSlots()) stillThere = false;
    }
    if (!stillThere) show(controllers_.empty() ? nullptr : controllers_.front());
    else selectBarItemForShown();
}

// Gives the tab's place in controllers_, even when its screens are seen through More. The bare
// More list has no index and gives kNotFound.
size_t UITabBarController::selectedIndex() const {
    if (!shown_) return kNotFound;
    if (shown_ == moreNavigation_) {
        if (borrowedTab_) return std::find(controllers_.begin(), controllers_.end(), borrowedTab_) - controllers_.begin();
        // A controller of the More list pushed as it is.
        if (moreNavigation_->viewControllers().size() > 1) {
            // Entry 0 of the stack is the list itself, so a plain controller opened from a row is
            // entry 1.
            auto& second = moreNavigation_->viewControllers()[1];
            auto it = std::find(controllers_.begin(), controllers_.end(), second);
            if (it != controllers_.end()) return it - controllers_.begin();
        }
        return kNotFound;
    }
    auto it = std::find(controllers_.begin(), controllers_.end(), shown_);
    return it == controllers_.end() ? kNotFound : it - controllers_.begin();
}

UIViewController* UITabBarController::selectedViewController() const {
    size_t i = selectedIndex();
    if (i != kNotFound && i < controllers_.size()) return controllers_[i].get();
    return shown_.get();
}

void UITabBarController::setSelectedIndex(size_t index) {
    if (index >= controllers_.size()) return;
    if (index < barSlots()) {
        show(controllers_[index]);
    } else {
        // More has to be the shown child before the tab's screens are put on its stack.
        show(moreNavigationController());
        openThroughMore(index, false);
    }
}

void UITabBarController::setSelectedViewController(UIViewController* controller) {
    auto it = std::find_if(controllers_.begin(), controllers_.end(), [&](auto& c) { return c.get() == controller; });
    if (it != controllers_.end()) setSelectedIndex(it - controllers_.begin());
    else if (controller && controller == moreNavigation_.get()) show(moreNavigation_);
}

// Swaps the visible child. Both appearance transitions begin before the views change and end after
// layout, and they are sent just when this controller is itself appearing or visible with its view
// loaded.
void UITabBarController::show(const Ref<UIViewController>& controller) {
    if (controller == shown_) {
        selectBarItemForShown();
        return;
    }
    // A tab whose screens the More list borrowed gets them back before it shows itself.
    if (controller && controller == borrowedTab_) returnBorrowedScreens();
    // Keeps the outgoing controller alive until its transition ends, after shown_ has moved on.
    Ref<UIViewController> old = shown_;
    // Typing ends before the tab goes, so that its delegate keeps the text.
    if (old && old->isViewLoaded()) old->viewIfLoaded()->endEditing(true);
    bool onScreen = isAppearingOrVisible() && isViewLoaded();
    if (controller) controller->view();
    if (onScreen) {
        if (old) old->beginAppearanceTransition(false, false);
        if (controller) controller->beginAppearanceTransition(true, false);
    }
    if (old && old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
    // The More navigation controller is not in controllers_, so setViewControllersAnimated never
    // adopts it; it becomes a child here.
    if (controller && controller == moreNavigation_) adoptChild(controller);
    shown_ = controller;
    if (isViewLoaded() && controller) viewIfLoaded()->insertSubviewAtIndex(controller->view(), 0);
    selectBarItemForShown();
    layoutContainer();
    if (onScreen) {
        if (old) old->endAppearanceTransition();
        if (controller) controller->endAppearanceTransition();
    }
}

std::vector<UIViewController*> UITabBarController::appearanceChildren() {
    if (shown_) return {shown_.get()};
    return {};
}

UIViewController* UITabBarController::visibleContentController() {
    return shown_ ? shown_->visibleContentController() : this;
}

bool UITabBarController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // Every tab must allow the orientation.
    if (controllers_.empty()) return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
    return std::all_of(controllers_.begin(), controllers_.end(),
                       [&](auto& c) { return c->shouldAutorotateToInterfaceOrientation(orientation); });
}

// Refused while customizing, for a disabled item, or when the delegate says no. The delegate hears
// of the selection even when the tab was already showing.
bool UITabBarController::tapTabAtIndex(size_t index) {
    tabBar();
    if (customizing_ || index >= tabBar_->items().size()) return false;
    Ref<UITabBarItem> item = tabBar_->items()[index];
    if (!item->isEnabled()) return false;
    Ref<UIViewController> target = item == moreItem_ ? moreNavigationController() : controllers_[index];
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(*this, *target)) return false;
    if (target == shown_) {
        // Tapping the shown tab again goes back to the root of its stack.
        if (auto* nav = dynamic_cast<UINavigationController*>(target.get())) nav->popToRootViewControllerAnimated(true);
    } else {
        show(target);
    }
    if (delegate) delegate->tabBarControllerDidSelectViewController(*this, *target);
    return true;
}

bool UITabBarController::chooseMoreListRow(size_t row) {
    // Rows start after the bar's tabs: with four slots, row 2 is controller 6.
    size_t index = barSlots() + row;
    if (!hasMoreTab() || index >= controllers_.size()) return false;
    openThroughMore(index, true);
    if (delegate) delegate->tabBarControllerDidSelectViewController(*this, *controllers_[index]);
    return true;
}

// Puts a tab's content on top of the More list. A navigation tab with screens A, B gives the stack
// list, A, B and is itself left empty until the loan ends; a plain controller is pushed as it is.
// An earlier loan is returned first, since just one can be remembered.
void UITabBarController::openThroughMore(size_t index, bool animated) {
    auto& more = moreNavigationController();
    returnBorrowedScreens();
    Ref<UIViewController> tab = controllers_[index];
    std::vector<Ref<UIViewController>> stack{moreList_};
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(tab)) {
        // The More list shows the tab's own screens under its navigation bar, as the platform does.
        std::vector<Ref<UIViewController>> screens = nav->viewControllers();
        returning_ = true;
        // The screens leave the tab before they join the More stack, so they are not in two
        // navigation stacks at once.
        nav->transitionTo({}, false);
        returning_ = false;
        borrowedTab_ = tab;
        // Remembered because going back to the list pops the root too, and the tab would otherwise
        // return with no screen.
        borrowedRoot_ = screens.empty() ? nullptr : screens.front();
        stack.insert(stack.end(), screens.begin(), screens.end());
    } else {
        // Gives up the parent link so that the More navigation controller can take the tab;
        // moreStackChanged or returnBorrowedScreens adopts it again.
        releaseChild(tab.get());
        stack.push_back(tab);
    }
    more->setViewControllersAnimated(stack, animated);
}

// Ends a loan and leaves More at its list. Whatever lies above the list goes to the lending tab,
// including screens pushed since: list, A, B, C gives the tab A, B, C. If everything was popped,
// the tab gets its remembered root alone.
void UITabBarController::returnBorrowedScreens() {
    if (!moreNavigation_ || returning_) return;
    // The transitions below report stack changes; this flag stops moreStackChanged from calling
    // back in here halfway.
    returning_ = true;
    auto& more = moreNavigation_;
    // A copy, as the transition replaces the stack; the minimum keeps the start in range when the
    // stack is empty.
    std::vector<Ref<UIViewController>> above(more->viewControllers().begin() + std::min<size_t>(1, more->viewControllers().size()),
                                             more->viewControllers().end());
    if (above.size() || borrowedTab_) more->transitionTo({moreList_}, false);
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(borrowedTab_)) {
        if (above.empty() && borrowedRoot_) above.push_back(borrowedRoot_);
        nav->transitionTo(above, false);
    } else {
        // Without a loan, only controllers that are tabs come back as children; screens pushed on
        // top of them are dropped.
        for (auto& c : above)
            if (std::find(controllers_.begin(), controllers_.end(), c) != controllers_.end()) adoptChild(c);
    }
    borrowedTab_.reset();
    borrowedRoot_.reset();
    returning_ = false;
    // Rows made while a tab's screens were borrowed read that tab's item afresh.
    if (moreList_) UIMoreListControllerReload(*moreList_);
}

void UITabBarController::moreStackChanged() {
    if (returning_ || !moreNavigation_) return;
    // Back at the list: the borrowed screens go home.
    if (moreNavigation_->viewControllers().size() <= 1) {
        if (borrowedTab_) returnBorrowedScreens();
        else if (!moreNavigation_->viewControllers().empty()) {
            // A plain tab popped off the More stack has no parent left, so it becomes a child here
            // again.
            for (auto& c : controllers_)
                if (!c->parentViewController()) adoptChild(c);
        }
    }
    layoutContainer();
}

void UITabBarController::beginCustomizingTabBar() {
    if (customizing_ || customizableViewControllers.empty()) return;
    if (delegate) delegate->tabBarControllerWillBeginCustomizingViewControllers(*this, controllers_);
    customizing_ = true;
    // Compared at the end to tell the delegate whether the order changed.
    orderBeforeCustomizing_ = controllers_;
    std::vector<Ref<UITabBarItem>> items;
    for (auto& c : customizableViewControllers) items.push_back(c->tabBarItem());
    tabBar()->beginCustomizingItems(items);
    customizeView_ = UIMoreListControllerMakeCustomizeView(this);
    if (isViewLoaded()) viewIfLoaded()->addSubview(customizeView_);
    // The Edit screen covers the tab that shows.
    if (shown_ && shown_->isViewLoaded()) shown_->viewIfLoaded()->setHidden(true);
    layoutContainer();
}

// Exchanges two tabs, both of which must be customizable. With four slots, moving controller 5 to
// slot 1 sends the old slot 1 tab to index 5, which is More row 1; the other tabs keep their
// places.
bool UITabBarController::moveTabToBarSlot(size_t from, size_t slot) {
    if (!customizing_ || from >= controllers_.size() || slot >= barSlots()) return false;
    auto customizable = [&](const Ref<UIViewController>& c) {
        return std::find(customizableViewControllers.begin(), customizableViewControllers.end(), c) !=
               customizableViewControllers.end();
    };
    if (!customizable(controllers_[from]) || !customizable(controllers_[slot])) return false;
    if (from == slot) return true;
    tabBar_->replaceItemAtIndexWith(slot, controllers_[from]->tabBarItem());
    std::swap(controllers_[from], controllers_[slot]);
    rebuildBar();
    UIMoreListControllerReloadCustomizeView(*customizeView_, this);
    return true;
}

// Undoes what beginning set up, then repairs the selection for the new order. The delegate's first
// call comes while customizing is still on, the second after the bar, the loan and the shown tab
// have settled.
void UITabBarController::endCustomizingTabBar() {
    if (!customizing_) return;
    bool changed = controllers_ != orderBeforeCustomizing_;
    if (delegate) delegate->tabBarControllerWillEndCustomizingViewControllersChanged(*this, controllers_, changed);
    tabBar_->endCustomizingAnimated(true);
    customizing_ = false;
    if (customizeView_) customizeView_->removeFromSuperview();
    customizeView_.reset();
    if (shown_ && shown_->isViewLoaded()) shown_->viewIfLoaded()->setHidden(false);
    // Needed before the checks below, so that the bar's items match the new order when a selection
    // is made.
    rebuildBar();
    // A tab moved onto the bar takes back the screens the More list borrowed from it.
    if (borrowedTab_) {
        size_t i = std::find(controllers_.begin(), controllers_.end(), borrowedTab_) - controllers_.begin();
        if (i < barSlots()) returnBorrowedScreens();
    }
    // The screen that showed stays selected when it is still reachable.
    if (shown_ && shown_ != moreNavigation_) {
        size_t i = std::find(controllers_.begin(), controllers_.end(), shown_) - controllers_.begin();
        // A tab moved off the bar can't be shown directly any more, so the More list takes its
        // place.
        if (i >= barSlots()) show(moreNavigationController());
    }
    if (moreList_) UIMoreListControllerReload(*moreList_);
    layoutContainer();
    if (delegate) delegate->tabBarControllerDidEndCustomizingViewControllersChanged(*this, controllers_, changed);
}
