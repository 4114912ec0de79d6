#pragma once
// EKEventStore: the device's calendars, events and reminders (Platform/Calendar.sqlite).
//
// Each store object is its own view of the file. Saves and removals with commit NO stay in the
// store object (its fetches see them) until `commit` writes them all in one transaction, or
// `reset` drops them. Calendars and sources are read once and kept in a fixed order, one object
// each per store, until `refreshSourcesIfNecessary` reads them again; a read never writes an
// object it has handed out (one whose row changed gets a new object). A store may be used from
// any thread (its calls are serialized): a worker commits while the main thread fetches.
//
// After every commit, EKEventStoreChangedNotification (object: the store object) is posted on
// the main run loop, never inside the commit, once to every store object of the process on the
// same file, the committing one included; commits of other processes are found by polling
// PRAGMA data_version from the main run loop.
//
// Without access to the entity type (see authorizationStatusForEntityType) fetches are empty
// and saves fail. Below system version 6 events are open without asking and reminders absent.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEvent.h"
#include "eventkit/EKReminder.h"
#include "eventkit/EKSource.h"
#include "eventkit/EKTypes.h"
#include "foundation/NSError.h"
#include "foundation/NSPredicate.h"
#include "foundation/Ref.h"

inline const std::string EKEventStoreChangedNotification = "EKEventStoreChangedNotification";

class EKEventStore : public std::enable_shared_from_this<EKEventStore> {
public:
    EKEventStore();
    virtual ~EKEventStore();
    // A store made with the plain initialiser.
    static Ref<EKEventStore> make();
    // System version 6 and later: the store for the given entity types.
    static Ref<EKEventStore> initWithAccessToEntityTypes(EKEntityMask entityTypes);

    EKEventStore(const EKEventStore&) = delete;
    EKEventStore& operator=(const EKEventStore&) = delete;

    // --- Access ---
    static EKAuthorizationStatus authorizationStatusForEntityType(EKEntityType entityType);
    // While undetermined, shows the platform's own alert ("“Quillbook” Would Like to Access
    // Your Calendar" or "... Your Reminders") on the main thread and keeps the answer in
    // Privacy.plist; otherwise answers at once. The completion runs on another thread, with the
    // error null when granted.
    using EKEventStoreRequestAccessCompletionHandler =
        std::function<void(bool granted, const NSError* error)>;
    void requestAccessToEntityTypeCompletion(EKEntityType entityType,
                                             EKEventStoreRequestAccessCompletionHandler completion);

    // --- Sources and calendars ---
    std::string eventStoreIdentifier() const;
    std::vector<Ref<EKSource>> sources();
    Ref<EKSource> sourceWithIdentifier(const std::string& identifier);
    // The event calendars (the older form).
    std::vector<Ref<EKCalendar>> calendars();
    std::vector<Ref<EKCalendar>> calendarsForEntityType(EKEntityType entityType);
    Ref<EKCalendar> calendarWithIdentifier(const std::string& identifier);
    Ref<EKCalendar> defaultCalendarForNewEvents();
    Ref<EKCalendar> defaultCalendarForNewReminders();
    // Calendars are written at once, whatever `commit` says (their changes are never pending),
    // but for a calendar staged by EKEventStoreStageCalendar or of a source that is.
    bool saveCalendarCommitError(const Ref<EKCalendar>& calendar, bool commit, NSError* error = nullptr);
    bool removeCalendarCommitError(const Ref<EKCalendar>& calendar, bool commit, NSError* error = nullptr);
    // Reads calendars and sources again when another store changed them. The objects of
    // calendars and sources whose rows are as they were are kept; a changed one is a new
    // object, and the old one keeps what it showed.
    void refreshSourcesIfNecessary();

    // --- Items ---
    // The first occurrence of a series, or the single event; null when unknown.
    Ref<EKEvent> eventWithIdentifier(const std::string& identifier);
    // An event (its first occurrence) or reminder by its calendarItemIdentifier.
    Ref<EKCalendarItem> calendarItemWithIdentifier(const std::string& identifier);
    std::vector<Ref<EKCalendarItem>> calendarItemsWithExternalIdentifier(const std::string& identifier);

    // --- Event fetches ---
    // Calendars absent: every event calendar.
    Ref<NSPredicate> predicateForEventsWithStartDateEndDateCalendars(
        NSDate startDate, NSDate endDate, std::optional<std::vector<Ref<EKCalendar>>> calendars);
    // A new event for each occurrence overlapping the predicate's range (an event that starts
    // at the range's end does not overlap it), in no particular order.
    std::vector<Ref<EKEvent>> eventsMatchingPredicate(const Ref<NSPredicate>& predicate);
    // The same events one by one; the block may set *stop.
    void enumerateEventsMatchingPredicateUsingBlock(const Ref<NSPredicate>& predicate,
        const std::function<void(const Ref<EKEvent>& event, bool* stop)>& block);

    // --- Reminder fetches (completing on a thread of the store) ---
    Ref<NSPredicate> predicateForRemindersInCalendars(std::optional<std::vector<Ref<EKCalendar>>> calendars);
    // Incomplete reminders whose due date lies in [start, end); a bound absent is open. With
    // both absent, every incomplete reminder, with or without a due date.
    Ref<NSPredicate> predicateForIncompleteRemindersWithDueDateStartingEndingCalendars(
        std::optional<NSDate> startDate, std::optional<NSDate> endDate,
        std::optional<std::vector<Ref<EKCalendar>>> calendars);
    Ref<NSPredicate> predicateForCompletedRemindersWithCompletionDateStartingEndingCalendars(
        std::optional<NSDate> startDate, std::optional<NSDate> endDate,
        std::optional<std::vector<Ref<EKCalendar>>> calendars);
    using EKReminderFetchCompletion = std::function<void(std::vector<Ref<EKReminder>> reminders)>;
    using EKFetchRequestID = long;
    EKFetchRequestID fetchRemindersMatchingPredicateCompletion(const Ref<NSPredicate>& predicate,
                                                               EKReminderFetchCompletion completion);
    // A fetch cancelled before it completes never calls its completion.
    void cancelFetchRequest(EKFetchRequestID request);

    // --- Changes ---
    // Spans of a repeating event: This Event changes one occurrence (a save detaches it, a
    // removal adds an exception date); Future Events ends the series before the occurrence and,
    // for a save, starts a new series there that takes the later detached occurrences along.
    bool saveEventSpanError(const Ref<EKEvent>& event, EKSpan span, NSError* error = nullptr);
    bool saveEventSpanCommitError(const Ref<EKEvent>& event, EKSpan span, bool commit,
                                  NSError* error = nullptr);
    bool removeEventSpanError(const Ref<EKEvent>& event, EKSpan span, NSError* error = nullptr);
    bool removeEventSpanCommitError(const Ref<EKEvent>& event, EKSpan span, bool commit,
                                    NSError* error = nullptr);
    bool saveReminderCommitError(const Ref<EKReminder>& reminder, bool commit, NSError* error = nullptr);
    bool removeReminderCommitError(const Ref<EKReminder>& reminder, bool commit, NSError* error = nullptr);
    // Writes every pending change in one transaction. Changes whose items another store has
    // changed or removed meanwhile are dropped and listed in the error's detailed errors; the
    // rest is written. Nothing pending: YES.
    bool commit(NSError* error = nullptr);
    // Drops the pending changes and reads calendars again.
    void reset();
    bool hasPendingChanges();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// --- Simulator extensions (not on a phone): for tests, import, export and demo seeding. ---
// The store file of the current device.
std::string EKEventStoreStorePath();
// Between Begin and End (they nest), stores of this process read and write whatever the
// application's access answers, which stay as they are: for the device's own tools.
void EKEventStoreBeginOwnerAccess();
void EKEventStoreEndOwnerAccess();
// A store object that never makes a missing store file: it reads as a new store holding
// nothing (exports).
Ref<EKEventStore> EKEventStoreMakeForReading();
// A store object of its own in memory (SQLite's ":memory:", opened as a new store file is): it
// starts empty, no other store object or process sees it, and it is gone with the object. The
// device's access answers and time zone apply as to any store. For the fuzz targets, which make
// a new store for every input.
Ref<EKEventStore> EKEventStoreMakeInMemory();
// Whether the store's file can be read: false with the reason when it is damaged or cannot be
// opened. A missing or read-only store can.
bool EKEventStoreCheckStoreRead(const Ref<EKEventStore>& store, NSError* error);
// Where what a store object's fetches read stands now. Two fetches of the same range, in the
// same device zone, read the same events when the marks taken before each are equal: nothing
// was staged, dropped or committed through the object since, no other connection (another
// store object, another process) has committed to the file (PRAGMA data_version, read at the
// call), its calendars were not read again, the access answer for events is the same, and the
// address book's birthdays are the same where a birthdays calendar shows them. A fetch whose
// read failed (it answers nothing) moves the mark too. A mark of a store that cannot be read
// equals no other.
struct EKEventStoreReadMark {
    bool valid = false;
    const void* connection = nullptr;
    long long dataVersion = -1;
    unsigned long long ownChanges = 0;
    bool eventsOpen = false;
    size_t birthdays = 0;
    bool operator==(const EKEventStoreReadMark& o) const {
        return valid && o.valid && connection == o.connection && dataVersion == o.dataVersion &&
               ownChanges == o.ownChanges && eventsOpen == o.eventsOpen && birthdays == o.birthdays;
    }
    bool operator!=(const EKEventStoreReadMark& o) const { return !(*this == o); }
};
EKEventStoreReadMark EKEventStoreReadMarkOf(const Ref<EKEventStore>& store);
// What changed since `since` when all of it is this store object's own doing: true with the
// item rows its changes touched (a detached occurrence's series among them; none when nothing
// changed) and `now` the mark as it stands, taken with them. False when a change came from
// elsewhere (another connection committed), touched calendars, or is not known any more: then
// only a whole fetch tells what changed.
bool EKEventStoreRowsChangedSince(const Ref<EKEventStore>& store, const EKEventStoreReadMark& since,
                                  EKEventStoreReadMark& now, std::set<long long>& rows);
// The events of the predicate's range (and calendars) that are of these rows, or occurrences
// of the series among them; no birthdays. What a whole fetch gives of them.
std::vector<Ref<EKEvent>> EKEventStoreEventsOfRowsMatchingPredicate(const Ref<EKEventStore>& store,
                                                                    const Ref<NSPredicate>& predicate,
                                                                    const std::set<long long>& rows);
// Whether the store's file holds any event or reminder; false when it cannot be read.
bool EKEventStoreHoldsItems(const Ref<EKEventStore>& store);
// The store's source of that type; when there is none, a new one with that title, staged with
// the pending changes: the next commit writes it (or takes the source of that type another
// store wrote meanwhile), `reset` drops it.
Ref<EKSource> EKEventStoreEnsureSource(const Ref<EKEventStore>& store, EKSourceType type,
                                       const std::string& title);
// A new calendar staged with the pending changes, as the device's import makes one: it shows
// among the store object's calendars and takes items at once; the commit writes it in the same
// transaction as its items; `reset` drops it. So a commit that fails, or a process that ends
// before it, leaves no calendar of its own. When another store wrote a calendar of its title,
// entity type and subscription meanwhile, the commit writes nothing and fails with
// EKErrorCalendarMadeElsewhere: the items were meant for a new calendar, and belong in that one
// only as what an import into it makes of them. A staged calendar saved with
// saveCalendarCommitError stays staged; removed, it goes with its pending items.
// A calendar already saved is staged as it stands now: the commit writes it again, in the
// transaction of the pending items.
bool EKEventStoreStageCalendar(const Ref<EKEventStore>& store, const Ref<EKCalendar>& calendar,
                               NSError* error = nullptr);
