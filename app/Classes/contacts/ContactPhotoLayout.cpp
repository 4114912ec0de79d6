/*
 * Lays tiles out in a horizontal strip, enlarges those near the middle of the visible area and
 * makes scrolling come to rest with a tile centred. The flow layout places the tiles; this class
 * only scales copies of its attributes and adjusts the resting offset.
 */
#include "Classes/contacts/ContactPhotoLayout.h"

#include <cmath>

namespace {
constexpr CGFloat kActiveDistance = 200;
constexpr CGFloat kZoomFactor = 0.3;
} // namespace

ContactPhotoLayout::ContactPhotoLayout() {
    itemSize = CGSizeMake(200, 200);
    scrollDirection = UICollectionViewScrollDirectionHorizontal;
    sectionInset = UIEdgeInsetsMake(250, 0, 250, 0);
    minimumLineSpacing = 50;
}

// The zoom depends on the scroll position, so each scroll step needs new attributes; otherwise
// tiles would keep the scale they had before.
bool ContactPhotoLayout::shouldInvalidateLayoutForBoundsChange(CGRect) const { return true; }

// Falls evenly from 1.3 at the middle to 1 at 200 points: a distance of 100 gives 1 + 0.3 * 0.5 =
// 1.15.
CGFloat ContactPhotoLayout::zoomForDistance(CGFloat distance) {
    const CGFloat d = std::fabs(distance);
    return d < kActiveDistance ? 1 + kZoomFactor * (1 - d / kActiveDistance) : 1;
}

CGRect ContactPhotoLayout::visibleRect() const {
    if (!collectionView()) return CGRectZero;
    const CGRect b = collectionView()->bounds();
    return CGRectMake(collectionView()->contentOffset().x, collectionView()->contentOffset().y, b.size.width,
                      b.size.height);
}

std::vector<Ref<UICollectionViewLayoutAttributes>> ContactPhotoLayout::layoutAttributesForElementsInRect(CGRect rect) const {
    std::vector<Ref<UICollectionViewLayoutAttributes>> out;
    const CGFloat middle = CGRectGetMidX(visibleRect());
    for (const auto& base : UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect)) {
        // Works on a copy, because the flow layout may keep its own attributes and must not find
        // them scaled.
        auto a = base->copy();
        if (CGRectIntersectsRect(a->frame, rect)) {
            const CGFloat distance = middle - a->center().x;
            if (std::fabs(distance) < kActiveDistance) {
                const CGFloat z = zoomForDistance(distance);
                a->transform = CGAffineTransformMakeScale(z, z);
                a->zIndex = 1;
            }
        }
        out.push_back(a);
    }
    return out;
}

CGPoint ContactPhotoLayout::targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPoint proposed,
                                                                                            CGPoint) const {
    if (!collectionView()) return proposed;
    const CGSize size = collectionView()->bounds().size;
    // Width 1000 and proposed x 300 put the middle at 800; tiles centred at 600 and 850 differ by
    // -200 and 50, so the offset becomes 350.
    const CGFloat middle = proposed.x + size.width / 2;
    const CGRect target = CGRectMake(proposed.x, 0, size.width, size.height);
    bool found = false;
    CGFloat adjustment = 0;
    for (const auto& a : UICollectionViewFlowLayout::layoutAttributesForElementsInRect(target)) {
        const CGFloat d = a->center().x - middle;
        // The first tile is taken unconditionally, since the initial 0 would beat every real
        // distance. With no tiles the proposed offset stands.
        if (!found || std::fabs(d) < std::fabs(adjustment)) adjustment = d;
        found = true;
    }
    return CGPointMake(proposed.x + adjustment, proposed.y);
}
