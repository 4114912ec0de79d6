/*
 * Gives fixed portrait screen sizes by device idiom, and the area left under the status bar.
 */
#include "uikit/UIScreen.h"
#include "uikit/UIApplication.h"
#include "uikit/UIDevice.h"

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        return CGRectMake(0, 0, 768, 1024);
    return CGRectMake(0, 0, 320, 480);
}

CGRect UIScreen::applicationFrame() const {
    CGRect b = bounds();
    if (UIApplication::sharedApplication().isStatusBarHidden()) return b;
    // On a phone with the bar showing this is 320 x 460, starting at y 20.
    return CGRectMake(0, UIStatusBarHeight, b.size.width, b.size.height - UIStatusBarHeight);
}
