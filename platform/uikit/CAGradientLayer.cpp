/*
 * Turns the layer's colours and unit-coordinate points into a linear gradient, built anew at each
 * call, so changed colours show the next time the layer is drawn.
 */
#include "uikit/CAGradientLayer.h"

CGGradientRef CAGradientLayer::gradient() const {
    // Four components per colour, end to end; a null colour becomes transparent black, so the
    // colours still match their stops in number.
    std::vector<CGFloat> components;
    for (auto& c : colors) {
        const CGFloat* rgba = c ? c->rgba.data() : nullptr;
        CGFloat none[4] = {0, 0, 0, 0};
        if (!rgba) rgba = none;
        components.insert(components.end(), rgba, rgba + 4);
    }
    if (colors.empty()) return nullptr;
    bool useLocations = locations.size() == colors.size();
    return CGGradientCreateWithColorComponents(CGColorSpaceCreateDeviceRGB(), components.data(),
                                               useLocations ? locations.data() : nullptr, colors.size());
}

void CAGradientLayer::drawInContext(CGContextRef c, CGRect b) {
    auto g = gradient();
    if (!c || !g || CGRectIsEmpty(b)) return;
    CGPoint start = CGPointMake(b.origin.x + startPoint.x * b.size.width, b.origin.y + startPoint.y * b.size.height);
    CGPoint end = CGPointMake(b.origin.x + endPoint.x * b.size.width, b.origin.y + endPoint.y * b.size.height);
    // The draw options carry the end colours on past both points, so the clip is what keeps them
    // inside the bounds.
    CGContextSaveGState(c);
    CGContextClipToRect(c, b);
    CGContextDrawLinearGradient(c, g, start, end,
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    CGContextRestoreGState(c);
}
