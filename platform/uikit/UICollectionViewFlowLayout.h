#pragma once
// UICollectionViewFlowLayout: items in lines across the width, lines down the sections, with a
// header and a footer per section. Sizes come from the collection view's delegate when it is a
// UICollectionViewDelegateFlowLayout, else from the layout's own properties.
#include <vector>
#include "uikit/UICollectionView.h"
#include "uikit/UICollectionViewLayout.h"

enum UICollectionViewScrollDirection {
    UICollectionViewScrollDirectionVertical,
    UICollectionViewScrollDirectionHorizontal,
};

class UICollectionViewFlowLayout;

// The collection view's delegate may answer the flow layout's sizes per item and section;
// without an answer the layout's own property holds.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView& collectionView,
        UICollectionViewLayout& layout, NSIndexPath indexPath);
    virtual UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView& collectionView,
        UICollectionViewLayout& layout, long section);
    virtual CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView& collectionView,
        UICollectionViewLayout& layout, long section);
    virtual CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView& collectionView,
        UICollectionViewLayout& layout, long section);
    virtual CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView& collectionView,
        UICollectionViewLayout& layout, long section);
    virtual CGSize collectionViewLayoutReferenceSizeForFooterInSection(UICollectionView& collectionView,
        UICollectionViewLayout& layout, long section);
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    CGSize itemSize = CGSizeMake(50, 50);
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
    CGSize headerReferenceSize;
    CGSize footerReferenceSize;
    // Lines run down the view; a horizontal direction is laid out the same way.
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirectionVertical;

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const override;
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKindAtIndexPath(
        const std::string& kind, NSIndexPath indexPath) const override;
    // A change of width moves items to other lines.
    bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const override;

private:
    struct Section {
        CGRect frame; // header to footer
        Ref<UICollectionViewLayoutAttributes> header, footer;
        std::vector<Ref<UICollectionViewLayoutAttributes>> items;
    };
    std::vector<Section> sections_;
    CGSize contentSize_;
    CGFloat laidOutWidth_ = 0;
};
