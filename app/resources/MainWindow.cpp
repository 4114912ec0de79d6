// The main interface: the application delegate, its window and the tab bar controller. The
// delegate becomes the application object's delegate; the launch fills the tab bar.
#include "Classes/QuillbookAppDelegate.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"
#include "uikit/UIWindow.h"

namespace {

UINibObjects buildMainWindow(UIResponder*, const PlistValue&) {
    auto delegate = std::make_shared<QuillbookAppDelegate>();
    delegate->window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    delegate->MyTabBarController = std::make_shared<UITabBarController>();
    delegate->MyTabBarController->init();
    UIApplication::sharedApplication().setDelegate(delegate);
    return UINibObjects{delegate->window, delegate->MyTabBarController};
}

const UIInterfaceBuilderRegistration registration("MainWindow", buildMainWindow);

} // namespace
