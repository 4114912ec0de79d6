#include "Classes/events/MyEventViewController.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/MySMSComposeViewController.h"
#include "Classes/events/AlarmViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/RecurrenceViewController.h"
#include "foundation/NSBundle.h"
#include "uikit/UIApplication.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBar.h"
#include "uikit/UITabBarController.h"

namespace {

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

CGFloat clamped(CGFloat component) { return std::clamp<CGFloat>(component, 0, 1); }

} // namespace

void MyEventViewController::viewDidLoad() {
    EKEventViewController::viewDidLoad();
    savedArrayForSelectedItems.clear();
    MyEventViewController* self = this;
    auto recurrence = UIBarButtonItem::itemWithTitle(NSLocalizedString("Custom Recurrence"), UIBarButtonItemStyleBordered,
                                                     [self](UIBarButtonItem*) { self->repeatAction(); }, this);
    auto space = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, this);
    auto alert = UIBarButtonItem::itemWithTitle(NSLocalizedString("Custom Alert"), UIBarButtonItemStyleBordered,
                                                [self](UIBarButtonItem*) { self->alertAction(); }, this);
    // Red 0.75 with green and blue below the range: a dark red once clamped.
    const Ref<UIColor> tint = UIColor::colorWithRedGreenBlueAlpha(clamped(0.75), clamped(-1.0), clamped(-1.0), 1.0);
    recurrence->tintColor = tint;
    alert->tintColor = tint;
    myToolBar = std::make_shared<UIToolbar>(CGRectZero);
    myToolBar->translucent = true;
    myToolBar->setItems({recurrence, space, alert});
    myToolBar->setFrame(toolbarFrame());
    barScrolledBy_ = tableView()->contentOffset().y;
    if (!event || !event->calendar || !event->calendar->allowsContentModifications()) return;
    view()->addSubview(myToolBar);
    // The last rows scroll clear of the bar laid over the table's bottom.
    tableView()->contentInset.bottom = kToolbarHeight;
    takeNavigationDelegate();
}

void MyEventViewController::viewDidAppear(bool animated) {
    EKEventViewController::viewDidAppear(animated);
    // Loaded before it was pushed: the navigation controller is known once the viewer shows.
    if (myToolBar && myToolBar->superview()) takeNavigationDelegate();
}

void MyEventViewController::takeNavigationDelegate() {
    UINavigationController* nav = navigationController();
    if (!nav || delegatingNavigation_ || givenBack_) return;
    aDelegate = nav->delegate;
    nav->delegate = this;
    delegatingNavigation_ = nav;
}

CGFloat MyEventViewController::barHeights(bool withTabBar) const {
    CGFloat h = 0;
    // At load the viewer is not pushed yet: the bar it will sit under has the usual height.
    if (UINavigationController* nav = navigationController()) h += nav->navigationBar()->frame().size.height;
    else h += UINavigationBarHeight;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (withTabBar && app && app->MyTabBarController) h += app->MyTabBarController->tabBar()->frame().size.height;
    return h;
}

CGRect MyEventViewController::toolbarFrame() const {
    // In the view's own space (the bar is its subview). At load the view still has the whole
    // application frame: the bars above and below it come off. The orientation of the interface at load decides which side is the bottom.
    const Ref<UIView> v = viewIfLoaded();
    const CGRect f = v ? v->bounds() : CGRectZero;
    const bool portrait = UIInterfaceOrientationIsPortrait(interfaceOrientation());
    const CGFloat width = portrait ? f.size.width : f.size.height;
    const CGFloat length = portrait ? f.size.height : f.size.width;
    return CGRectMake(f.origin.x, f.origin.y + length - kToolbarHeight - barHeights(!isTablet()), width, kToolbarHeight);
}

CGRect MyEventViewController::rotatedToolbarFrame() const {
    const Ref<UIView> v = viewIfLoaded();
    const CGRect f = v ? v->bounds() : CGRectZero;
    CGFloat y = f.origin.y + f.size.height - kToolbarHeight;
    if (isTablet()) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (app && app->MyTabBarController) y += app->MyTabBarController->tabBar()->frame().size.height;
        y -= barHeights(false);
    }
    return CGRectMake(f.origin.x, y, f.size.width, kToolbarHeight);
}

void MyEventViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    EKEventViewController::didRotateFromInterfaceOrientation(from);
    if (myToolBar) myToolBar->setFrame(rotatedToolbarFrame());
    if (isViewLoaded()) barScrolledBy_ = tableView()->contentOffset().y;
}

void MyEventViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    EKEventViewController::scrollViewDidScroll(scrollView);
    if (!myToolBar || myToolBar->superview() != &scrollView) return;
    const CGFloat offset = scrollView.contentOffset().y;
    CGRect f = myToolBar->frame();
    f.origin.y += offset - barScrolledBy_;
    barScrolledBy_ = offset;
    myToolBar->setFrame(f);
}

void MyEventViewController::lendEvent() {
    isCustomized = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // The list's selection is saved at the first lending only: later the shared list holds the
    // viewer's own event, or nothing once an editor has finished.
    if (!lent_) {
        savedArrayForSelectedItems = app->selectedEvents.events();
        lent_ = true;
    }
    app->selectedEvents.clear();
    if (event) app->selectedEvents.add(event);
}

void MyEventViewController::repeatAction() {
    lendEvent();
    auto editor = std::make_shared<RecurrenceViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    presentModalViewControllerAnimated(UINavigationController::withRootViewController(editor), true);
}

void MyEventViewController::alertAction() {
    lendEvent();
    auto editor = std::make_shared<AlarmViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    UIViewController* nav = navigationController();
    (nav ? *nav : static_cast<UIViewController&>(*this))
        .presentModalViewControllerAnimated(UINavigationController::withRootViewController(editor), true);
}

void MyEventViewController::moveAction() {
    auto composer = std::make_shared<MySMSComposeViewController>();
    composer->init();
    UIViewController* nav = navigationController();
    (nav ? *nav : static_cast<UIViewController&>(*this)).presentModalViewControllerAnimated(composer, true);
}

void MyEventViewController::giveBack() {
    if (givenBack_) return;
    givenBack_ = true;
    if (lent_)
        if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->selectedEvents = savedArrayForSelectedItems;
    if (delegatingNavigation_ && delegatingNavigation_->delegate == this) delegatingNavigation_->delegate = aDelegate;
    delegatingNavigation_ = nullptr;
}

void MyEventViewController::navigationControllerWillShowViewControllerAnimated(UINavigationController& navigationController,
                                                                            UIViewController& viewController, bool animated) {
    // The list about to show again: its selection is back before its rows are drawn. Another
    // screen pushed over the viewer (the platform's editor) changes nothing.
    if (isOpenersList(viewController)) {
        giveBack();
        static_cast<AllMyEventViewController&>(viewController).refreshVisibleSelectionMarks();
    } else if (aDelegate && &viewController != this)
        aDelegate->navigationControllerWillShowViewControllerAnimated(navigationController, viewController, animated);
}

void MyEventViewController::viewerDidLeave() { giveBack(); }

bool MyEventViewController::isOpenersList(UIViewController& controller) const {
    return dynamic_cast<AllMyEventViewController*>(&controller) != nullptr;
}
