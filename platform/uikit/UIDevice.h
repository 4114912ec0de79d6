/*
 * Keeps one object for the whole process, reached through currentDevice(), that works out idiom
 * and model on request and stores only the orientation and a count of notification requests.
 */
#pragma once
// UIDevice: what kind of device the application runs on, read from the device description.
#include <string>

enum UIUserInterfaceIdiom { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

// The order counts: setOrientation treats the run from 1 to 4 as the orientations that may turn
// the interface, so Unknown (0) and the two face values (5 and 6) must stay outside it.
enum UIDeviceOrientation {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

inline bool UIDeviceOrientationIsPortrait(UIDeviceOrientation o) {
    return o == UIDeviceOrientationPortrait || o == UIDeviceOrientationPortraitUpsideDown;
}
inline bool UIDeviceOrientationIsLandscape(UIDeviceOrientation o) {
    return o == UIDeviceOrientationLandscapeLeft || o == UIDeviceOrientationLandscapeRight;
}

inline constexpr const char* UIDeviceOrientationDidChangeNotification =
    "UIDeviceOrientationDidChangeNotification";

class UIDevice {
public:
    static UIDevice& currentDevice();

    UIUserInterfaceIdiom userInterfaceIdiom() const;
    std::string systemVersion() const; // "6.0"
    std::string model() const;         // "iPhone" or "iPad"
    std::string localizedModel() const { return model(); }
    std::string name() const { return model(); }
    bool isMultitaskingSupported() const { return true; }

    UIDeviceOrientation orientation() const { return orientation_; }
    // Turns the device: posts UIDeviceOrientationDidChangeNotification and lets the
    // application rotate its interface when the screens allow it.
    void setOrientation(UIDeviceOrientation orientation);
    // Begin and end calls nest: after two begins and one end the count is 1 and the answer is
    // still true. An end without a begin leaves it at 0.
    void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
    void endGeneratingDeviceOrientationNotifications() { if (generating_ > 0) --generating_; }
    bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

private:
    UIDevice() = default;
    // Because this is the start value, a first setOrientation with Portrait changes nothing and
    // posts nothing.
    UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
    int generating_ = 0;
};

inline UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM() {
    return UIDevice::currentDevice().userInterfaceIdiom();
}
