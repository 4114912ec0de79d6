#pragma once
// EKEvent: one event of a store, or one occurrence of a repeating one. A fetch hands out a new
// object per occurrence; all occurrences of a series share `eventIdentifier`, and
// `occurrenceKey` tells them apart. The occurrences of one fetch hold the series' texts, rules
// and alarms once between them (see EKCalendarItem); each has its own dates.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "eventkit/EKCalendarItem.h"

class EKEvent : public EKCalendarItem {
public:
    EKEvent() = default;
    // For the store: a copy of `series` that borrows its texts and record (see EKCalendarItem),
    // for an occurrence of a fetch whose arena keeps `series` unchanged while the copy lives.
    EKEvent(const EKEvent& series, EKBorrow b)
        : EKCalendarItem(series, b), startDate(series.startDate), endDate(series.endDate),
          availability(series.availability), status(series.status), allDay(series.allDay),
          detached_(series.detached_), seriesHasExtraDates_(series.seriesHasExtraDates_),
          birthdayPersonID_(series.birthdayPersonID_), occurrenceDate_(series.occurrenceDate_) {}
    // A new event of the store, not yet saved.
    static Ref<EKEvent> eventWithEventStore(const Ref<EKEventStore>& eventStore);
    // A copy of the values (rules, alarms, location copied), not a copy of the stored item: the
    // copy belongs to the same store but is new there (a single event, not an occurrence).
    Ref<EKEvent> copy() const;

    // Absent until the event is saved.
    const EKOptionalText& eventIdentifier() const { return record().eventIdentifier; }
    NSDate startDate;
    NSDate endDate;
    EKEventAvailability availability = EKEventAvailabilityBusy;
    EKEventStatus status = EKEventStatusNone;
    bool allDay = false;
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
    // The order compareStartDateWithEvent gives events of these starts (none NaN) and all-day
    // flags, events of one start kept in the order given: their places in it, or none when they
    // stand in it already. Whole seconds within 68 years of each other (what calendars hold)
    // are ordered by a radix sort, others by a sort of one 128-bit number per event.
    static std::vector<uint32_t> startOrder(const std::vector<double>& starts, const std::vector<char>& allDay);

    // --- For the store. ---
    // In the record (EKCalendarItem::Record), which the occurrences of a series share:
    // eventIdentifier; seriesRowID, a detached occurrence's series' row; missingSeriesOccurrence,
    // the place in its series of a changed occurrence read from a file without that series,
    // which no calendar holds (a single event that keeps its RECURRENCE-ID, so that it is
    // written as such and the series joins it when it comes in); copiedExtraDates, the extra
    // occurrences (RDATE) of a new event saved as a series with some (a copy's).
    bool detached_ = false;
    bool seriesHasExtraDates_ = false; // read from a series' row with extra dates
    int birthdayPersonID_ = -1; // an address book record id
    EKOptionalDate occurrenceDate_;

    // The extra occurrences (RDATE) of the series this is an occurrence of: start, and end when
    // one has a length of its own.
    using ExtraDates = std::vector<std::pair<NSDate, std::optional<NSDate>>>;
    ExtraDates seriesExtraDates() const;
};
