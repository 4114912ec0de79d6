#pragma once
// EKCalendarItem: what events and reminders share. Items are held by Ref; a store hands out new
// objects from each fetch. Rules and alarms given to an item are copied into it, so no two
// items share one.
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EKAlarm.h"
#include "eventkit/EKRecurrenceRule.h"
#include "eventkit/EKTypes.h"
#include "foundation/NSDate.h"
#include "foundation/NSTimeZone.h"
#include "foundation/Ref.h"

class EKCalendar;
class EKEventStore;

class EKCalendarItem {
public:
    virtual ~EKCalendarItem() = default;

    // The store's own identifier of the item, given when the item is made; detached
    // occurrences carry their series' identifier.
    const std::string& calendarItemIdentifier() const { return localIdentifier_; }
    // The identifier the item has outside the store (its iCalendar UID).
    const std::string& calendarItemExternalIdentifier() const { return externalIdentifier_; }

    Ref<EKCalendar> calendar;
    std::string title;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    std::optional<std::string> URL;
    // None: floating (the same clock time in every zone). All-day events are floating.
    Ref<NSTimeZone> timeZone;
    std::optional<NSDate> creationDate() const { return creationDate_; }
    std::optional<NSDate> lastModifiedDate() const { return lastModifiedDate_; }

    // The lines of the item's file that no property holds (content lines as read, unfolded,
    // one per line; subcomponents with their BEGIN and END lines), which the file is written
    // with again after the others; "" none. A fetched item reads them from its store when first
    // asked. A save keeps them, but for those describing what it changed (see the store), and
    // a copy carries them.
    std::string keptLines() const;
    void setKeptLines(std::string lines) { keptLines_ = std::move(lines); }

    bool hasNotes() const { return notes && !notes->empty(); }
    bool hasAttendees() const { return false; }

    const std::vector<Ref<EKAlarm>>& alarms() const { return alarms_; }
    void setAlarms(const std::vector<Ref<EKAlarm>>& alarms); // copies them
    void addAlarm(const Ref<EKAlarm>& alarm);                // copies it
    void removeAlarm(const Ref<EKAlarm>& alarm);             // by identity or equal value
    bool hasAlarms() const { return !alarms_.empty(); }

    const std::vector<Ref<EKRecurrenceRule>>& recurrenceRules() const { return rules_; }
    void setRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules); // copies them
    void addRecurrenceRule(const Ref<EKRecurrenceRule>& rule);
    void removeRecurrenceRule(const Ref<EKRecurrenceRule>& rule);
    bool hasRecurrenceRules() const { return !rules_.empty(); }

    // Reads the item's stored values again, dropping changes not saved. NO when the item was
    // removed from the store, or changed or removed by another store, since it was read (a
    // save or removal of it then fails); YES for a new item.
    bool refresh();
    // What `refresh` would answer, without reading the item's values again.
    bool isCurrent() const;
    // What `refresh` answers, leaving the values as they are when the stored row is still the
    // one the item was read from (so changes not saved stay); otherwise `refresh`.
    bool refreshIfStale();

    // --- For the store. ---
    WeakRef<EKEventStore> store;
    long long rowID = 0;   // 0 until saved
    long long stamp = 0;   // the store's change stamp of the row when read
    std::string localIdentifier_;
    std::string externalIdentifier_;
    std::optional<NSDate> creationDate_, lastModifiedDate_;
    std::vector<Ref<EKAlarm>> alarms_;
    std::vector<Ref<EKRecurrenceRule>> rules_;
    // A save keeps creationDate_ and lastModifiedDate_ as they are, and the kept lines as given:
    // the item is as its file gave it.
    bool keepDates_ = false;
    // The dates of record the store set rather than the item's file (EKRow::datesSet).
    int datesSet_ = 0;
    mutable std::optional<std::string> keptLines_; // absent: as stored, not read yet

protected:
    // A copy is a new item of the same store: new identifiers, not saved.
    void forgetStoredIdentity();
    EKCalendarItem() = default;
    EKCalendarItem(const EKCalendarItem& other); // deep: rules and alarms copied
    EKCalendarItem& operator=(const EKCalendarItem& other);
    EKCalendarItem& operator=(EKCalendarItem&& other) noexcept = default; // takes the other's rules and alarms
};
