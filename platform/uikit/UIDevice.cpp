/*
 * Answers questions about the device from the shared device description and holds the current
 * orientation. A real change of orientation is stored, then announced, then handed to the
 * application.
 */
#include "uikit/UIDevice.h"
#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/UIApplication.h"

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    return Device::current().idiom() == DeviceIdiom::Tablet ? UIUserInterfaceIdiomPad
                                                            : UIUserInterfaceIdiomPhone;
}

std::string UIDevice::systemVersion() const { return Device::current().systemVersion(); }

std::string UIDevice::model() const {
    return userInterfaceIdiom() == UIUserInterfaceIdiomPad ? "iPad" : "iPhone";
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    if (orientation == orientation_) return;
    // Stored before the post, so an observer that asks for orientation() gets the new value; a
    // repeat of the current one never gets this far.
    orientation_ = orientation;
    NSNotificationCenter::defaultCenter().postNotificationName(
        UIDeviceOrientationDidChangeNotification, this);
    // Face up and face down leave the interface as it is.
    if (orientation >= UIDeviceOrientationPortrait && orientation <= UIDeviceOrientationLandscapeRight)
        UIApplication::sharedApplication().rotateInterfaceForDeviceOrientation(orientation);
}
