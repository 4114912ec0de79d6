/*
 * Prepares a layout on demand and marks it stale, asking its collection view to lay out again.
 */
#include "uikit/UICollectionViewLayout.h"
#include "uikit/UICollectionView.h"

void UICollectionViewLayout::invalidateLayout() {
    valid_ = false;
    if (collectionView_) collectionView_->setNeedsLayout();
}

void UICollectionViewLayout::prepareIfNeeded() {
    if (valid_) return;
    // Set before the call, so an invalidation made during prepareLayout is not overwritten.
    valid_ = true;
    prepareLayout();
}
