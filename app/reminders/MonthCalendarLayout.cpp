/*
 * Takes the flow layout's positions and changes those of one pinched cell. The setters store the
 * pinch's path, scale and centre and invalidate the layout, so that the next query sees them.
 * Queries by rectangle and by item both go through applyPinchToLayoutAttributes, which keeps their
 * answers for a cell alike.
 */
#include "reminders/MonthCalendarLayout.h"

MonthCalendarLayout::MonthCalendarLayout() {
    sectionInset = UIEdgeInsetsMake(0, 5, 0, 5);
    minimumInteritemSpacing = 0;
    minimumLineSpacing = 1;
}

void MonthCalendarLayout::setPinchedCellPath(std::optional<NSIndexPath> path) {
    pinchedCellPath_ = path;
    invalidateLayout();
}

void MonthCalendarLayout::setPinchedCellScale(CGFloat scale) {
    pinchedCellScale_ = scale;
    invalidateLayout();
}

void MonthCalendarLayout::setPinchedCellCenter(CGPoint center) {
    pinchedCellCenter_ = center;
    invalidateLayout();
}

std::vector<Ref<UICollectionViewLayoutAttributes>> MonthCalendarLayout::layoutAttributesForElementsInRect(CGRect rect) const {
    std::vector<Ref<UICollectionViewLayoutAttributes>> all = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    for (Ref<UICollectionViewLayoutAttributes>& a : all) {
        // Headers and null entries stay as the flow layout gave them; only cells are copied and
        // can be zoomed.
        if (!a || a->representedElementCategory != UICollectionElementCategoryCell) continue;
        a = a->copy(); // the flow layout keeps its own
        applyPinchToLayoutAttributes(*a);
    }
    return all;
}

Ref<UICollectionViewLayoutAttributes> MonthCalendarLayout::layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const {
    Ref<UICollectionViewLayoutAttributes> a = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) return a;
    a = a->copy();
    applyPinchToLayoutAttributes(*a);
    return a;
}

bool MonthCalendarLayout::shouldInvalidateLayoutForBoundsChange(CGRect) const { return true; }

void MonthCalendarLayout::applyPinchToLayoutAttributes(UICollectionViewLayoutAttributes& attributes) const {
    // With no path set, as before the first pinch, no cell is changed.
    if (!pinchedCellPath_ || attributes.indexPath != *pinchedCellPath_) return;
    attributes.transform = CGAffineTransformMakeScale(pinchedCellScale_, pinchedCellScale_);
    attributes.setCenter(pinchedCellCenter_);
    // Attributes have a zIndex of 0 by default, so 1 is enough to lift this cell.
    attributes.zIndex = 1;
}
