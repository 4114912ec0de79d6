#pragma once
// EKAlarm: an alert of an event or reminder: at an offset from the start (events) or due date
// (reminders), at a fixed date, or on arriving at or leaving a place. Items copy the alarms they
// are given, so two items never share one.
#include <optional>
#include <string>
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
    // What it does: shows a message (the default), plays a sound, runs a program or sends a
    // mail; with the address it mails, the sound it plays or the program's address.
    EKAlarmType type = EKAlarmTypeDisplay;
    std::optional<std::string> emailAddress;
    std::optional<std::string> soundName;
    std::optional<std::string> url;

    // Same kind, trigger, location (title, coordinates, radius) and proximity.
    bool isEqual(const EKAlarm& other) const;

    // --- For calendar files. ---
    // The alarm's lines the fields above do not hold (more attendees, its texts, REPEAT and
    // DURATION, properties of other programs), as read, written back with it.
    std::string keptLines_;
    // Its TRIGGER line as read, written back while the alarm rings as it did then: `offset` the
    // relative offset it was read as, `span` the length of its item (events) or the time from
    // due date back to start (to-dos) it was read with.
    struct TriggerAsRead {
        std::string line;
        double offset = 0, span = 0;
    };
    std::optional<TriggerAsRead> triggerAsRead_;
};
