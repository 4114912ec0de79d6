#pragma once
// The flow layout of the contact tiles: 200-point items in a horizontal strip, the item nearest
// the middle of the visible rect zoomed up to 1.3 times, and scrolling that comes to rest with
// an item in the middle.
#include <vector>
#include "uikit/UICollectionViewFlowLayout.h"

class ContactPhotoLayout : public UICollectionViewFlowLayout {
public:
    // Item size 200 by 200, horizontal scrolling, insets 250 at the top and the bottom, line
    // spacing 50.
    ContactPhotoLayout();

    bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const override;
    // The flow layout's attributes, each item within 200 points of the visible middle scaled by
    // 1 + 0.3 * (1 - distance / 200) and brought to the front (z index 1).
    std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
    // The proposed offset moved so that the item nearest the middle of the view at that offset
    // lands in the middle; unchanged when no item lies there.
    CGPoint targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPoint proposed, CGPoint velocity) const;

    // The zoom of an item whose centre is `distance` points from the visible middle (1 when 200
    // or more), for the two operations above.
    static CGFloat zoomForDistance(CGFloat distance);

private:
    CGRect visibleRect() const;
};
