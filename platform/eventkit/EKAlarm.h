#pragma once
// EKAlarm: an alert of an event or reminder: at an offset from the start (events) or due date
// (reminders), at a fixed date, or on arriving at or leaving a place. Items copy the alarms they
// are given, so two items never share one.
#include <optional>
#include "eventkit/EKStructuredLocation.h"
#include "eventkit/EKTypes.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"

class EKAlarm {
public:
    EKAlarm() = default;
    static Ref<EKAlarm> alarmWithRelativeOffset(NSTimeInterval offset);
    static Ref<EKAlarm> alarmWithAbsoluteDate(NSDate date);
    Ref<EKAlarm> copy() const; // the location copied as well

    // Seconds from the start or due date; negative: before. Ignored while absoluteDate is set.
    NSTimeInterval relativeOffset = 0;
    std::optional<NSDate> absoluteDate;
    Ref<EKStructuredLocation> structuredLocation;
    EKAlarmProximity proximity = EKAlarmProximityNone;

    // Same trigger, location (title, coordinates, radius) and proximity.
    bool isEqual(const EKAlarm& other) const;
};
