#pragma once
// UIViewController: a screen. It makes its view on first use (from the interface builder
// registered under its nib name, else loadView), then calls viewDidLoad; containers and the
// window tell it when its view appears and disappears, in the platform's order.
//
// Controllers are made with std::make_shared and then initialised, as on the platform:
//   auto c = std::make_shared<MyController>(); c->initWithNibNameBundle("MyController", nullptr);
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"
#include "uikit/UIApplication.h"
#include "uikit/UIResponder.h"

class NSBundle;
class UIView;
class UIWindow;
class UINavigationItem;
class UITabBarItem;
class UIBarButtonItem;
class UINavigationController;
class UITabBarController;
class UISearchDisplayController;

enum UIModalPresentationStyle {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet,
    UIModalPresentationFormSheet,
    UIModalPresentationCurrentContext,
};

enum UIModalTransitionStyle {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal,
    UIModalTransitionStyleCrossDissolve,
    UIModalTransitionStylePartialCurl,
};

class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController();
    ~UIViewController() override;

    // Initialisers. init is initWithNibNameBundle with no nib.
    virtual void init();
    virtual void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle);
    const std::optional<std::string>& nibName() const { return nibName_; }
    NSBundle* nibBundle() const { return nibBundle_; }

    // The view, made on first use.
    Ref<UIView> view();
    const Ref<UIView>& viewIfLoaded() const { return view_; }
    void setView(Ref<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    // Makes the view: a plain view of the main screen's application frame. Overrides set view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillUnload() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Before version 6 the platform lets go of a loaded view that is in no window (then
    // viewWillUnload / viewDidUnload); from version 6 on it keeps it.
    virtual void didReceiveMemoryWarning();

    // Appearance calls for containers: viewWillAppear/viewWillDisappear now (loading the view
    // first), viewDidAppear/viewDidDisappear at the end; repeated calls are ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // True between viewDidAppear and viewWillDisappear (and while appearing).
    bool isAppearingOrVisible() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Visible; }
    bool isVisible() const { return appearance_ == Appearance::Visible; }

    // Title and bar items.
    const std::optional<std::string>& title() const { return title_; }
    // Also the title of the navigation item and the tab bar item.
    virtual void setTitle(const std::optional<std::string>& title);
    Ref<UINavigationItem> navigationItem();
    virtual Ref<UITabBarItem> tabBarItem();
    virtual void setTabBarItem(Ref<UITabBarItem> item);
    const std::vector<Ref<UIBarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<Ref<UIBarButtonItem>> items) { setToolbarItemsAnimated(std::move(items), false); }
    void setToolbarItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool animated);
    bool hidesBottomBarWhenPushed = false;
    bool wantsFullScreenLayout = false;
    CGSize contentSizeForViewInPopover = CGSizeMake(320, 1100);

    // Editing: setEditingAnimated also turns the edit button item between "Edit" and "Done".
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditingAnimated(editing, false); }
    virtual void setEditingAnimated(bool editing, bool animated);
    Ref<UIBarButtonItem> editButtonItem();

    // The chain of containers.
    UIViewController* parentViewController() const { return parent_; }
    UINavigationController* navigationController() const;
    UITabBarController* tabBarController() const;
    UISearchDisplayController* searchDisplayController() const { return searchDisplayController_; }
    void setSearchDisplayController(UISearchDisplayController* c) { searchDisplayController_ = c; }
    const std::vector<Ref<UIViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const Ref<UIViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(UIViewController* parent) { (void)parent; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // Modal presentation. A controller presents from the outermost container it is in; the
    // presented controller's view covers the window (a form or page sheet on a tablet leaves
    // the presenting screen visible below it).
    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationFullScreen;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyleCoverVertical;
    bool definesPresentationContext = false;
    void presentViewControllerAnimatedCompletion(const Ref<UIViewController>& controller, bool animated,
                                                 std::function<void()> completion = {});
    void presentModalViewControllerAnimated(const Ref<UIViewController>& controller, bool animated) {
        presentViewControllerAnimatedCompletion(controller, animated);
    }
    // Dismisses what this controller (or its container) presented; sent to a presented
    // controller with nothing above it, dismisses that controller.
    void dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimatedCompletion(animated); }
    UIViewController* presentedViewController() const;
    UIViewController* modalViewController() const { return presentedViewController(); }
    UIViewController* presentingViewController() const;
    // Where the view goes when presented (by the style and the device), and whether it covers
    // the presenting screen entirely (then that screen disappears while it shows).
    virtual CGRect presentedFrame() const;
    virtual bool coversPresentingScreen() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Rotation. Before version 6 the platform asks shouldAutorotateToInterfaceOrientation
    // (default: portrait only); from 6 on shouldAutorotate and supportedInterfaceOrientations
    // (default: all on a tablet, all but upside down on a phone).
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation);
    virtual bool shouldAutorotate() { return true; }
    virtual unsigned supportedInterfaceOrientations();
    UIInterfaceOrientation interfaceOrientation() const;
    virtual void willRotateToInterfaceOrientationDuration(UIInterfaceOrientation, double) {}
    virtual void willAnimateRotationToInterfaceOrientationDuration(UIInterfaceOrientation, double) {}
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation) {}
    // Sends the rotation calls to this controller and the children on screen.
    void deliverRotation(UIInterfaceOrientation from, UIInterfaceOrientation to, int phase);

    UIResponder* nextResponder() const override;

    // The live controllers (for memory warnings), oldest first; controllers not held by a Ref
    // are left out.
    static std::vector<Ref<UIViewController>> liveViewControllers();

    // The controller whose screen is on top inside this one (a container's shown child, or
    // this controller); automation reads it.
    virtual UIViewController* visibleContentController() { return this; }
    // The controller on top of everything this one shows: follows presented controllers.
    UIViewController* topmostController();
    // The outermost container (the controller without a parent).
    UIViewController* rootAncestor();
    const UIViewController* rootAncestor() const;

    Ref<UIViewController> selfRef() { return shared_from_this(); }

protected:
    // The children that appear and disappear with this controller; containers narrow it to
    // the child they show.
    virtual std::vector<UIViewController*> appearanceChildren();
    // After an appearance transition has reached the children too.
    virtual void appearanceTransitionDidEnd(bool appeared) { (void)appeared; }
    // Containers place their children's views; called when state or size changes.
    virtual void layoutContainer() {}
    // Makes a container view that calls layoutContainer when its size changes.
    Ref<UIView> makeContainerView(CGRect frame);
    void setParent(UIViewController* parent) { parent_ = parent; }
    void setMovingToParent(bool b) { movingToParent_ = b; }
    void setMovingFromParent(bool b) { movingFromParent_ = b; }
    // Lets containers adopt a child without the add/remove calls.
    void adoptChild(const Ref<UIViewController>& child);
    void releaseChild(UIViewController* child);
    // Called after the edit state changed, to refresh the edit button item.
    void updateEditButtonItem();

private:
    friend class UINavigationController;
    friend class UITabBarController;
    enum class Appearance { Disappeared, Appearing, Visible, Disappearing };
    void presentOnTop(const Ref<UIViewController>& controller, bool animated, std::function<void()> completion);
    void dismissPresented(bool animated, std::function<void()> completion);
    void releaseViewForMemoryWarning();

    std::optional<std::string> nibName_;
    NSBundle* nibBundle_ = nullptr;
    Ref<UIView> view_;
    bool loadingView_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    std::optional<std::string> title_;
    Ref<UINavigationItem> navigationItem_;
    Ref<UITabBarItem> tabBarItem_;
    std::vector<Ref<UIBarButtonItem>> toolbarItems_;
    Ref<UIBarButtonItem> editButtonItem_;
    bool editing_ = false;
    UIViewController* parent_ = nullptr;
    std::vector<Ref<UIViewController>> children_;
    UISearchDisplayController* searchDisplayController_ = nullptr;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    Ref<UIViewController> presented_;
    UIViewController* presenting_ = nullptr;
    // The presenting screen's view, taken out of the window while a full-screen one covers it.
    Ref<UIView> coveredView_;
    UIView* coveredSuperview_ = nullptr;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    long serial_ = 0;
};

// The frame a presented controller's view gets in the window.
CGRect UIViewControllerPresentedFrame(const UIViewController& controller);
// The window's content frame for the root view in the interface's orientation.
CGRect UIViewControllerRootFrame();
