/*
 * Builds a rounded outline as the context's current path, which the caller then uses, and strokes
 * the border along such an outline.
 */
#include "uikit/CALayer.h"
#include <algorithm>

CALayer::CALayer() : borderColor(CGColorCreateGenericRGB(0, 0, 0, 1)) {}

void CALayer::addRoundedRectToContext(CGContextRef c, CGRect r, CGFloat radius) {
    r = CGRectStandardize(r);
    // Needs the standardized rectangle: with a negative side the clamp's upper bound would fall
    // below 0. For 100 by 40, a radius of 30 becomes 20.
    radius = std::clamp(radius, CGFloat(0), std::min(r.size.width, r.size.height) / 2);
    CGContextBeginPath(c);
    if (radius <= 0) {
        CGContextAddRect(c, r);
        return;
    }
    CGFloat x0 = CGRectGetMinX(r), y0 = CGRectGetMinY(r), x1 = CGRectGetMaxX(r), y1 = CGRectGetMaxY(r);
    // Each arc also draws the straight edge leading to it, so no separate lines are needed.
    CGContextMoveToPoint(c, x0 + radius, y0);
    CGContextAddArcToPoint(c, x1, y0, x1, y1, radius);
    CGContextAddArcToPoint(c, x1, y1, x0, y1, radius);
    CGContextAddArcToPoint(c, x0, y1, x0, y0, radius);
    CGContextAddArcToPoint(c, x0, y0, x1, y0, radius);
    CGContextClosePath(c);
}

void CALayer::drawBorderInContext(CGContextRef c, CGRect bounds) const {
    if (!c || !drawsBorder() || CGRectIsEmpty(bounds)) return;
    // The platform draws the border inside the bounds: the stroke's middle runs half its
    // width in, and the corner radius follows the outer edge.
    CGFloat w = std::min({borderWidth, bounds.size.width / 2, bounds.size.height / 2});
    // A copy, so the layer keeps its own radius. With radius 10 and width 4 the path lies 2 inside
    // with radius 8.
    CALayer inner = *this;
    inner.cornerRadius = std::max(CGFloat(0), cornerRadius - w / 2);
    CGContextSaveGState(c);
    inner.addOutlineToContext(c, CGRectInset(bounds, w / 2, w / 2));
    CGContextSetStrokeColorWithColor(c, borderColor);
    CGContextSetLineWidth(c, w);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}
