#pragma once
// A start and end date pair. Nothing makes one yet.
#include <optional>
#include "foundation/NSDate.h"

class EventWrapper {
public:
    std::optional<NSDate> startDate;
    std::optional<NSDate> endDate;
};
