/*
 * Reduces each event to a small key, the bits of its occurrence date and a number for its
 * identifier, so that telling occurrences apart compares integers instead of text.
 */
#include "Classes/events/EventsListTables.h"
#include <bit>
#include <cmath>

// Room for one identifier per four occurrences: 40000 expected gives 10000.
OccurrenceSet::OccurrenceSet(size_t expected) : identifiers_(expected / 4), index_(expected) {
    occurrences_.reserve(expected);
}

bool OccurrenceSet::insert(const EKEvent& event) {
    const EKCalendarItem::Record& record = event.record();
    if (&record != lastRecord_) {
        const std::string& identifier = record.eventIdentifier ? *record.eventIdentifier : record.localIdentifier.str();
        lastNumber_ = identifiers_.numberOf(identifier);
        lastRecord_ = &record;
    }
    const double occurrence = event.occurrenceDate().timeIntervalSinceReferenceDate();
    if (std::isnan(occurrence)) return true;
    const Occurrence key{std::bit_cast<uint64_t>(occurrence + 0.0), lastNumber_};
    const uint32_t count = uint32_t(occurrences_.size());
    const uint32_t hash = uint32_t(FlatIndex::mixed(key.date ^ (uint64_t(key.identifier) * 0x9e3779b97f4a7c15ULL)));
    // A result equal to count means a new key; it must then be appended at once, at the very place
    // the index noted.
    const uint32_t place = index_.placeOr(hash, count, [&](uint32_t at) {
        return occurrences_[at].date == key.date && occurrences_[at].identifier == key.identifier;
    });
    if (place != count) return false;
    occurrences_.push_back(key);
    return true;
}
