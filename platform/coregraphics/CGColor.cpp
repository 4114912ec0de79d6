/*
 * Builds shared, read-only colours from two device colour spaces and answers questions about them.
 * CGColorCreate is where input is checked and clamped, and the generic constructors go through it.
 * Each colour carries its values twice, as RGBA for drawing and in its own model for callers, so
 * code that changes one must change both.
 */
#include "coregraphics/CGColor.h"

#include <algorithm>

namespace {
CGFloat clamp01(CGFloat v) { return std::clamp(v, 0.0, 1.0); }
}

// The static is built on the first call and shared by later ones, so a change to its model would
// reach every holder.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    static const CGColorSpaceRef rgb = std::make_shared<CGColorSpace>(CGColorSpace{kCGColorSpaceModelRGB});
    return rgb;
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray() {
    static const CGColorSpaceRef gray =
        std::make_shared<CGColorSpace>(CGColorSpace{kCGColorSpaceModelMonochrome});
    return gray;
}

size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space) {
    if (!space) return 0;
    return space->model == kCGColorSpaceModelMonochrome ? 1 : space->model == kCGColorSpaceModelRGB ? 3 : 0;
}

CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat components[]) {
    if (!space || !components) return nullptr;
    auto c = std::make_shared<CGColor>();
    c->model = space->model;
    // Grey reads two values and RGB four. Grey 0.5 with alpha 1.2 gives rgba {0.5, 0.5, 0.5, 1}
    // and components {0.5, 1, 0, 0}.
    if (space->model == kCGColorSpaceModelMonochrome) {
        CGFloat g = clamp01(components[0]), a = clamp01(components[1]);
        c->rgba = {g, g, g, a};
        c->components = {g, a, 0, 0};
    } else if (space->model == kCGColorSpaceModelRGB) {
        for (int i = 0; i < 4; ++i) c->rgba[i] = c->components[i] = clamp01(components[i]);
    } else {
        return nullptr;
    }
    return c;
}

CGColorRef CGColorCreateGenericRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    const CGFloat comps[4] = {r, g, b, a};
    return CGColorCreate(CGColorSpaceCreateDeviceRGB(), comps);
}

CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat a) {
    const CGFloat comps[2] = {gray, a};
    return CGColorCreate(CGColorSpaceCreateDeviceGray(), comps);
}

CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha) {
    if (!color) return nullptr;
    auto c = std::make_shared<CGColor>(*color);
    c->rgba[3] = clamp01(alpha);
    // Alpha follows the grey value at index 1 but sits at index 3 otherwise.
    c->components[c->model == kCGColorSpaceModelMonochrome ? 1 : 3] = clamp01(alpha);
    return c;
}

const CGFloat* CGColorGetComponents(const CGColorRef& color) {
    return color ? color->components.data() : nullptr;
}

// Alpha is counted here, unlike in CGColorSpaceGetNumberOfComponents.
size_t CGColorGetNumberOfComponents(const CGColorRef& color) {
    if (!color) return 0;
    if (color->model == kCGColorSpaceModelMonochrome) return 2;
    if (color->model == kCGColorSpaceModelPattern) return 1;
    return 4;
}

CGFloat CGColorGetAlpha(const CGColorRef& color) { return color ? color->rgba[3] : 0; }

bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b) {
    if (!a || !b) return a == b;
    // The model counts, so grey 0.5 differs from RGB 0.5, 0.5, 0.5; patterns match by pointer.
    return a->model == b->model && a->rgba == b->rgba && a->pattern == b->pattern;
}
