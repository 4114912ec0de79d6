/*
 * Factories that build shared layout attributes for an index path. The supplementary one starts
 * from the cell one and then overwrites category and kind, so a default set in the cell factory
 * reaches both.
 */
#include "uikit/UICollectionViewLayoutAttributes.h"

Ref<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    NSIndexPath indexPath) {
    auto a = std::make_shared<UICollectionViewLayoutAttributes>();
    a->indexPath = indexPath;
    return a;
}

Ref<UICollectionViewLayoutAttributes>
UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(const std::string& kind,
                                                                                        NSIndexPath indexPath) {
    auto a = layoutAttributesForCellWithIndexPath(indexPath);
    a->representedElementCategory = UICollectionElementCategorySupplementaryView;
    a->representedElementKind = kind;
    return a;
}
