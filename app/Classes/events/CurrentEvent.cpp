/*
 * Tries a refresh of the object in place first, then a look-up by identifier; a repeating event
 * also needs a search by occurrence key, because its occurrences share the identifier.
 */
#include "Classes/events/CurrentEvent.h"

#include <algorithm>

Ref<EKEvent> currentStoredEvent(const Ref<EKEventStore>& store, const Ref<EKEvent>& event) {
    if (!event) return nullptr;
    if (event->refresh()) return event;
    if (!store || !event->eventIdentifier()) return nullptr;
    Ref<EKEvent> first = store->eventWithIdentifier(*event->eventIdentifier());
    if (!first || !first->repeats()) return first;
    // An occurrence of a series: looked up around its place in the series.
    const NSDate occurrence = event->occurrenceDate();
    // Two days plus the event's length each way, so a two-hour event searches 172800 + 7200 =
    // 180000 seconds; a negative length adds nothing.
    const double reach = 2 * 86400.0 + std::max(0.0, event->endDate.timeIntervalSinceDate(event->startDate));
    const auto events = store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
        occurrence.dateByAddingTimeInterval(-reach), occurrence.dateByAddingTimeInterval(reach), std::nullopt));
    for (const Ref<EKEvent>& e : events)
        if (e->occurrenceKey() == event->occurrenceKey()) return e;
    return nullptr;
}
