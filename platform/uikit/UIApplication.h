#pragma once
// UIApplication: the one application object, its delegate, its windows, the status bar, URLs
// handed to other programs, memory warnings and the interface's orientation.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"
#include "uikit/UIDevice.h"
#include "uikit/UIResponder.h"

class UIApplication;
class UIWindow;
class NSURL;

enum UIInterfaceOrientation {
    UIInterfaceOrientationPortrait = UIDeviceOrientationPortrait,
    UIInterfaceOrientationPortraitUpsideDown = UIDeviceOrientationPortraitUpsideDown,
    UIInterfaceOrientationLandscapeLeft = UIDeviceOrientationLandscapeRight,
    UIInterfaceOrientationLandscapeRight = UIDeviceOrientationLandscapeLeft,
};

enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1u << UIInterfaceOrientationPortrait,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << UIInterfaceOrientationLandscapeLeft,
    UIInterfaceOrientationMaskLandscapeRight = 1u << UIInterfaceOrientationLandscapeRight,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << UIInterfaceOrientationPortraitUpsideDown,
    UIInterfaceOrientationMaskLandscape =
        UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight,
    UIInterfaceOrientationMaskAll = UIInterfaceOrientationMaskPortrait |
        UIInterfaceOrientationMaskLandscape | UIInterfaceOrientationMaskPortraitUpsideDown,
    UIInterfaceOrientationMaskAllButUpsideDown =
        UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape,
};

inline bool UIInterfaceOrientationIsPortrait(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientationPortrait || o == UIInterfaceOrientationPortraitUpsideDown;
}
inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}

enum UIApplicationState { UIApplicationStateActive, UIApplicationStateInactive, UIApplicationStateBackground };
enum UIStatusBarStyle { UIStatusBarStyleDefault, UIStatusBarStyleBlackTranslucent, UIStatusBarStyleBlackOpaque };

inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

// The application delegate. Every operation is optional; the bodies do what the platform does
// when a delegate lacks them.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(UIApplication& application) { (void)application; }
    // The platform calls only this one when it is implemented; by default it calls the older one.
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                          const PlistValue& launchOptions) {
        (void)launchOptions;
        applicationDidFinishLaunching(application);
        return true;
    }
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    // Default: every orientation on a tablet, all but upside down on a phone.
    virtual unsigned applicationSupportedInterfaceOrientationsForWindow(UIApplication& application,
                                                                        UIWindow* window);
    virtual bool applicationHandleOpenURL(UIApplication&, const NSURL&) { return false; }
};

// One thing the device shows above the application for a moment (an address handed to the
// browser, the mail program or the store).
struct UIApplicationNotice {
    std::string text;
};

class UIApplication : public UIResponder {
public:
    static UIApplication& sharedApplication();

    UIApplicationDelegate* delegate() const { return delegate_.get(); }
    const Ref<UIApplicationDelegate>& delegateRef() const { return delegate_; }
    // The application keeps the delegate for the whole run.
    void setDelegate(Ref<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    UIWindow* keyWindow() const;
    std::vector<UIWindow*> windows() const;

    // Addresses for other programs. canOpenURL answers for the schemes the device has a
    // program for (http, https, mailto, sms, tel, itms, itms-apps); openURL records the
    // address in the device's Outbox/opened-urls.txt and shows it as a notice.
    bool canOpenURL(const NSURL& url) const;
    bool openURL(const NSURL& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // Notices not yet seen; automation reads and clears them.
    const std::vector<UIApplicationNotice>& notices() const { return notices_; }
    void clearNotices() { notices_.clear(); }
    void addNotice(std::string text) { notices_.push_back({std::move(text)}); }

    // --- Simulator extension (not on a phone). ---
    // A failure the application told the person of on the screen (a file it could not save),
    // told to the host as well: the script and terminal fronts write it to standard error, and a
    // script that met one ends with a non-zero status.
    void reportFailure(const std::string& text);
    long reportedFailureCount() const { return reportedFailures_; }
    void setFailureObserver(std::function<void(const std::string&)> observer) { failureObserver_ = std::move(observer); }

    bool networkActivityIndicatorVisible = false;
    long applicationIconBadgeNumber = 0;
    bool idleTimerDisabled = false;
    UIStatusBarStyle statusBarStyle = UIStatusBarStyleDefault;
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { setStatusBarHiddenWithAnimation(hidden, false); }
    // Resizes the key window's root view to the new application frame.
    void setStatusBarHiddenWithAnimation(bool hidden, bool animated);
    UIApplicationState applicationState() const { return state_; }

    void beginIgnoringInteractionEvents() { ++ignoring_; }
    void endIgnoringInteractionEvents() { if (ignoring_ > 0) --ignoring_; }
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    // The interface's orientation; turning the device rotates it when the screens allow.
    UIInterfaceOrientation statusBarOrientation() const { return orientation_; }
    void rotateInterfaceForDeviceOrientation(UIDeviceOrientation orientation);
    // The orientations the screens allow now (the delegate's mask and the root controller's).
    unsigned allowedInterfaceOrientations() const;

    // Launch and end, sent by the host.
    void finishLaunching(const PlistValue& launchOptions = {});
    void terminate();
    bool isTerminated() const { return terminated_; }
    // The end of a run, sent by the host before terminate(): the screens on show disappear
    // (the topmost presented one first, the root last), so that each screen that keeps its
    // values when it disappears keeps them.
    void endShownScreens();
    // A low-memory warning: the delegate, every loaded view controller, then the notification.
    void simulateMemoryWarning();

    // Application delegates by class name, for a main function that names a delegate class
    // and no main interface.
    using DelegateFactory = std::function<Ref<UIApplicationDelegate>()>;
    static void registerDelegateClass(const std::string& name, DelegateFactory factory);
    static Ref<UIApplicationDelegate> makeDelegateOfClass(const std::string& name);

    // Back to a fresh state between tests: no delegate, no notices, portrait, status bar shown.
    void resetForTesting();

private:
    UIApplication() = default;
    Ref<UIApplicationDelegate> delegate_;
    std::vector<std::string> openedURLs_;
    std::vector<UIApplicationNotice> notices_;
    bool statusBarHidden_ = false;
    bool terminated_ = false;
    long reportedFailures_ = 0;
    std::function<void(const std::string&)> failureObserver_;
    UIApplicationState state_ = UIApplicationStateInactive;
    int ignoring_ = 0;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientationPortrait;
};

// Registers an application delegate class from a static initializer:
//   static UIApplicationDelegateRegistration reg("MyDelegate", [] { return std::make_shared<MyDelegate>(); });
struct UIApplicationDelegateRegistration {
    UIApplicationDelegateRegistration(const std::string& name, UIApplication::DelegateFactory f) {
        UIApplication::registerDelegateClass(name, std::move(f));
    }
};
