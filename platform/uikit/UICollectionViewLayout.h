#pragma once
// UICollectionViewLayout: decides where a collection view's cells and supplementary views go.
// A layout works out its attributes in prepareLayout and keeps them until invalidated.
#include <string>
#include <vector>
#include "uikit/UICollectionViewLayoutAttributes.h"

class UICollectionView;

class UICollectionViewLayout {
public:
    virtual ~UICollectionViewLayout() = default;

    // The collection view using the layout (set by the collection view).
    UICollectionView* collectionView() const { return collectionView_; }
    void setCollectionView(UICollectionView* view) { collectionView_ = view; invalidateLayout(); }

    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    virtual std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const {
        (void)rect;
        return {};
    }
    virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const {
        (void)indexPath;
        return nullptr;
    }
    virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKindAtIndexPath(
        const std::string& kind, NSIndexPath indexPath) const {
        (void)kind; (void)indexPath;
        return nullptr;
    }
    // true: a change of the collection view's bounds (scrolling, resizing) lays out again.
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const { (void)newBounds; return false; }

    // The attributes are worked out again before they are next used.
    virtual void invalidateLayout();
    bool isValid() const { return valid_; }
    // Runs prepareLayout when the layout was invalidated (the collection view calls this).
    void prepareIfNeeded();

private:
    UICollectionView* collectionView_ = nullptr;
    bool valid_ = false;
};
