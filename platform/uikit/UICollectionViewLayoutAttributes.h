/*
 * Holds the placement of one collection view item as plain mutable fields. The frame is the stored
 * geometry: centre and size are computed from it and written back into it, so they cannot
 * disagree. The transform is kept apart and never changes the frame here.
 */
#pragma once
// UICollectionViewLayoutAttributes: where a layout puts one cell or supplementary view.
#include <string>
#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"
#include "uikit/NSIndexPath.h"

enum UICollectionElementCategory {
    UICollectionElementCategoryCell,
    UICollectionElementCategorySupplementaryView,
    UICollectionElementCategoryDecorationView,
};
inline const char* const UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const char* const UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

class UICollectionViewLayoutAttributes {
public:
    static Ref<UICollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(NSIndexPath indexPath);
    static Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKindWithIndexPath(
        const std::string& kind, NSIndexPath indexPath);

    NSIndexPath indexPath;
    CGRect frame;
    CGPoint center() const { return CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)); }
    // Moves the origin and keeps the size: with a size of 40 by 20, centre (100, 50) gives origin
    // (80, 40).
    void setCenter(CGPoint c) { frame.origin = CGPointMake(c.x - frame.size.width / 2, c.y - frame.size.height / 2); }
    CGSize size() const { return frame.size; }
    // The centre is read before the size changes, so the item grows about its middle: (0, 0, 10,
    // 10) set to 20 by 20 becomes (-5, -5, 20, 20).
    void setSize(CGSize s) { CGPoint c = center(); frame.size = s; setCenter(c); }
    CGAffineTransform transform = CGAffineTransformIdentity;
    CGFloat alpha = 1;
    long zIndex = 0;
    bool hidden = false;
    UICollectionElementCategory representedElementCategory = UICollectionElementCategoryCell;
    // The kind of a supplementary view; empty for cells.
    std::string representedElementKind;

    Ref<UICollectionViewLayoutAttributes> copy() const {
        return std::make_shared<UICollectionViewLayoutAttributes>(*this);
    }
};
