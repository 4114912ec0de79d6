/*
 * Builds, combines, inverts and applies 2D affine transforms as plain values. The Make functions
 * create single steps and CGAffineTransformConcat joins two; Translate, Scale and Rotate are built
 * on it and put their step before the given transform. Points take the whole transform, sizes
 * leave out the translation, and rectangles become the bounding box of their four moved corners.
 */
#pragma once
// Affine transforms with the platform's layout: x' = a x + c y + tx, y' = b x + d y + ty.
#include <cmath>
#include "coregraphics/CGGeometry.h"

// The default member values form the identity. Comparison is exact, with no tolerance, so a
// transform that went through rounding may differ from one that is equal on paper.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};
inline const CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d,
                                               CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) {
    return {1, 0, 0, 1, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) {
    return {sx, 0, 0, sy, 0, 0};
}
// The angle is in radians. A quarter turn takes (1, 0) to about (0, 1), from the x axis towards
// the y axis.
inline CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    CGFloat c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// The new step acts on the point first, then t. With t a scale by 2 and a move of (10, 0), the
// point (1, 0) goes to 11 and then 22, so tx of the result is 20, not 10.
inline CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
inline CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
inline bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }
inline bool CGAffineTransformEqualToTransform(CGAffineTransform a, CGAffineTransform b) { return a == b; }
// The inverse; a singular transform comes back unchanged, as the platform does.
inline CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    // For a scale by 2 with tx 10 the determinant is 4, and the inverse has scale 0.5 and tx -20 /
    // 4 = -5.
    CGFloat det = t.a * t.d - t.b * t.c;
    if (det == 0) return t;
    return {t.d / det, -t.b / det, -t.c / det, t.a / det,
            (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// Results can be negative: a quarter turn makes the size 10 by 20 about -20 by 10.
inline CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The smallest rectangle holding the transformed corners.
inline CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    r = CGRectStandardize(r);
    // Any corner can become an extreme once the transform rotates or skews, so all four are moved.
    CGPoint p[4] = {CGPointApplyAffineTransform(r.origin, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y}, t),
                    CGPointApplyAffineTransform({r.origin.x, r.origin.y + r.size.height}, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y + r.size.height}, t)};
    // Starting from a corner, not from zero, keeps the origin out of the box when the rectangle
    // lies away from it.
    CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
