#pragma once
// EKCalendarItem: what events and reminders share. Records are held by Ref, like the store.
#include "foundation/Ref.h"

class EKCalendarItem {
public:
    virtual ~EKCalendarItem() = default;
};
