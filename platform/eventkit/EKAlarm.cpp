/*
 * Builds alarms, deep-copies them and compares them by value. Calendar items keep copies of the
 * alarms they are given, so isEqual is how removeAlarm finds the stored copy from the caller's own
 * object.
 */
#include "eventkit/EKAlarm.h"

Ref<EKAlarm> EKAlarm::alarmWithRelativeOffset(NSTimeInterval offset) {
    auto a = std::make_shared<EKAlarm>();
    a->relativeOffset = offset;
    return a;
}

Ref<EKAlarm> EKAlarm::alarmWithAbsoluteDate(NSDate date) {
    auto a = std::make_shared<EKAlarm>();
    a->absoluteDate = date;
    return a;
}

Ref<EKAlarm> EKAlarm::copy() const {
    auto a = std::make_shared<EKAlarm>(*this);
    // The member-wise copy still points to the same location object, so the new alarm gets its own
    // here.
    if (structuredLocation) a->structuredLocation = structuredLocation->copy();
    return a;
}

bool EKAlarm::isEqual(const EKAlarm& other) const {
    if (absoluteDate != other.absoluteDate || proximity != other.proximity) return false;
    if (type != other.type || emailAddress != other.emailAddress || soundName != other.soundName || url != other.url)
        return false;
    // With equal dates set, offsets of 0 and -600 still compare equal.
    if (!absoluteDate && relativeOffset != other.relativeOffset) return false;
    const auto* a = structuredLocation.get();
    const auto* b = other.structuredLocation.get();
    if (!a || !b) return a == b;
    if (a->title != b->title || a->radius != b->radius) return false;
    if (!a->geoLocation || !b->geoLocation) return !a->geoLocation && !b->geoLocation;
    return a->geoLocation->coordinate.latitude == b->geoLocation->coordinate.latitude &&
           a->geoLocation->coordinate.longitude == b->geoLocation->coordinate.longitude;
}
