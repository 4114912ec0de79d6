#pragma once
// NSIndexPath: a row in a section of a table. A value; ordered by section, then row.
#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include "foundation/NSDate.h"

struct NSIndexPath {
    long section = 0;
    long row = 0;

    static NSIndexPath indexPathForRowInSection(long row, long section) { return {section, row}; }
    // Collection views call the second index the item.
    static NSIndexPath indexPathForItemInSection(long item, long section) { return {section, item}; }
    long item() const { return row; }
    NSComparisonResult compare(const NSIndexPath& other) const {
        auto c = *this <=> other;
        return c < 0 ? NSOrderedAscending : c > 0 ? NSOrderedDescending : NSOrderedSame;
    }
    bool isEqual(const NSIndexPath& other) const { return *this == other; }
    // "{section, row}" for logs and failures.
    std::string description() const {
        return "{" + std::to_string(section) + ", " + std::to_string(row) + "}";
    }
    auto operator<=>(const NSIndexPath&) const = default;
};

template <> struct std::hash<NSIndexPath> {
    size_t operator()(const NSIndexPath& p) const noexcept {
        return std::hash<long>()(p.section) * 1000003u ^ std::hash<long>()(p.row);
    }
};
