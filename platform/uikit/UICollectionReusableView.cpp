/*
 * Puts a reused view where the layout says, overwriting its last placement.
 */
#include "uikit/UICollectionReusableView.h"

void UICollectionReusableView::applyLayoutAttributes(const UICollectionViewLayoutAttributes& a) {
    setFrame(a.frame);
    transform = a.transform;
    alpha = a.alpha;
    setHidden(a.hidden);
}
