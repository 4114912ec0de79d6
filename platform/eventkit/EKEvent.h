#pragma once
// EKEvent: one event of a store, or one occurrence of a repeating one. A fetch hands out a new
// object per occurrence; all occurrences of a series share `eventIdentifier`, and
// `occurrenceKey` tells them apart. The occurrences of one fetch hold the series' texts, rules
// and alarms once between them (see EKCalendarItem); each has its own dates.
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "eventkit/EKCalendarItem.h"

class EKEvent : public EKCalendarItem {
public:
    EKEvent() = default;
    // A new event of the store, not yet saved.
    static Ref<EKEvent> eventWithEventStore(const Ref<EKEventStore>& eventStore);
    // A copy of the values (rules, alarms, location copied), not a copy of the stored item: the
    // copy belongs to the same store but is new there (a single event, not an occurrence).
    Ref<EKEvent> copy() const;

    // Absent until the event is saved.
    const EKOptionalText& eventIdentifier() const { return eventIdentifier_; }
    NSDate startDate;
    NSDate endDate;
    bool allDay = false;
    EKEventAvailability availability = EKEventAvailabilityBusy;
    EKEventStatus status = EKEventStatusNone;
    bool isAllDay() const { return allDay; }
    // The start of this occurrence as the series makes it (the original start of a moved
    // occurrence); the start date for a single event.
    NSDate occurrenceDate() const { return occurrenceDate_ ? *occurrenceDate_ : startDate; }
    // An occurrence of a series that was changed on its own.
    bool isDetached() const { return detached_; }
    // An occurrence of a series: one repeating by its rules, or one of a series whose
    // occurrences are its start and extra dates (RDATE) alone, which has no rule. This
    // Event and Future Events tell its occurrences apart.
    bool repeats() const { return hasRecurrenceRules() || seriesHasExtraDates_; }
    // A changed occurrence read from a file without its series, which no calendar holds: a
    // single event that keeps its place in that series (its RECURRENCE-ID), so that it is
    // written as such and the series joins it when it comes in.
    EKOptionalDate missingSeriesOccurrence_;
    // Events of the birthdays calendar: the address book's record id of the person; else -1.
    long birthdayPersonID() const { return birthdayPersonID_; }

    // Identifier plus occurrence date: equal for two objects of the same occurrence.
    struct OccurrenceKey {
        std::string identifier;
        NSDate occurrence;
        bool operator==(const OccurrenceKey&) const = default;
        auto operator<=>(const OccurrenceKey&) const = default;
    };
    OccurrenceKey occurrenceKey() const;
    bool isEqualToEvent(const EKEvent& other) const { return occurrenceKey() == other.occurrenceKey(); }

    // Ascending start date; all-day events first among equal starts.
    NSComparisonResult compareStartDateWithEvent(const EKEvent& other) const;

    // --- For the store. ---
    EKOptionalText eventIdentifier_;
    EKOptionalDate occurrenceDate_;
    bool detached_ = false;
    int birthdayPersonID_ = -1; // an address book record id

    long long seriesRowID = 0; // a detached occurrence: its series' row
    bool seriesHasExtraDates_ = false; // read from a series' row with extra dates
    // The extra occurrences (RDATE) of the series this is an occurrence of: start, and end when
    // one has a length of its own. A new event saved as a series with some (a copy's) has them.
    using ExtraDates = std::vector<std::pair<NSDate, std::optional<NSDate>>>;
    ExtraDates seriesExtraDates() const;
    ExtraDates copiedExtraDates_;
};
