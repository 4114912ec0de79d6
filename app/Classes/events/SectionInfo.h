#pragma once
// SectionInfo: what the week grid keeps per section: whether it is open, its header, and the
// stored height of each row in order, with the indexed-collection accessors over the heights.
// The accessors check their indexes: one out of range reads nothing and changes nothing.
#include <optional>
#include <set>
#include <vector>
#include "coregraphics/CGGeometry.h"
#include "foundation/NSRange.h"
#include "foundation/Ref.h"

class SectionHeaderView;

class SectionInfo {
public:
    bool open = false;
    Ref<SectionHeaderView> headerView;

    // The list itself (read-only as a property: the list is kept, its contents change).
    std::vector<CGFloat>& rowHeights() { return rowHeights_; }
    const std::vector<CGFloat>& rowHeights() const { return rowHeights_; }

    NSUInteger countOfRowHeights() const { return rowHeights_.size(); }
    // Copies the heights of `range` into `buffer`; false (nothing copied) past the end.
    bool getRowHeightsRange(CGFloat* buffer, NSRange range) const;
    std::optional<CGFloat> objectInRowHeightsAtIndex(NSUInteger index) const;
    // Inserting at countOfRowHeights appends.
    bool insertObjectInRowHeightsAtIndex(CGFloat height, NSUInteger index);
    // The heights go to the indexes in ascending order, each index counted in the list as it
    // grows; the numbers of heights and indexes must agree.
    bool insertRowHeightsAtIndexes(const std::vector<CGFloat>& heights, const std::set<NSUInteger>& indexes);
    bool removeObjectFromRowHeightsAtIndex(NSUInteger index);
    bool removeRowHeightsAtIndexes(const std::set<NSUInteger>& indexes);
    bool replaceObjectInRowHeightsAtIndexWithObject(NSUInteger index, CGFloat height);
    bool replaceRowHeightsAtIndexesWithRowHeights(const std::set<NSUInteger>& indexes, const std::vector<CGFloat>& heights);

private:
    std::vector<CGFloat> rowHeights_;
};
