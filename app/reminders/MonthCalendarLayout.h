#pragma once
// The flow layout of the month calendars: week rows of day cells, 5 points in from both sides,
// and one day cell zoomed by a pinch. The zoomed cell keeps its zoom until another pinch
// begins.
#include <optional>
#include <vector>
#include "uikit/UICollectionViewFlowLayout.h"

class MonthCalendarLayout : public UICollectionViewFlowLayout {
public:
    // Section insets 5 left and right, inter-item spacing 0 and line spacing 1.
    MonthCalendarLayout();

    // Each setter lays the view out again.
    const std::optional<NSIndexPath>& pinchedCellPath() const { return pinchedCellPath_; }
    void setPinchedCellPath(std::optional<NSIndexPath> path);
    CGFloat pinchedCellScale() const { return pinchedCellScale_; }
    void setPinchedCellScale(CGFloat scale);
    CGPoint pinchedCellCenter() const { return pinchedCellCenter_; }
    void setPinchedCellCenter(CGPoint center);

    std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const override;
    // Every bounds change lays the calendar out again.
    bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const override;
    // The pinched item scaled by the pinch (in the plane: the cell is drawn flat), centred on
    // the pinch and drawn over its neighbours; other attributes pass unchanged.
    void applyPinchToLayoutAttributes(UICollectionViewLayoutAttributes& attributes) const;

private:
    std::optional<NSIndexPath> pinchedCellPath_;
    CGFloat pinchedCellScale_ = 0;
    CGPoint pinchedCellCenter_ = CGPointZero;
};
