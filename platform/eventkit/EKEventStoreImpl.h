#pragma once
// The insides of EKEventStore, shared by its sources: EKEventStore.cpp (calendars, staging,
// commit, notifications) and EKEventStore+Fetch.cpp (fetches and exports). The file and its
// rows are an EKStoreFile.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "eventkit/EKEventStore.h"
#include "eventkit/EKFetchArena.h"
#include "eventkit/EKInternal.h"
#include "eventkit/EKStoreFile.h"

struct EKEventPredicate : NSPredicate {
    NSDate start, end;
    std::optional<std::vector<Ref<EKCalendar>>> calendars;
    // Only the events of these rows and of the series among them (no birthdays).
    std::optional<std::set<long long>> rows;
};

struct EKReminderPredicate : NSPredicate {
    enum Kind { All, Incomplete, Completed } kind = All;
    std::optional<NSDate> start, end;
    std::optional<std::vector<Ref<EKCalendar>>> calendars;
};

struct EKEventStore::Impl {
    std::recursive_mutex lock;
    EKEventStore* self = nullptr;
    // What is read of the store file, and its statements.
    EKStoreFile file;

    // Calendars and sources, one object each, in their fixed order.
    bool calendarsLoaded = false;
    // Set, from any thread, when another store object or process has committed: the calendars
    // are read again at their next use, as a calendar may have come or gone.
    std::atomic<bool> calendarsChangedElsewhere{false};
    std::vector<Ref<EKSource>> sources;
    std::vector<Ref<EKCalendar>> calendars;
    long long defaultEvents = 0, defaultReminders = 0;
    // Sources and calendars new in this store object (in those lists too), written by the next
    // commit with the pending items; their row ids are temporary (negative) until then.
    std::vector<Ref<EKSource>> stagedSources;
    std::vector<Ref<EKCalendar>> stagedCalendars;
    // Saved calendars whose values the next commit writes with the pending items.
    std::vector<Ref<EKCalendar>> stagedCalendarUpdates;

    // Pending changes by row id (negative ids: rows new in this store). A change with no row
    // removes it.
    struct Pending {
        std::optional<EKRow> row;
        long long baseStamp = 0; // the stored stamp the change was made over (0: new row)
        std::vector<WeakRef<EKCalendarItem>> objects; // items to update after the commit
        // The row's series end, when the one who staged it worked it out (a restaging drops it).
        std::optional<double> seriesEnd;
    };
    std::map<long long, Pending> pending;
    // The pending rows that are detached occurrences, by their series' row id: removing or
    // changing a series finds its pending occurrences without a pass over every change.
    std::unordered_map<long long, std::set<long long>> pendingBySeries;
    long long nextTempID = -1;
    // Rows this store wrote, with the stamp it wrote: its own writes are not changes elsewhere.
    std::unordered_map<long long, long long> ownStamps;

    // While the iCalendar reader fills subscribed calendars.
    bool fillingSubscriptions = false;

    // Moves with every change of what this object's fetches read that comes from the object
    // itself: a change staged or dropped, a commit, calendars written or read again. Commits
    // of other connections move the file's data_version instead (EKEventStoreReadMarkOf).
    unsigned long long ownChanges = 0;
    // The item rows each of the latest own changes touched (series rows of the detached
    // occurrences touched among them), by the value of ownChanges it made; none where they are
    // not known (calendars, a failed read).
    std::deque<std::pair<unsigned long long, std::optional<std::set<long long>>>> ownChangeRows;
    static constexpr size_t kOwnChangeRowsKept = 256;
    void noteOwnChange(std::optional<std::set<long long>> rows);
    // The rows of the pending changes, with their series.
    std::set<long long> pendingRows() const;

    std::mutex fetchLock;
    std::set<long> cancelledFetches;
    long nextFetch = 1;

    // Access to the entity type: the application's answer, or the device's own tools.
    static bool accessGranted(EKEntityType t);

    // --- Calendars ---

    void loadCalendars();

    Ref<EKCalendar> calendarForRow(long long row);

    static EKEntityType entityOf(const EKCalendar& c);

    std::vector<Ref<EKCalendar>> calendarsFor(EKEntityType t);

    // What a calendar about to be saved must be; gives it the store's first source and a colour
    // when it has none.
    bool checkCalendar(const Ref<EKCalendar>& calendar, NSError* error);
    // Inserts the calendar's row (`row` 0) or updates it, under the source row given.
    bool writeCalendar(const EKCalendar& calendar, long long sourceRow, long long row);
    bool stageCalendar(const Ref<EKCalendar>& calendar, NSError* error);
    Ref<EKSource> stageSource(EKSourceType type, const std::string& title);
    // Within the commit's transaction: the staged sources and calendars as rows (staged id ->
    // row), and the staged updates of saved calendars. A source takes the row of one of its
    // type that another store wrote meanwhile, else gets a row of its own; a calendar gets a row
    // of its own, but when another store wrote one of its title, entity and subscription
    // meanwhile, nothing is written and `madeElsewhere` names it.
    bool writeStaged(std::map<long long, long long>& rows, std::string* madeElsewhere);
    // Drops a staged calendar, or all of them and the staged sources: their objects are unsaved
    // again (row 0).
    void unstageCalendar(const Ref<EKCalendar>& calendar);
    void forgetStaged();
    // Drops the pending changes of the calendar's items.
    void dropPendingOf(long long calendarRow);

    // The row as this store sees it: its pending change, else the file's.
    std::optional<EKRow> currentRow(long long id);

    // Whether `item` still shows the row as stored (or as this store last wrote it); `current`
    // gets the row as this store sees it (its pending change, else the file's, read once), and
    // stays empty for a new row of no pending change.
    bool itemIsCurrent(const EKCalendarItem& item, NSError* error, std::optional<EKRow>& current);

    // itemIsCurrent by the stored stamp alone, without reading the row.
    bool itemStampIsCurrent(const EKCalendarItem& item);

    // `stored` is the row's stored stamp when the caller has just read it (a row of the file, or
    // any row already pending), saving a read of it here.
    void stage(long long id, std::optional<EKRow> row, const Ref<EKCalendarItem>& object = nullptr,
               std::optional<long long> stored = std::nullopt);

    void unindexPending(long long id, const Pending& p);

    void clearPending();

    long long newRowID() { return nextTempID--; }

    // Detached occurrences of a series, as this store sees them.
    // `withKept`: their kept lines are read too (see EKStoreFile::queryRows).
    std::vector<EKRow> detachedOf(long long seriesID, bool withKept = true);

    // --- Items from rows ---

    void fillItem(EKCalendarItem& item, const EKRow& r);
    template <class Row> void fillItemFrom(EKCalendarItem& item, Row&& r);

    // An all-day event that does not end after it starts (stored so by an older version, or
    // made elsewhere) lasts its whole day.
    static double storedDuration(const EKRow& r);

    // A detached occurrence's place is decoded in its series' zone: `seriesZone` where the caller
    // has the series at hand, else the series row's.
    Ref<EKEvent> eventFromRow(const EKRow& r, std::optional<double> occurrenceStart, const std::string* seriesZone = nullptr);
    // The event of a row an export reads: the row's texts move into it, and its alarms, which
    // stay the objects the store file decoded (they are only read; see EKEventStoreExport).
    Ref<EKEvent> exportedEventFromRow(EKRow&& r, const std::string* seriesZone);
    template <class Row>
    Ref<EKEvent> eventFrom(Row&& r, std::optional<double> occurrenceStart, const std::string* seriesZone);
    std::string zoneOfSeries(long long seriesID, const std::string& otherwise);

    // Made in `arena` when one is given (a fetch's reminders lie side by side there).
    Ref<EKReminder> reminderFromRow(const EKRow& r, EKFetchArena* arena = nullptr);

    // The row an item's values make (over `base`, the row as stored, for what items do not show).
    EKRow rowFromItem(const EKCalendarItem& item, const EKRow& base);

    EKRow rowFromEvent(const EKEvent& e, const EKRow& base);

    // An edit drops the kept lines that describe what it changed (a kept EXRULE goes with a
    // new rule, TRANSP with a new availability, a to-do's STATUS and PERCENT-COMPLETE with its
    // completion, an empty LOCATION, DESCRIPTION or URL with a new value), and a change of
    // dates or rule raises SEQUENCE by one. An item read from a file keeps the lines it gave.
    static void keepWhatStays(const EKCalendarItem& item, const EKRow& old, EKRow& r);

    // The kept lines a series gives an occurrence that leaves it, or the new series from one
    // of its occurrences on: all but EXRULE, which belongs to the series' own rule (`r` is the
    // new row, made over the series' kept lines or with the item's own).
    static void keepSeriesLines(const EKCalendarItem& item, EKRow& r);

    // The kept lines of a row as this store sees it; "" for none or no such row.
    std::string keptLinesOfRow(long long id);

    // --- Checks ---

    bool checkItem(const EKCalendarItem& item, EKEntityType type, NSError* error);

    bool finish(bool commitNow, NSError* error) { return !commitNow || commitChanges(error); }

    // --- Events: save and remove ---

    bool saveEvent(const Ref<EKEvent>& e, EKSpan span, bool commitNow, NSError* error);

    // After a save the object stands for the row it was saved as.
    void adopt(EKEvent& e, long long id, const EKRow& r, std::optional<double> occurrence);

    static void addExdate(EKRow& series, double occurrence);

    // A rule left as the series had it keeps counting the same occurrences.
    void keepCountIfUnchanged(const EKRow& old, EKRow& r, long dropped);

    void shiftSeries(const EKRow& old, EKRow& r);

    // Ends `series` before `occurrence`: UNTIL at the last occurrence before it (or the series
    // goes when none is left). Drops the later exception dates. Returns the occurrences kept.
    long endSeriesBefore(EKRow& series, double occurrence, bool* gone);

    bool splitAndSave(const Ref<EKEvent>& e, EKRow series, double occurrence, bool commitNow, NSError* error);

    bool removeEvent(const Ref<EKEvent>& e, EKSpan span, bool commitNow, NSError* error);

    void removeDetached(long long seriesID, double from);

    void removeFuture(EKRow series, double occurrence);

    // --- Reminders: save and remove ---

    bool saveReminder(const Ref<EKReminder>& m, bool commitNow, NSError* error);

    bool removeReminder(const Ref<EKReminder>& m, bool commitNow, NSError* error);

    // --- Commit ---

    bool commitChanges(NSError* error);

    // --- Fetch ---

    std::set<long long> calendarRows(const std::optional<std::vector<Ref<EKCalendar>>>& cals, EKEntityType t);

    // Appends the events of the range to `out`, in the order EKEvent::compareStartDateWithEvent
    // gives (those of one start as the rows and series come). False when a read failed: nothing
    // is appended then.
    bool fetchEvents(const EKEventPredicate& p, std::vector<Ref<EKEvent>>& out);

    void fetchBirthdays(const std::set<long long>& cals, double from, double to,
                        const std::function<bool(Ref<EKEvent>&&)>& each);

    // Nothing, with the reason in `failure`, when a read failed.
    // `withKept`: the reminders carry their kept lines (the export's read).
    std::vector<Ref<EKReminder>> fetchReminders(const EKReminderPredicate& p, std::string* failure = nullptr,
                                                bool withKept = false);

    // The series' first occurrence, or a single event or reminder, by identifier.
    Ref<EKCalendarItem> itemByIdentifier(const std::string& identifier, bool external, bool remindersToo);

    // The occurrence that a series has at `when` (its place in the series), from that series'
    // row alone: the detached occurrence when it was changed, null when the series has none.
    Ref<EKEvent> occurrenceOf(const EKEvent& series, NSDate when);

    bool addExceptionDate(const EKEvent& series, NSDate when);
    bool takeAwayOccurrences(const EKEvent& series, const std::vector<std::pair<NSDate, std::optional<NSDate>>>& places);
    std::vector<std::pair<NSDate, std::optional<NSDate>>> extraDatesOfRow(long long id);
    std::vector<NSDate> addExtraDates(const EKEvent& series, const std::vector<std::pair<NSDate, NSDate>>& dates);

    bool exportEvents(const std::vector<Ref<EKCalendar>>& cals, EKEventStoreExport& out, NSError* error);

    bool remindersInCalendar(const Ref<EKCalendar>& cal, std::vector<Ref<EKReminder>>& out, NSError* error);

    // refreshItem, without reading the values again when the file's row still has the stamp
    // the item was read with and this store has no change of it pending.
    bool refreshStaleItem(EKCalendarItem& item);

    bool refreshItem(EKCalendarItem& item);
};

#define STORE_LOCK std::lock_guard<std::recursive_mutex> storeGuard(impl_->lock)
