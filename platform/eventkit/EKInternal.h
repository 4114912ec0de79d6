#pragma once
// The insides of the store, shared by the layer's sources only.
//
// Times in rows ("stored times") are seconds since the reference date: the moment itself for
// an item with a zone, and for a floating item (no zone; all-day events) its clock time read as
// if it were UTC, so that it keeps its clock time in whatever zone the device is in.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unicode/uversion.h>
#include <vector>
#include "eventkit/EKEventStore.h"

struct sqlite3;
U_NAMESPACE_BEGIN
class BasicTimeZone;
class TimeZone;
U_NAMESPACE_END
struct icalrecurrencetype;
struct sqlite3_stmt;

enum EKRowKind { EKRowEvent = 0, EKRowReminder = 1 };

// An extra occurrence of a series (RDATE): its start, a stored time in the series' zone, and
// its length in stored seconds when it has one of its own (a period), else negative: the
// series' length.
struct EKExtraDate {
    double start = 0, length = -1;
    bool operator<(const EKExtraDate& o) const { return start < o.start; }
    bool operator==(const EKExtraDate& o) const { return start == o.start && length == o.length; }
};

// One row of the items table: a single event, a series, a detached occurrence or a reminder.
struct EKRow {
    long long id = 0; // negative: new in a store, not yet committed
    int kind = EKRowEvent;
    std::string identifier, uid;
    long long calendarID = 0;
    long long seriesID = 0; // a detached occurrence: its series' row
    std::string title;
    std::optional<std::string> location, notes, url;
    double start = 0, end = 0; // stored times
    bool allDay = false;
    std::string tz;        // empty: floating
    // A detached occurrence: its place in the series, a stored time in the series' zone (a row
    // of its own zone may differ). A single event with placeKept: its place in a series that
    // no calendar holds, in its own zone.
    double occurrence = 0;
    bool placeKept = false;
    std::string rules;     // RRULE values, one per line, UNTIL in stored time (floating)
    std::vector<double> exdates; // stored times of removed occurrences, sorted
    // A series' extra occurrences, by start, without repeats; exception dates take them away
    // as they do the rule's.
    std::vector<EKExtraDate> extraDates;
    double seriesEnd = 0;        // the latest end of any occurrence (kNoEnd: never ends)
    int availability = 0, status = 0;
    double created = 0, modified = 0;
    // Which of the dates of record the store set itself (kEKCreatedHere, kEKModifiedHere); 0 for
    // an item as its file gave it, whose CREATED, LAST-MODIFIED and DTSTAMP lines are kept.
    int datesSet = 0;
    long long stamp = 0;
    // Reminders.
    std::optional<NSDateComponents> due, startComponents;
    bool completed = false;
    std::optional<double> completion;
    long priority = 0;
    std::vector<Ref<EKAlarm>> alarms;
    // The item's lines that no column holds, as its file gave them (see EKCalendarItem); ""
    // none, absent when the row was read without them (a save leaves them as stored).
    std::optional<std::string> kept;

    // A series: its rules' occurrences, or its start and its extra dates (RFC 5545's recurrence
    // set of DTSTART and RDATE, which needs no rule).
    bool repeating() const { return !rules.empty() || !extraDates.empty(); }
};

// EKRow::datesSet: the item was made here (its creation date is the store's), and changed here
// since its file gave it (its modification date is the store's).
constexpr int kEKCreatedHere = 1, kEKModifiedHere = 2;

constexpr double kEKNoEnd = 1e15;
// A day of the calendar in stored (wall clock) seconds: an all-day event lasting one day.
constexpr double kEKSecondsPerStoredDay = 86400;
// Floating times may lie this far either side of UTC.
constexpr double kEKFloatingSlack = 15 * 3600.0;

// --- Reading calendar files (EKICalendarLines.cpp) ---
typedef struct icalproperty_impl icalproperty;
struct icaldurationtype;
// A content line "NAME:VALUE" without parameters of a property the store keeps whose value is
// one text, word or date-time (or "NAME;TZID=ZONE:VALUE" of a date-time in a zone whose name
// needs no quotes), read as libical's reading of the line alone gives it (without
// libical's parser, which costs many times the line); null for other lines and for a value
// libical cannot read, which the parser is to read with its errors. `name` is upper case.
icalproperty* EKQuickICalendarProperty(std::string_view name, std::string_view line);
// The duration of an alarm's TRIGGER line in the plain forms writers give ("TRIGGER:-PT15M",
// RELATED=START or END alone as its parameter), as libical reads it, and `related` 0 (none
// given), 1 (START) or 2 (END); false for every other line, which libical is to read.
bool EKQuickTriggerDuration(std::string_view line, icaldurationtype* duration, int* related);

// --- Times (EKTime.cpp) ---
// null for "" or unknown; a kept block's zone name (EKCustomZoneName) whose block no calendar
// registered gives the zone it falls back to, with a log line.
Ref<NSTimeZone> EKZoneNamed(const std::string& name);
// Zones of kept VTIMEZONE blocks: each has rules of its own, which no database zone has, and a
// name no database zone can have, "<fallback> <hash of TZID and block> <TZID>". Items stored in
// one name it; `fallback` is the database (or fixed-offset) zone of its offsets that their
// times are placed in when the block cannot be read.
struct EKCustomZone {
    Ref<NSTimeZone> zone;
    std::string tzid, text; // the block as kept, lines as read
};
std::string EKCustomZoneName(const std::string& fallback, const std::string& tzid, const std::string& text);
// The zone a kept block's zone name falls back to; "" for a name of no kept block.
std::string EKCustomZoneFallback(const std::string& name);
inline bool EKIsCustomZoneName(const std::string& name) { return !EKCustomZoneFallback(name).empty(); }
// Registers a block's zone under its name (once: a name stands for one block), for EKZoneNamed.
Ref<NSTimeZone> EKRegisterCustomZone(const std::string& name, const std::string& tzid, const std::string& text,
                                     std::unique_ptr<icu::TimeZone> rules);
std::optional<EKCustomZone> EKCustomZoneNamed(const std::string& name);
// Registers the zones of a calendar's kept text (EKCalendar::keptProperties_); a block that
// cannot be read is logged and left out. Returns, for blocks saved before items named their
// block's zone, the zone their items are stored in -> the block's zone name.
std::map<std::string, std::string> EKRegisterKeptZones(const std::string& calendarKept);
// Stored time <-> moment, for a row's zone name ("" floating: the device's zone now).
NSDate EKMomentFromStored(double stored, const std::string& tz);
double EKStoredFromMoment(NSDate moment, const std::string& tz);
// Broken-down UTC fields of a stored time and back.
struct EKWall {
    int year, month, day, hour, minute, second;
};
EKWall EKWallFromStored(double stored);
double EKStoredFromWall(const EKWall& w);
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long long EKDaysFromCivil(long long year, long long month, long long day);
void EKCivilFromDays(long long days, int* year, int* month, int* day);

// --- Rules (EKRecurrenceRule.cpp, EKRecurrenceRule+CivilWalk.cpp) ---
// The stored RRULE of a rule for a series starting at `start` (stored time): an end date is
// the last second of its day.
std::string EKStoredRuleText(const EKRecurrenceRule& rule, const std::string& tz);
// The rule of a stored RRULE; its end date is the one it was saved with, else the UNTIL time.
Ref<EKRecurrenceRule> EKRuleFromStoredText(const std::string& text, const std::string& tz,
                                           std::string* why = nullptr);
std::vector<std::string> EKSplitLines(const std::string& text);
// How a walk of one rule on the civil calendar ended (EKWalkRuleOnCivilCalendar).
enum class EKCivilWalk {
    NotTaken, // a rule the walk does not take: nothing was walked, libical is to walk it
    Stopped,  // `visit` returned false
    Ended,    // past the rule's last occurrence (or the rule has none and no start either)
    Empty,    // walked from the series' start, the rule gave nothing: the start stands alone
};
// Walks a parsed RRULE for a series whose first clock time is `startWall` (a stored time read as
// UTC), giving the clock times of its occurrences in ascending order, as libical's iterator gives
// them from the start, by calendar arithmetic alone. It takes DAILY, WEEKLY, MONTHLY and YEARLY
// with INTERVAL, COUNT, UNTIL, WKST, BYMONTH, BYMONTHDAY (from the end too) and BYDAY (numbered
// in monthly and yearly rules), for starts from 1600 to 2500; clock times before
// `skipBefore` may be left out where no count needs them. Other rules are not taken.
EKCivilWalk EKWalkRuleOnCivilCalendar(const icalrecurrencetype& rule, double startWall, double skipBefore,
                                      const std::function<bool(double wall)>& visit);
// Occurrence starts (stored times) of a series row in [from, to) of stored time, its rules'
// (the start alone for a row without rules) and its extra dates' merged (a start both give is
// one), exception dates left out. Calls
// `each` in ascending order; stops when it returns false.
void EKExpandSeries(const EKRow& row, double from, double to,
                    const std::function<bool(double start)>& each);
// A stored time no occurrence ends after (kEKNoEnd when the series never ends): the bound of
// the index that finds the series a range can reach. A rule ended by UNTIL gives its UNTIL
// plus the event's length and the floating slack, without a walk, as does a daily or weekly
// rule ended by a count that lists nothing but plain week days (from the weeks its count
// needs); only other rules ended by a count are walked to their last occurrence.
double EKSeriesEnd(const EKRow& row);
// The series end as EKSeriesEnd works it out, and, from the same walk where it walks the
// series, which of `places` (stored times, sorted, without repeats) are starts its rules give,
// exception dates not taken away: one walk of the series for both.
double EKSeriesEndFindingStarts(const EKRow& row, const std::vector<double>& places, std::vector<bool>* isStart);
// The stored length of the occurrence of a series starting at `start`: an extra date's own,
// else `otherwise` (the series').
double EKOccurrenceLength(const EKRow& row, double start, double otherwise);
// Extra dates in a row's column: start and length of each, as one list of numbers.
std::string EKEncodeExtraDates(const std::vector<EKExtraDate>& dates);
std::vector<EKExtraDate> EKDecodeExtraDates(const std::string& text);
// The last start the rules give before `before`, if any (extra dates aside).
std::optional<double> EKLastOccurrenceBefore(const EKRow& row, double before);
// Counts the rules' occurrences before `before` (what a COUNT counts: extra dates aside).
long EKCountOccurrencesBefore(const EKRow& row, double before);
// libical is not thread-safe where it loads zones and keeps errors: every use holds this.
std::recursive_mutex& EKLibicalLock();
// The part of a stored RRULE that libical reads (what follows a blank is the store's own).
std::string EKLibicalRuleText(const std::string& stored);

// --- Alarms and components in rows (EKRowCoding.cpp) ---
std::string EKEncodeAlarms(const std::vector<Ref<EKAlarm>>& alarms);
// The same bytes into `into` (emptied first), which a caller encoding many rows reuses.
void EKEncodeAlarmsInto(const std::vector<Ref<EKAlarm>>& alarms, std::string* into);
std::vector<Ref<EKAlarm>> EKDecodeAlarms(const std::string& blob);
std::string EKEncodeComponents(const NSDateComponents& c);
std::optional<NSDateComponents> EKDecodeComponents(const std::string& text);
std::string EKEncodeDoubles(const std::vector<double>& v);
std::vector<double> EKDecodeDoubles(const std::string& text);
std::string EKNewIdentifier();
// An identifier made of a text: the same for the same text.
std::string EKContentIdentifier(const std::string& content);
// Kept lines of an item (EKRow::kept): one unfolded content line each, separated by LF;
// subcomponents as their BEGIN and END lines and what lies between.
// A line's property name, upper-cased ("X-FOO" of "x-foo;A=1:v").
std::string EKKeptLineName(const std::string& line);
// What an edit leaves of kept lines: the item's own lines named in `dropped` and its kept RRULE
// (a rule the store cannot repeat by) go (those of a subcomponent stay), and when `revised` (its dates or rule changed) SEQUENCE goes up by one,
// added as 1 when lines are kept but no SEQUENCE.
std::string EKKeptAfterEdit(const std::string& kept, const std::set<std::string>& dropped, bool revised);

// Another store object or process has committed to the store's file: its calendars are read
// again at their next use. Safe from any thread, without the store's lock.
void EKEventStoreCalendarsChangedElsewhere(EKEventStore& store);

// --- Change notifications (EKChangeWatcher.cpp) ---
namespace EKChangeWatcher {
void storeOpened(const Ref<EKEventStore>& store, const std::string& path);
// Posts to every store object of the path; the others read their calendars again at next use.
void committed(const std::string& path, const EKEventStore* by);
// Called as a store object ends: when no other one of the path is left, the watch connection
// closes at once, so the store's own connection is the file's last and checkpoints the log.
void storeClosing(const std::string& path);
const std::string& processToken();
} // namespace EKChangeWatcher

bool EKOwnerAccess();
// Sets the store's error (EKErrorDomain) when `error` is given.
void EKSetError(NSError* error, EKErrorCode code, const std::string& text);

// Clock time (as UTC seconds) of a moment in a zone and back. A clock time that a change to
// summer time skips, or that a change back repeats, takes the offset in force before the change.
double EKWallOfMoment(double moment, const NSTimeZone& zone);
double EKMomentOfWall(double wall, const NSTimeZone& zone);
// EKMomentOfWall for the many clock times of one walk through a series: with `readChanges`, the
// zone's offset between two of its changes is read once from its transitions and applied
// without ICU, which answers only for clock times within a day of a change. Without it (a zone
// a file defines) every clock time goes to EKMomentOfWall; a null zone is floating, its clock
// times are the stored times. One walk's, not shared between threads.
class EKWallConverter {
public:
    EKWallConverter(Ref<NSTimeZone> zone, bool readChanges);
    double momentOfWall(double wall);

private:
    // True when it took a stretch of one offset around `wall` as known.
    bool learn(double wall, double moment);
    Ref<NSTimeZone> zone_;
    const icu::BasicTimeZone* changes_ = nullptr;
    double from_ = 0, to_ = 0, offset_ = 0; // clock times in [from_, to_) are offset_ ahead of UTC
};
// A row's zone, or the device's for a floating row.
Ref<NSTimeZone> EKZoneOfRow(const std::string& tz);

// What the iCalendar writer reads of a store's events (EKEventStore.cpp).
struct EKEventStoreExport {
    std::vector<Ref<EKEvent>> singles;
    // When set, each single event is handed to it as soon as it is made, in the order the
    // store gives them, and none is kept in `singles`: a reader that is done with each event
    // at once never holds them all. False from it stops the read, and EKExportEvents then
    // answers false with the error the function gave.
    std::function<bool(Ref<EKEvent>&&)> takeSingle;
    // At most how many rows the read brings (the store's own count where the calendars hold a
    // large part of it), known before the first single is handed over.
    long long rowsAtMost = 0;
    struct Series {
        Ref<EKEvent> master; // the series as it starts, with its rules
        std::vector<NSDate> exdates;
        // Extra occurrences: start, and end when it has a length of its own.
        std::vector<std::pair<NSDate, std::optional<NSDate>>> extraDates;
        std::vector<Ref<EKEvent>> detached;
    };
    std::vector<Series> series;
};
// Both false, with the reason, when a read of the store failed (nothing of it is to be written
// out then) or the store cannot be opened.
// The events' alarms may be the same objects for events of equal alarms, and for later reads of
// the store: they are read, never changed in place.
bool EKExportEvents(EKEventStore& store, const std::vector<Ref<EKCalendar>>& calendars, EKEventStoreExport* out,
                    NSError* error);
bool EKRemindersInCalendar(EKEventStore& store, const Ref<EKCalendar>& calendar, std::vector<Ref<EKReminder>>* out,
                           NSError* error);
// The occurrence of a saved or pending series at its place `occurrenceDate` in the series (the
// detached occurrence when it was changed), found from that series alone; null when it has none.
Ref<EKEvent> EKOccurrenceOfSeries(EKEventStore& store, const EKEvent& series, NSDate occurrenceDate);
// Adds an exception date to a saved series (not committed) that takes away no occurrence, as
// a file may hold one; false when the event is no series of the store.
bool EKAddExceptionDate(EKEventStore& store, const EKEvent& series, NSDate date);
// Takes away the occurrences of a saved series (not committed) at `places`, as removing each
// with EKSpanThisEvent does; a place that holds no occurrence is tried at its other moment
// when it has one (the clock time a file wrote), and is kept as an exception date where it
// holds none either. A changed occurrence at a place stays. One walk of the series finds them
// all and gives its end for the commit. False when the event is no series of the store.
bool EKTakeAwayOccurrences(EKEventStore& store, const EKEvent& series,
                           const std::vector<std::pair<NSDate, std::optional<NSDate>>>& places);
// The extra occurrences of the series an event is an occurrence of (start, and end when one has
// a length of its own); none for an event of no series.
std::vector<std::pair<NSDate, std::optional<NSDate>>> EKExtraDatesOfEvent(const EKEvent& e);
// Adds extra occurrences (start, end) to a saved series (not committed), in its zone; a start
// the series already has, or that an exception date takes away, is left out. Returns the
// starts added; none when the event is no series of the store.
std::vector<NSDate> EKAddExtraDates(EKEventStore& store, const EKEvent& series,
                                    const std::vector<std::pair<NSDate, NSDate>>& dates);
// False, with the reason, when the store cannot be changed: damaged, unopenable or read-only.
bool EKEventStoreCheckCanChange(EKEventStore& store, NSError* error);
// Starts the check the store's file gets at its first open beside the caller's own work (see
// EKStoreFile::checkBeside); the first use of the store waits for its verdict.
void EKEventStoreCheckBeside(EKEventStore& store);
// Runs `reads` (look-ups of the store, no changes) in one read transaction of the store's file:
// each statement alone is a transaction of its own, which takes and gives back the file's
// locks and looks for a log (three system calls and more), so thousands of look-ups cost
// more in locking than in reading. Without an open file, or within a transaction, they run as
// they are.
void EKEventStoreReadTogether(EKEventStore& store, const std::function<void()>& reads);
// Lets the iCalendar reader save into subscribed (read-only) calendars of the store.
void EKSetFillingSubscriptions(EKEventStore& store, bool on);

// Refreshing calendars from a file, within one commit. EKBeginRefresh stages the removal of
// every stored item of the calendars and keeps their rows aside; the reader then saves the
// file's items into them as new ones, as into empty calendars; EKFinishRefresh, before the
// commit, matches each new item with a kept one of the same kind, UID and (for a changed
// occurrence) occurrence, first with first, and turns the pair into a change of the kept row,
// which keeps its identifier and creation date, or into no change at all when the two are
// alike. Kept rows left unmatched stay removed, new ones unmatched are added.
struct EKRefresh {
    struct Counts {
        long added = 0, changed = 0, removed = 0, unchanged = 0;
        // New items whose kind, UID and occurrence an earlier new item of the file has.
        long repeated = 0;
    };
    struct Key {
        int kind = 0;
        std::string uid;
        bool detached = false;
        double occurrence = 0;
        bool operator<(const Key& o) const {
            return std::tie(kind, uid, detached, occurrence) < std::tie(o.kind, o.uid, o.detached, o.occurrence);
        }
    };
    std::set<long long> calendarIDs;
    std::map<Key, std::vector<EKRow>> kept; // in row order
};
void EKBeginRefresh(EKEventStore& store, const std::vector<Ref<EKCalendar>>& calendars, EKRefresh* refresh);
EKRefresh::Counts EKFinishRefresh(EKEventStore& store, EKRefresh& refresh);
