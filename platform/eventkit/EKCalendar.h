#pragma once
// EKCalendar: a calendar of events or a list of reminders. Each store holds one object per
// calendar, in a fixed order (the order calendars were made in); changes to a calendar's title
// or colour stay in the object until the store saves the calendar.
#include <string>
#include "coregraphics/CGColor.h"
#include "eventkit/EKTypes.h"
#include "foundation/Ref.h"

class EKEventStore;
class EKSource;

class EKCalendar {
public:
    // A new calendar for one entity type, not yet saved; its source is the store's local one.
    static Ref<EKCalendar> calendarForEntityTypeEventStore(EKEntityType entityType,
                                                           const Ref<EKEventStore>& eventStore);
    // The older form: a calendar of events.
    static Ref<EKCalendar> calendarWithEventStore(const Ref<EKEventStore>& eventStore);

    const std::string& calendarIdentifier() const { return calendarIdentifier_; }
    std::string title;
    CGColorRef CGColor; // never null for a calendar handed out by a store
    Ref<EKSource> source;
    EKCalendarType type() const { return type_; }
    EKEntityMask allowedEntityTypes() const { return allowedEntityTypes_; }
    // Events and reminders of the calendar may be added, changed and removed.
    bool allowsContentModifications() const { return !immutable_ && !subscribed_ && type_ != EKCalendarTypeBirthday; }
    // The calendar itself (title, colour) cannot be changed or removed.
    bool isImmutable() const { return immutable_; }
    bool isSubscribed() const { return subscribed_; }

    // Calendars are compared by identity; two stores' objects for one calendar have equal
    // identifiers.
    bool isEqual(const Ref<EKCalendar>& other) const { return other.get() == this; }

    // --- For the store. ---
    WeakRef<EKEventStore> store;
    long long rowID = 0; // 0 until saved
    std::string calendarIdentifier_;
    EKCalendarType type_ = EKCalendarTypeLocal;
    EKEntityMask allowedEntityTypes_ = EKEntityMaskEvent;
    bool immutable_ = false;
    bool subscribed_ = false;
    // What the calendar's file gave it that no property above holds (calendar properties and
    // time-zone blocks, as the iCalendar reader keeps them); "" none. Saved with the calendar.
    std::string keptProperties_;
};
