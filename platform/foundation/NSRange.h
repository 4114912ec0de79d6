#pragma once
// A range of positions: in texts these count UTF-16 units, as the platform does.
#include "foundation/NSObjCRuntime.h"

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;
    bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }
inline NSUInteger NSMaxRange(NSRange r) { return r.location + r.length; }
inline bool NSLocationInRange(NSUInteger loc, NSRange r) {
    return loc >= r.location && loc - r.location < r.length;
}
inline bool NSEqualRanges(NSRange a, NSRange b) { return a == b; }
