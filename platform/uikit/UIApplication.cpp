/*
 * Keeps the state of the one application object and passes its events on. The host sets a
 * delegate, calls finishLaunching(), and at the end endShownScreens() followed by terminate(). At
 * launch, end and memory warnings the delegate is told before the matching notification is posted.
 * Rotation and the closing of screens both walk the chain from the key window's root controller
 * through the presented ones, while the allowed orientations are asked of the topmost one.
 */
#include "uikit/UIApplication.h"
#include <filesystem>
#include <fstream>
#include <map>
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/NSURL.h"
#include "uikit/UIImage.h"
#include "uikit/UIView.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWindow.h"

namespace {
// Created on first use, so delegate classes can register from static initializers whatever order
// those run in.
std::map<std::string, UIApplication::DelegateFactory>& delegateFactories() {
    static std::map<std::string, UIApplication::DelegateFactory> map;
    return map;
}

// Gives a borrowed pointer, null when there is no key window or it has no root controller.
UIViewController* rootController() {
    auto window = UIWindow::keyWindow();
    return window ? window->rootViewController().get() : nullptr;
}
} // namespace

unsigned UIApplicationDelegate::applicationSupportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? UIInterfaceOrientationMaskAll
               : UIInterfaceOrientationMaskAllButUpsideDown;
}

UIApplication& UIApplication::sharedApplication() {
    // Created once and not deleted, so it stays usable while other statics are destroyed at exit.
    // The first call also links it to the windows as their application responder.
    static UIApplication* app = [] {
        auto* a = new UIApplication();
        UIWindow::applicationResponder = a;
        return a;
    }();
    return *app;
}

UIWindow* UIApplication::keyWindow() const { return UIWindow::keyWindow().get(); }

std::vector<UIWindow*> UIApplication::windows() const { return UIWindow::windows(); }

bool UIApplication::canOpenURL(const NSURL& url) const {
    static const char* schemes[] = {"http", "https", "mailto", "sms", "tel", "itms", "itms-apps"};
    std::string s = url.scheme();
    for (const char* known : schemes)
        if (s == known) return true;
    return false;
}

// False means the scheme is not known, and then nothing is recorded. Trouble with the file is just
// logged: the address is still listed and noticed, and the result is true.
bool UIApplication::openURL(const NSURL& url) {
    if (!canOpenURL(url)) return false;
    openedURLs_.push_back(url.absoluteString());
    const std::string outbox = Device::current().outboxDirectory();
    // The error code form keeps a failed directory from throwing; the failure then shows when the
    // file cannot be opened.
    std::error_code ec;
    std::filesystem::create_directories(outbox, ec);
    std::ofstream out(outbox + "/opened-urls.txt", std::ios::app);
    if (out) out << url.absoluteString() << '\n';
    else NSLog("Could not record the opened address in " + outbox);
    addNotice("Opened " + url.absoluteString());
    return true;
}

void UIApplication::setStatusBarHiddenWithAnimation(bool hidden, bool) {
    if (statusBarHidden_ == hidden) return;
    statusBarHidden_ = hidden;
    // A view that is not loaded is left alone, as asking for it the usual way would load it just
    // to resize it.
    if (UIViewController* root = rootController())
        if (root->isViewLoaded()) root->viewIfLoaded()->setFrame(UIViewControllerRootFrame());
}

// Each orientation is the bit 1u << orientation. Without a root controller portrait alone is
// allowed, and a result of 0 allows no turn at all.
unsigned UIApplication::allowedInterfaceOrientations() const {
    UIViewController* root = rootController();
    if (!root) return UIInterfaceOrientationMaskPortrait;
    UIViewController* top = root->topmostController();
    // From system 6.0 on, the delegate and the top controller must both agree: a delegate allowing
    // all but upside down and a controller allowing both portrait ways leave plain portrait.
    if (Device::current().systemVersionNumber() >= 6.0) {
        unsigned mask = delegate_ ? delegate_->applicationSupportedInterfaceOrientationsForWindow(
                                        const_cast<UIApplication&>(*this), UIWindow::keyWindow().get())
                                  : UIInterfaceOrientationMaskAll;
        // A controller that does not rotate pins the interface to its present orientation,
        // whatever the delegate allows.
        if (!top->shouldAutorotate()) return 1u << orientation_;
        return mask & top->supportedInterfaceOrientations();
    }
    unsigned mask = 0;
    // Before 6.0 the top controller is asked about each orientation in turn and the delegate has
    // no say.
    for (UIInterfaceOrientation o : {UIInterfaceOrientationPortrait, UIInterfaceOrientationPortraitUpsideDown,
                                     UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight})
        if (top->shouldAutorotateToInterfaceOrientation(o)) mask |= 1u << o;
    return mask;
}

void UIApplication::rotateInterfaceForDeviceOrientation(UIDeviceOrientation deviceOrientation) {
    // The interface turns against the device: a device in landscape left gives an interface in
    // landscape right. A device orientation outside the four interface ones has no bit in the
    // named masks, so it stops at the test below.
    auto to = (UIInterfaceOrientation)(deviceOrientation == UIDeviceOrientationLandscapeLeft
                                           ? UIInterfaceOrientationLandscapeRight
                                       : deviceOrientation == UIDeviceOrientationLandscapeRight
                                           ? UIInterfaceOrientationLandscapeLeft
                                           : (UIInterfaceOrientation)deviceOrientation);
    if (to == orientation_) return;
    if (!(allowedInterfaceOrientations() & (1u << to))) return;
    UIInterfaceOrientation from = orientation_;
    UIViewController* root = rootController();
    // Listed once, root first, so the three rounds of calls reach the same controllers in the same
    // order.
    std::vector<UIViewController*> shown;
    for (UIViewController* c = root; c; c = c->presentedViewController())
        shown.push_back(c);
    for (UIViewController* c : shown) c->deliverRotation(from, to, 0);
    // Changed after round 0, whose receivers still read the old orientation, and before the
    // resizing and rounds 1 and 2, which find the new one.
    orientation_ = to;
    // The window stays as it is; the root view (and every presented view) gets the rotated size.
    for (UIViewController* c : shown)
        if (c->isViewLoaded() && c->viewIfLoaded()->superview())
            c->viewIfLoaded()->setFrame(c == root ? UIViewControllerRootFrame() : c->presentedFrame());
    // Runs after the resizing, so views already have their new frames. Round 2 starts once every
    // controller has had round 1.
    for (UIViewController* c : shown) c->deliverRotation(from, to, 1);
    for (UIViewController* c : shown) c->deliverRotation(from, to, 2);
}

void UIApplication::finishLaunching(const PlistValue& launchOptions) {
    // State is set before the first delegate call, so the delegate already reads an active
    // application. Clearing terminated_ lets terminate() work again after a relaunch.
    state_ = UIApplicationStateActive;
    terminated_ = false;
    if (delegate_) delegate_->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
    auto& center = NSNotificationCenter::defaultCenter();
    center.postNotificationName(UIApplicationDidFinishLaunchingNotification, this);
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    center.postNotificationName(UIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::endShownScreens() {
    std::vector<Ref<UIViewController>> shown; // held: a screen may let go of the next one
    for (UIViewController* c = rootController(); c; c = c->presentedViewController())
        shown.push_back(c->shared_from_this());
    // Goes backward from the topmost: a root presenting A, which presents B, ends as B, A, root.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        // Screens already gone are skipped, so they do not get a second round of disappearing
        // calls.
        if (!(*it)->isAppearingOrVisible()) continue;
        (*it)->beginAppearanceTransition(false, false);
        (*it)->endAppearanceTransition();
    }
}

void UIApplication::terminate() {
    if (terminated_) return;
    // Set before the delegate is called, so a terminate() from inside its handler returns at once.
    // The state turns to background last, after the delegate and the observers have run.
    terminated_ = true;
    if (delegate_) delegate_->applicationWillTerminate(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationWillTerminateNotification, this);
    state_ = UIApplicationStateBackground;
}

void UIApplication::simulateMemoryWarning() {
    // The platform lets go of its cached named images first.
    UIImage::clearNamedCache();
    if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
    for (const Ref<UIViewController>& c : UIViewController::liveViewControllers()) c->didReceiveMemoryWarning();
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationDidReceiveMemoryWarningNotification, this);
}

void UIApplication::registerDelegateClass(const std::string& name, DelegateFactory factory) {
    // Registering a name again replaces the earlier factory.
    delegateFactories()[name] = std::move(factory);
}

Ref<UIApplicationDelegate> UIApplication::makeDelegateOfClass(const std::string& name) {
    // Uses find() because indexing would add an empty entry for an unknown name. Unknown names and
    // empty factories both give null, which the caller must check.
    auto it = delegateFactories().find(name);
    if (it == delegateFactories().end() || !it->second) return nullptr;
    return it->second();
}

void UIApplication::reportFailure(const std::string& text) {
    // Counted before the observer runs, so an observer reading the count finds this failure
    // included; without an observer it is still counted.
    ++reportedFailures_;
    if (failureObserver_) failureObserver_(text);
}

// Registered delegate classes are kept, since static initializers would not run again to restore
// them.
void UIApplication::resetForTesting() {
    delegate_.reset();
    reportedFailures_ = 0;
    failureObserver_ = nullptr;
    openedURLs_.clear();
    notices_.clear();
    statusBarHidden_ = false;
    terminated_ = false;
    state_ = UIApplicationStateInactive;
    ignoring_ = 0;
    // Written directly, so no controller gets rotation calls and no view is resized.
    orientation_ = UIInterfaceOrientationPortrait;
    networkActivityIndicatorVisible = false;
    applicationIconBadgeNumber = 0;
    UIView::clearRecordedAnimations();
}
