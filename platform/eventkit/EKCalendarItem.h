#pragma once
// EKCalendarItem: what events and reminders share. Items are held by Ref; a store hands out new
// objects from each fetch. Rules and alarms given to an item are copied into it. The texts,
// rules, alarms and store record of an item are values its copies share (the occurrences of a
// series are copies of one event): a setter gives the item its own and leaves the others as
// they are, and the rules and alarms read from an item are not changed in place.
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EKAlarm.h"
#include "eventkit/EKOptionalDate.h"
#include "eventkit/EKRecurrenceRule.h"
#include "eventkit/EKShared.h"
#include "eventkit/EKSharedList.h"
#include "eventkit/EKText.h"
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
    const std::string& calendarItemIdentifier() const { return record().localIdentifier; }
    // The identifier the item has outside the store (its iCalendar UID).
    const std::string& calendarItemExternalIdentifier() const { return record().externalIdentifier; }

    Ref<EKCalendar> calendar;
    EKText title;
    EKOptionalText location;
    EKOptionalText notes;
    EKOptionalText URL;
    // None: floating (the same clock time in every zone). All-day events are floating.
    Ref<NSTimeZone> timeZone;
    std::optional<NSDate> creationDate() const { return record().creationDate; }
    std::optional<NSDate> lastModifiedDate() const { return record().lastModifiedDate; }

    // The lines of the item's file that no property holds (content lines as read, unfolded,
    // one per line; subcomponents with their BEGIN and END lines), which the file is written
    // with again after the others; "" none. A fetched item reads them from its store when first
    // asked. A save keeps them, but for those describing what it changed (see the store), and
    // a copy carries them.
    std::string keptLines() const;
    void setKeptLines(std::string lines) { keptLines_ = std::move(lines); }

    bool hasNotes() const { return notes && !notes->empty(); }
    bool hasAttendees() const { return false; }

    const std::vector<Ref<EKAlarm>>& alarms() const { return record().alarms.list(); }
    void setAlarms(const std::vector<Ref<EKAlarm>>& alarms); // copies them
    void addAlarm(const Ref<EKAlarm>& alarm);                // copies it
    void removeAlarm(const Ref<EKAlarm>& alarm);             // by identity or equal value
    bool hasAlarms() const { return !record().alarms.empty(); }

    const std::vector<Ref<EKRecurrenceRule>>& recurrenceRules() const { return record().rules.list(); }
    void setRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules); // copies them
    void addRecurrenceRule(const Ref<EKRecurrenceRule>& rule);
    void removeRecurrenceRule(const Ref<EKRecurrenceRule>& rule);
    bool hasRecurrenceRules() const { return !record().rules.empty(); }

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
    long long rowID = 0;   // 0 until saved
    long long stamp = 0;   // the store's change stamp of the row when read
    mutable EKOptionalText keptLines_; // absent: as stored, not read yet

    // What the store keeps of the item besides its texts and dates, which the occurrences of a
    // series share: one counted record, copied when one of them is given a value of its own.
    struct Record {
        WeakRef<EKEventStore> store;
        EKText localIdentifier;
        EKText externalIdentifier;
        EKOptionalDate creationDate, lastModifiedDate;
        EKSharedList<EKAlarm> alarms;
        EKSharedList<EKRecurrenceRule> rules;
        // A save keeps creationDate and lastModifiedDate as they are, and the kept lines as
        // given: the item is as its file gave it.
        bool keepDates = false;
        // The dates of record the store set rather than the item's file (EKRow::datesSet).
        int datesSet = 0;
        // An event's (see EKEvent).
        EKOptionalText eventIdentifier;
        long long seriesRowID = 0;
        EKOptionalDate missingSeriesOccurrence;
        std::vector<std::pair<NSDate, std::optional<NSDate>>> copiedExtraDates;
    };
    const Record& record() const { return record_.get(); }
    // The record as the item's copies share it: a counted holder of it keeps the record as it
    // is, whatever the item is given later; a borrowing one needs it kept (see EKShared).
    const EKShared<Record>& sharedRecord() const { return record_; }
    // The record to change: this item's own from now on.
    Record& editRecord() { return record_.edit(); }

protected:
    // A copy is a new item of the same store: new identifiers, not saved.
    void forgetStoredIdentity();
    // Rules and alarms of the item's own, copies of those it shared: what `copy` gives.
    void ownRulesAndAlarms();
    EKCalendarItem() = default;
    // A copy shares the texts, rules and alarms (see above).
    EKCalendarItem(const EKCalendarItem& other) = default;
    // A copy that borrows them (and the record) from `other` uncounted: something else keeps
    // `other` as it is while the copy lives (see EKShared). Every member is copied as the plain
    // copy copies it.
    EKCalendarItem(const EKCalendarItem& other, EKBorrow b)
        : calendar(other.calendar), title(other.title, b), location(other.location, b), notes(other.notes, b),
          URL(other.URL, b), timeZone(other.timeZone), rowID(other.rowID), stamp(other.stamp),
          keptLines_(other.keptLines_, b), record_(other.record_, b) {}
    EKCalendarItem& operator=(const EKCalendarItem& other) = default;
    EKCalendarItem& operator=(EKCalendarItem&& other) noexcept = default;

private:
    EKShared<Record> record_;
};
