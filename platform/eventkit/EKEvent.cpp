#include "eventkit/EKEvent.h"
#include "eventkit/EKInternal.h"

Ref<EKEvent> EKEvent::copy() const {
    auto e = std::make_shared<EKEvent>(*this);
    e->ownRulesAndAlarms();
    e->keptLines_ = keptLines(); // read from the store now: the copy has no row of its own
    Record& r = e->editRecord();
    r.copiedExtraDates = EKExtraDatesOfEvent(*this);
    e->seriesHasExtraDates_ = !r.copiedExtraDates.empty();
    e->forgetStoredIdentity();
    r.eventIdentifier.reset();
    e->occurrenceDate_.reset();
    e->detached_ = false;
    r.missingSeriesOccurrence.reset();
    e->birthdayPersonID_ = -1;
    r.seriesRowID = 0;
    return e;
}

EKEvent::ExtraDates EKEvent::seriesExtraDates() const { return EKExtraDatesOfEvent(*this); }

EKEvent::OccurrenceKey EKEvent::occurrenceKey() const {
    const Record& r = record();
    return {r.eventIdentifier ? *r.eventIdentifier : r.localIdentifier.str(), occurrenceDate()};
}

NSComparisonResult EKEvent::compareStartDateWithEvent(const EKEvent& other) const {
    if (startDate < other.startDate) return NSOrderedAscending;
    if (other.startDate < startDate) return NSOrderedDescending;
    if (allDay != other.allDay) return allDay ? NSOrderedAscending : NSOrderedDescending;
    return NSOrderedSame;
}
