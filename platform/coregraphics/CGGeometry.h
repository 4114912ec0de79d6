/*
 * Does rectangle arithmetic on plain values: the functions take their arguments by copy and return
 * a result, so no state is shared and no order of calls matters. A rectangle may carry a negative
 * width or height; the edge getters standardize it first, and containment, intersection and union
 * build on those getters, so they see the same area whichever corner the origin names. Offsetting
 * and edge insets work on the stored fields instead. Equality compares the doubles exactly,
 * without a tolerance.
 */
#pragma once
// Points, sizes and rectangles in points, with the platform's helper functions.
#include <algorithm>
#include <cmath>

using CGFloat = double;

struct CGPoint { CGFloat x = 0, y = 0; bool operator==(const CGPoint&) const = default; };
struct CGSize { CGFloat width = 0, height = 0; bool operator==(const CGSize&) const = default; };
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};
struct UIEdgeInsets { CGFloat top = 0, left = 0, bottom = 0, right = 0; };

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) { return {t, l, b, r}; }
inline const CGRect CGRectZero{};
inline const CGPoint CGPointZero{};
inline const CGSize CGSizeZero{};

// A rectangle with negative width or height is treated as its standardized form.
inline CGRect CGRectStandardize(CGRect r) {
    // The origin moves by the negative width before the sign is flipped, so the covered area stays
    // the same: x 10 with width -4 becomes x 6 with width 4.
    if (r.size.width < 0) { r.origin.x += r.size.width; r.size.width = -r.size.width; }
    if (r.size.height < 0) { r.origin.y += r.size.height; r.size.height = -r.size.height; }
    return r;
}
inline CGFloat CGRectGetMinX(CGRect r) { r = CGRectStandardize(r); return r.origin.x; }
inline CGFloat CGRectGetMinY(CGRect r) { r = CGRectStandardize(r); return r.origin.y; }
inline CGFloat CGRectGetMaxX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width; }
inline CGFloat CGRectGetMaxY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height; }
inline CGFloat CGRectGetMidX(CGRect r) { return (CGRectGetMinX(r) + CGRectGetMaxX(r)) / 2; }
inline CGFloat CGRectGetMidY(CGRect r) { return (CGRectGetMinY(r) + CGRectGetMaxY(r)) / 2; }
inline CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
inline CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }
// Only an exact zero counts as empty; a negative size still covers an area.
inline bool CGRectIsEmpty(CGRect r) { return r.size.width == 0 || r.size.height == 0; }
inline bool CGRectEqualToRect(CGRect a, CGRect b) { return a == b; }
inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }
// The minimum edges belong to the rectangle and the maximum edges do not, so a point on the border
// shared by two adjoining rectangles lies in just one of them: x 0 with width 10 holds 0 but not
// 10.
inline bool CGRectContainsPoint(CGRect r, CGPoint p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}
inline bool CGRectContainsRect(CGRect a, CGRect b) {
    return CGRectGetMinX(b) >= CGRectGetMinX(a) && CGRectGetMaxX(b) <= CGRectGetMaxX(a) &&
           CGRectGetMinY(b) >= CGRectGetMinY(a) && CGRectGetMaxY(b) <= CGRectGetMaxY(a);
}
inline CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    r.origin.x += dx; r.origin.y += dy; return r;
}
inline CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    // Standardizing first makes a positive dx move both sides inward even when the width was
    // negative. An x of 0 and width of 10 inset by 2 give x 2 and width 6.
    r = CGRectStandardize(r);
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
inline CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets i) {
    return CGRectMake(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right,
                      r.size.height - i.top - i.bottom);
}
inline CGRect CGRectIntersection(CGRect a, CGRect b) {
    CGFloat x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    CGFloat y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    CGFloat x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    CGFloat y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Rectangles that only touch along an edge have x1 equal to x0 and count as not overlapping;
    // CGRectIntersectsRect relies on this zero result.
    if (x1 <= x0 || y1 <= y0) return CGRectZero;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
inline bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsEmpty(CGRectIntersection(a, b)); }
inline CGRect CGRectUnion(CGRect a, CGRect b) {
    // An empty rectangle adds nothing; without this check CGRectZero would stretch the union to
    // the point (0, 0).
    if (CGRectIsEmpty(a)) return b;
    if (CGRectIsEmpty(b)) return a;
    CGFloat x0 = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    CGFloat y0 = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    CGFloat x1 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    CGFloat y1 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
inline CGRect CGRectIntegral(CGRect r) {
    r = CGRectStandardize(r);
    CGFloat x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    // The far edge is rounded up by itself instead of rounding the width, so the result covers the
    // input: x 0.5 with width 1 ends at 1.5 and becomes x 0 with width 2.
    CGFloat x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
