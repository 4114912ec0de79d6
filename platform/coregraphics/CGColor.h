#pragma once
// Colours and colour spaces. A CGColorRef is shared: releasing it only drops the caller's hold,
// so a colour taken from a UIColor stays valid as long as anyone still holds it.
#include <array>
#include <memory>
#include "coregraphics/CGGeometry.h"

class CGImage;

enum CGColorSpaceModel { kCGColorSpaceModelMonochrome = 0, kCGColorSpaceModelRGB = 1,
                         kCGColorSpaceModelPattern = 6 };

struct CGColorSpace {
    CGColorSpaceModel model = kCGColorSpaceModelRGB;
};
using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
inline void CGColorSpaceRelease(const CGColorSpaceRef&) {}
size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space);

// Always stored as RGBA (components 0..1); a grey colour keeps its model so that
// CGColorGetNumberOfComponents answers 2 as the platform does.
struct CGColor {
    CGColorSpaceModel model = kCGColorSpaceModelRGB;
    std::array<CGFloat, 4> rgba{0, 0, 0, 1};
    std::array<CGFloat, 4> components{0, 0, 0, 1}; // in the colour's own model
    std::shared_ptr<CGImage> pattern;              // a pattern colour tiles this image
};
using CGColorRef = std::shared_ptr<const CGColor>;

// `components` holds the space's components followed by alpha; absent when the space is null.
CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat components[]);
CGColorRef CGColorCreateGenericRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat a);
CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha);
inline CGColorRef CGColorRetain(const CGColorRef& c) { return c; }
inline void CGColorRelease(const CGColorRef&) {}
// Points into the colour; valid while the colour is held. Null for a null colour.
const CGFloat* CGColorGetComponents(const CGColorRef& color);
size_t CGColorGetNumberOfComponents(const CGColorRef& color);
CGFloat CGColorGetAlpha(const CGColorRef& color);
bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b);
