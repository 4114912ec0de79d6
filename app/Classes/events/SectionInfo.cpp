/*
 * Keeps a section's row heights in a vector and guards each indexed access to it. The changing
 * methods check all their arguments before they touch the list, so a false result means it is
 * unchanged.
 */
#include "Classes/events/SectionInfo.h"
#include <algorithm>

bool SectionInfo::getRowHeightsRange(CGFloat* buffer, NSRange range) const {
    // The length is compared with what is left after location, since adding the two could
    // overflow. With 3 heights, location 2 and length 2 fail, as only 1 is left.
    if (!buffer || range.location > rowHeights_.size() || range.length > rowHeights_.size() - range.location) return false;
    std::copy_n(rowHeights_.begin() + long(range.location), range.length, buffer);
    return true;
}

std::optional<CGFloat> SectionInfo::objectInRowHeightsAtIndex(NSUInteger index) const {
    if (index >= rowHeights_.size()) return std::nullopt;
    return rowHeights_[index];
}

bool SectionInfo::insertObjectInRowHeightsAtIndex(CGFloat height, NSUInteger index) {
    if (index > rowHeights_.size()) return false;
    rowHeights_.insert(rowHeights_.begin() + long(index), height);
    return true;
}

bool SectionInfo::insertRowHeightsAtIndexes(const std::vector<CGFloat>& heights, const std::set<NSUInteger>& indexes) {
    if (heights.size() != indexes.size()) return false;
    // Every index must be a place in the list as it stands once the earlier ones are in.
    NSUInteger n = rowHeights_.size(), k = 0;
    // With 2 heights, indexes 2 and 3 pass because the first insertion makes room for the second;
    // index 3 alone fails.
    for (NSUInteger index : indexes)
        if (index > n + k++) return false;
    k = 0;
    for (NSUInteger index : indexes) rowHeights_.insert(rowHeights_.begin() + long(index), heights[k++]);
    return true;
}

bool SectionInfo::removeObjectFromRowHeightsAtIndex(NSUInteger index) {
    if (index >= rowHeights_.size()) return false;
    rowHeights_.erase(rowHeights_.begin() + long(index));
    return true;
}

bool SectionInfo::removeRowHeightsAtIndexes(const std::set<NSUInteger>& indexes) {
    // The set is sorted, so checking its last index covers them all.
    if (!indexes.empty() && *indexes.rbegin() >= rowHeights_.size()) return false;
    // Erasing from the highest index down keeps the lower ones valid: for 0 and 2, erasing 0 first
    // would shift the height at 2 to 1.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) rowHeights_.erase(rowHeights_.begin() + long(*it));
    return true;
}

bool SectionInfo::replaceObjectInRowHeightsAtIndexWithObject(NSUInteger index, CGFloat height) {
    if (index >= rowHeights_.size()) return false;
    rowHeights_[index] = height;
    return true;
}

bool SectionInfo::replaceRowHeightsAtIndexesWithRowHeights(const std::set<NSUInteger>& indexes,
                                                          const std::vector<CGFloat>& heights) {
    if (heights.size() != indexes.size() || (!indexes.empty() && *indexes.rbegin() >= rowHeights_.size())) return false;
    size_t k = 0;
    for (NSUInteger index : indexes) rowHeights_[index] = heights[k++];
    return true;
}
