#include "eventkit/EKEvent.h"
#include "eventkit/EKInternal.h"

Ref<EKEvent> EKEvent::copy() const {
    auto e = std::make_shared<EKEvent>(*this);
    e->ownRulesAndAlarms();
    e->keptLines_ = keptLines(); // read from the store now: the copy has no row of its own
    e->copiedExtraDates_ = EKExtraDatesOfEvent(*this);
    e->seriesHasExtraDates_ = !e->copiedExtraDates_.empty();
    e->forgetStoredIdentity();
    e->eventIdentifier_.reset();
    e->occurrenceDate_.reset();
    e->detached_ = false;
    e->missingSeriesOccurrence_.reset();
    e->birthdayPersonID_ = -1;
    e->seriesRowID = 0;
    return e;
}

EKEvent::ExtraDates EKEvent::seriesExtraDates() const { return EKExtraDatesOfEvent(*this); }

EKEvent::OccurrenceKey EKEvent::occurrenceKey() const {
    return {eventIdentifier_ ? *eventIdentifier_ : localIdentifier_.str(), occurrenceDate()};
}

NSComparisonResult EKEvent::compareStartDateWithEvent(const EKEvent& other) const {
    if (startDate < other.startDate) return NSOrderedAscending;
    if (other.startDate < startDate) return NSOrderedDescending;
    if (allDay != other.allDay) return allDay ? NSOrderedAscending : NSOrderedDescending;
    return NSOrderedSame;
}
