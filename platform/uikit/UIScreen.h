#pragma once
// UIScreen: the device's screen in points (phone 320 x 480, tablet 768 x 1024), scale 2.
#include "coregraphics/CGGeometry.h"

class UIScreen {
public:
    static UIScreen& mainScreen();
    // The whole screen in portrait.
    CGRect bounds() const;
    // The screen less the status bar while it shows, in portrait.
    CGRect applicationFrame() const;
    CGFloat scale() const { return 2.0; }
    CGFloat brightness = 0.5;

private:
    UIScreen() = default;
};

// Height of the status bar while it shows.
inline constexpr CGFloat UIStatusBarHeight = 20;
