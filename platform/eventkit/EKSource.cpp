/*
 * Finds a source's calendars by filtering its store's lists, keeping those whose source is this
 * very object, not one with an equal identifier.
 */
#include "eventkit/EKSource.h"
#include "eventkit/EKEventStore.h"

std::vector<Ref<EKCalendar>> EKSource::calendars() const {
    std::vector<Ref<EKCalendar>> out;
    auto s = store.lock();
    if (!s) return out;
    // Event calendars come first, then reminder calendars.
    for (auto type : {EKEntityTypeEvent, EKEntityTypeReminder})
        for (auto& c : s->calendarsForEntityType(type))
            if (c->source.get() == this) out.push_back(c);
    return out;
}

std::vector<Ref<EKCalendar>> EKSource::calendarsForEntityType(EKEntityType entityType) const {
    std::vector<Ref<EKCalendar>> out;
    auto s = store.lock();
    // With the store gone, the list is empty, not an error.
    if (!s) return out;
    for (auto& c : s->calendarsForEntityType(entityType))
        if (c->source.get() == this) out.push_back(c);
    return out;
}
