#pragma once
// The platform's integer types and the "not found" marker.
#include <climits>

using NSInteger = long;
using NSUInteger = unsigned long;

inline constexpr NSInteger NSIntegerMax = LONG_MAX;
inline constexpr NSInteger NSIntegerMin = LONG_MIN;
inline constexpr NSUInteger NSUIntegerMax = ULONG_MAX;
inline constexpr NSInteger NSNotFound = NSIntegerMax;
