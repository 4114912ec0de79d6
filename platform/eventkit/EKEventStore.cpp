// The store over Platform/Calendar.sqlite.
//
// Why a commit is safe: every pending change of a store object is written inside one
// BEGIN IMMEDIATE ... COMMIT on a WAL database, so a process killed at any point leaves either
// the whole commit or none of it. Each written row gets the commit's stamp; a store object
// remembers the stamp of every row it read, and a save or removal of a row whose stamp moved
// meanwhile (another store wrote it) is refused instead of overwriting or recreating it. The
// in-memory state is changed only after COMMIT succeeded.
#include "eventkit/EKEventStore.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <sqlite3.h>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABStoreFile.h"
#include "eventkit/EKEventStoreImpl.h"
#include "eventkit/EKInternal.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "foundation/NSClassFromString.h"

using namespace EKStoreSQL;

namespace {

// The event store is a class this platform offers (applications ask for it by name).
[[maybe_unused]] const bool registered = NSRegisterClass("EKEventStore");

// Number of change_log entries a commit leaves behind: it deletes those with seq up to MAX(seq) -
// 1000. With the newest entry at 1500, entries 1 to 500 go and 501 to 1500 stay.
constexpr int kChangeLogKeep = 1000;

// Shared by the whole process, not by one store: while the count is above zero, accessGranted()
// answers true for both entity types in every store. It is a count so that scopes may nest or
// overlap on several threads; each Begin needs its own End, or access stays open.
std::atomic<int> gOwnerAccessScopes{0};

// From system version 6.0 on, the device's stored answer decides about access. On older systems
// accessGranted() and authorizationStatusForEntityType() answer without asking the device: events
// are open, reminders are not.
bool systemAsksForAccess() { return Device::current().systemVersionNumber() >= 6.0; }

const char* serviceOf(EKEntityType t) { return t == EKEntityTypeReminder ? "reminders" : "calendars"; }

// Four significant digits per component, separated by spaces: 0.123456 is written as "0.1235", so
// a colour read back need not equal the one that was set. A missing colour is written as opaque
// black. sameCalendar() compares these texts and not the numbers for that reason.
std::string colorText(const CGColorRef& c) {
    if (!c) return "0 0 0 1";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4g %.4g %.4g %.4g", c->rgba[0], c->rgba[1], c->rgba[2], c->rgba[3]);
    return buf;
}

// Gives optional date components a text that can be compared with ==, with "-" standing for none.
// keepWhatStays() and sameItem() use it to see whether a reminder's dates differ.
std::string encodedComponents(const std::optional<NSDateComponents>& c) { return c ? EKEncodeComponents(*c) : "-"; }

// The reverse of colorText(). Components the text does not give keep their starting values, so a
// text without numbers gives opaque black and one with three numbers gives an opaque colour.
CGColorRef colorFromText(const std::string& t) {
    double r = 0, g = 0, b = 0, a = 1;
    std::sscanf(t.c_str(), "%lf %lf %lf %lf", &r, &g, &b, &a);
    return CGColorCreateGenericRGB(r, g, b, a);
}

// Whether a source or calendar object shows what `read` was just read as: compared as the
// object would be written, so a colour that the file keeps rounded matches the one saved.
bool sameSource(const EKSource& object, const EKSource& read) {
    // The store pointer is left out of the comparison: both objects belong to the store that is
    // doing the reading.
    return object.rowID == read.rowID && object.sourceIdentifier == read.sourceIdentifier &&
           object.title == read.title && object.sourceType == read.sourceType;
}

bool sameCalendar(const EKCalendar& object, const EKCalendar& read) {
    // The source is compared as an object, not by its row. When a source's row changed,
    // loadCalendars() has made a new source object, so its calendars count as different too and
    // are replaced with it. Otherwise a kept calendar would go on pointing to the outdated source.
    return object.rowID == read.rowID && object.calendarIdentifier_ == read.calendarIdentifier_ &&
           object.source == read.source && object.title == read.title &&
           object.allowedEntityTypes_ == read.allowedEntityTypes_ && object.type_ == read.type_ &&
           colorText(object.CGColor) == colorText(read.CGColor) && object.immutable_ == read.immutable_ &&
           object.subscribed_ == read.subscribed_ && object.keptProperties_ == read.keptProperties_;
}

} // namespace

// Asked in this order: an open owner scope overrides everything, then systems before 6.0 allow
// events alone, then the device's answer for the service counts. Any status other than Authorized,
// an undecided one included, is a refusal here.
bool EKEventStore::Impl::accessGranted(EKEntityType t) {
    if (gOwnerAccessScopes.load() > 0) return true;
    if (!systemAsksForAccess()) return t == EKEntityTypeEvent;
    return Device::current().accessStatus(serviceOf(t)) == AccessStatus::Authorized;
}

bool EKOwnerAccess() { return gOwnerAccessScopes.load() > 0; }
void EKEventStoreBeginOwnerAccess() { ++gOwnerAccessScopes; }
void EKEventStoreEndOwnerAccess() { --gOwnerAccessScopes; }

std::string EKEventStoreStorePath() { return Device::current().platformDirectory() + "/Calendar.sqlite"; }

// ---------------------------------------------------------------------------------------------

void EKEventStore::Impl::loadCalendars() {
    // The flag is set without the store's lock (EKEventStoreCalendarsChangedElsewhere), so it is
    // read and cleared in one atomic step, before the read begins. A notice that arrives during
    // the read sets it again and makes the next call read once more; clearing it after the read
    // would lose that notice.
    if (calendarsChangedElsewhere.exchange(false)) calendarsLoaded = false;
    if (calendarsLoaded) return;
    // Set before the read and not after it: the onDamaged callback clears this flag, and when it
    // runs while the lists are being read, its answer has to be the one that stays.
    calendarsLoaded = true;
    // No set of rows is given, because a changed calendar list can affect how the events of any
    // row are shown. EKEventStoreRowsChangedSince() therefore answers false across this change and
    // its caller reads everything anew.
    noteOwnChange(std::nullopt);
    if (!file.open(nullptr)) return;
    std::vector<Ref<EKSource>> newSources;
    std::vector<Ref<EKCalendar>> newCalendars;
    // The object a row had: the last one listed, which is the one a save has just written.
    auto findOld = [](auto& list, long long row) {
        // Searched from the back because saveCalendarCommitError() appends the object it saved
        // while an older object of the same row may still stand earlier in the list. The later one
        // has to win, so that the object the application saved stays in use.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->rowID == row) return *it;
        return typename std::decay_t<decltype(list)>::value_type();
    };
    // A source or calendar read again keeps its object while its row is what the object would
    // write; a row changed elsewhere gets a new object. Screens on the main thread draw the
    // objects that a job's read runs over on its thread, so no object handed out is written
    // here: what a screen holds shows the row as it was until it fetches again (at the change
    // notice, which comes on the main run loop).
    int rc = SQLITE_DONE;
    if (sqlite3_stmt* s = file.statement("SELECT id, identifier, title, type FROM sources ORDER BY id")) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            auto src = std::make_shared<EKSource>();
            src->rowID = sqlite3_column_int64(s, 0);
            src->sourceIdentifier = columnText(s, 1);
            src->title = columnText(s, 2);
            src->sourceType = EKSourceType(sqlite3_column_int(s, 3));
            src->store = self->weak_from_this();
            // The new object is dropped in favour of the old one when nothing differs, so pointers
            // handed out earlier stay equal to those in the list. The calendars read below are
            // linked to whichever object was chosen here.
            if (Ref<EKSource> old = findOld(sources, src->rowID); old && sameSource(*old, *src)) src = old;
            newSources.push_back(src);
        }
        sqlite3_reset(s);
    } else {
        rc = SQLITE_ERROR; // told by statement()
    }
    // The kept column exists from schema version 2 on. For an older file NULL is selected in its
    // place, so that column index 9 is valid in both cases and the loop below needs no second
    // form.
    const std::string calendarColumns = std::string("SELECT id, identifier, source_id, title, entity, type, "
                                                    "color, immutable, subscribed") +
                                        (file.schemaVersion >= 2 ? ", kept" : ", NULL") + " FROM calendars ORDER BY id";
    file.olderZoneNames.clear();
    // Calendars are not read when the sources failed: the statement is then null and the else
    // branch marks the whole read as failed.
    if (sqlite3_stmt* s = rc == SQLITE_DONE ? file.statement(calendarColumns) : nullptr) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            auto c = std::make_shared<EKCalendar>();
            const long long row = c->rowID = sqlite3_column_int64(s, 0);
            c->calendarIdentifier_ = columnText(s, 1);
            const long long src = sqlite3_column_int64(s, 2);
            // A source_id that matches no source read above leaves the calendar without a source.
            // checkCalendar() gives such a calendar the first source when it is saved.
            for (auto& x : newSources)
                if (x->rowID == src) c->source = x;
            c->title = columnText(s, 3);
            c->allowedEntityTypes_ = sqlite3_column_int(s, 4) == EKEntityTypeReminder ? EKEntityMaskReminder
                                                                                      : EKEntityMaskEvent;
            c->type_ = EKCalendarType(sqlite3_column_int(s, 5));
            c->CGColor = colorFromText(columnText(s, 6));
            c->immutable_ = sqlite3_column_int(s, 7) != 0;
            c->subscribed_ = sqlite3_column_int(s, 8) != 0;
            c->keptProperties_ = columnText(s, 9);
            c->store = self->weak_from_this();
            // The calendar's kept zones are known by name before any of its items is read.
            if (!c->keptProperties_.empty()) {
                auto older = EKRegisterKeptZones(c->keptProperties_);
                if (!older.empty()) file.olderZoneNames[row] = std::move(older);
            }
            if (Ref<EKCalendar> old = findOld(calendars, row); old && sameCalendar(*old, *c)) c = old;
            newCalendars.push_back(c);
        }
        sqlite3_reset(s);
    } else {
        rc = SQLITE_ERROR;
    }
    if (rc != SQLITE_DONE) {
        // Nothing of a list that could not be read whole.
        file.readFailed();
        // The lists are emptied although older ones may be at hand: an application sees no
        // calendars instead of a mixture of old and new ones.
        sources.clear();
        calendars.clear();
        return;
    }
    sources = std::move(newSources);
    calendars = std::move(newCalendars);
    // Staged sources and calendars are not in the file yet, so the read cannot have found them.
    // They are appended each time the lists are rebuilt; without this a reread between staging and
    // commit would make them vanish and checkItem() would refuse items saved into them.
    sources.insert(sources.end(), stagedSources.begin(), stagedSources.end());
    calendars.insert(calendars.end(), stagedCalendars.begin(), stagedCalendars.end());
    // These are row ids and not objects. defaultCalendarForNewEvents() and
    // defaultCalendarForNewReminders() look them up when asked and fall back to another calendar
    // when the row is gone or cannot be written.
    defaultEvents = file.metaInteger("default_events");
    defaultReminders = file.metaInteger("default_reminders");
}

// Searches the list as it stands and does not load it, so loadCalendars() must have run before.
// Staged calendars are found too, by their negative temporary row.
Ref<EKCalendar> EKEventStore::Impl::calendarForRow(long long row) {
    for (auto& c : calendars)
        if (c->rowID == row) return c;
    return nullptr;
}

EKEntityType EKEventStore::Impl::entityOf(const EKCalendar& c) {
    // Just a mask that equals the reminder mask makes a reminder calendar; any other mask, one
    // with both bits included, counts as a calendar of events.
    return c.allowedEntityTypes() == EKEntityMaskReminder ? EKEntityTypeReminder : EKEntityTypeEvent;
}

std::vector<Ref<EKCalendar>> EKEventStore::Impl::calendarsFor(EKEntityType t) {
    std::vector<Ref<EKCalendar>> out;
    // Access is checked before loadCalendars(), so a caller without it gets an empty list and
    // causes no reading of the file.
    if (!accessGranted(t)) return out;
    loadCalendars();
    for (auto& c : calendars)
        if (entityOf(*c) == t) out.push_back(c);
    return out;
}

// The row as this store would commit it: a pending change hides the stored row, and a pending
// removal gives nothing, just like a row that does not exist. Ids above zero are stored rows,
// negative ones are temporary ids of rows not committed yet, and zero means never saved. A
// negative id without a pending entry exists nowhere, so the file is not asked.
std::optional<EKRow> EKEventStore::Impl::currentRow(long long id) {
    auto it = pending.find(id);
    if (it != pending.end()) return it->second.row;
    if (id <= 0) return std::nullopt;
    return file.storedRow(id);
}

// Decides whether a change may be built on the item, and hands back the row to build it on. True
// does not mean that there is a row: for an id of zero, or a temporary id whose pending entry is
// gone (after reset(), for example), it returns true with `current` empty. Callers must test both.
bool EKEventStore::Impl::itemIsCurrent(const EKCalendarItem& item, NSError* error, std::optional<EKRow>& current) {
    current.reset();
    long long id = item.rowID;
    auto it = pending.find(id);
    // An item with a pending change is judged by that change alone. Whether the stored row has
    // moved since the first change was staged is checked at commit, against baseStamp.
    if (it != pending.end()) {
        if (!it->second.row) {
            EKSetError(error, EKErrorObjectNotFound, "The item was removed.");
            return false;
        }
        current = it->second.row;
        return true;
    }
    if (id <= 0) return true;
    current = file.storedRow(id);
    if (!current) {
        EKSetError(error, EKErrorObjectNotFound, "The item is no longer in the calendar store.");
        return false;
    }
    const long long stamp = current->stamp;
    // A differing stamp is still accepted when this store wrote it. Say two objects were read at
    // stamp 7 and one was committed at 9: the row and ownStamps both hold 9, so the other object,
    // still at 7, may be saved. If another store then writes the row at 10, 10 is not 9 and the
    // save is refused.
    if (stamp != item.stamp) {
        auto own = ownStamps.find(id);
        if (own == ownStamps.end() || own->second != stamp) {
            EKSetError(error, EKErrorObjectChangedElsewhere,
                     "The item was changed by someone else since it was read.");
            return false;
        }
    }
    return true;
}

// The rules of itemIsCurrent() with no row read and no error given: it fetches the stamp alone. A
// negative stored stamp means that there is no such row. An item that was never saved counts as
// current, since nothing stored can differ from it.
bool EKEventStore::Impl::itemStampIsCurrent(const EKCalendarItem& item) {
    std::lock_guard<std::recursive_mutex> g(lock);
    const long long id = item.rowID;
    if (id == 0) return true;
    if (!file.open(nullptr)) return false;
    if (auto it = pending.find(id); it != pending.end()) return it->second.row.has_value();
    if (id < 0) return true;
    const long long stamp = file.storedStamp(id);
    if (stamp < 0) return false;
    if (stamp == item.stamp) return true;
    auto own = ownStamps.find(id);
    return own != ownStamps.end() && own->second == stamp;
}

void EKEventStore::Impl::stage(long long id, std::optional<EKRow> row, const Ref<EKCalendarItem>& object,
                               std::optional<long long> stored) {
    // Collects the rows whose shown events this change affects: the row itself, the series it
    // belongs to now, and the series it belonged to in the change staged before. The last one
    // matters when a detached occurrence moves to another series, since both series then look
    // different.
    std::set<long long> touched{id};
    if (row && row->seriesID != 0) touched.insert(row->seriesID);
    if (auto was = pending.find(id); was != pending.end() && was->second.row && was->second.row->seriesID != 0)
        touched.insert(was->second.row->seriesID);
    noteOwnChange(std::move(touched));
    auto it = pending.find(id);
    if (it == pending.end()) {
        Pending p;
        // The stamp is recorded the first time a row is staged and kept through later stagings, so
        // the commit compares the file with the state before the first change. Callers that have
        // already read the row pass its stamp, which ties the change to the row they saw. A new
        // row has nothing to compare and gets 0.
        p.baseStamp = id > 0 ? stored.value_or(file.storedStamp(id)) : 0;
        it = pending.emplace(id, std::move(p)).first;
    } else {
        // The index is keyed by the series of the row still held here, so the entry must go before
        // that row is replaced. Otherwise the id would stay listed under its former series, and
        // detachedOf() would return it there or reach for a row that a removal has emptied.
        unindexPending(id, it->second);
    }
    // A series end worked out by takeAwayOccurrences() holds for the row it was worked out from.
    // With another row the commit has to calculate it again.
    it->second.seriesEnd.reset();
    it->second.row = std::move(row);
    if (it->second.row) {
        it->second.row->id = id;
        if (it->second.row->seriesID != 0) pendingBySeries[it->second.row->seriesID].insert(id);
    }
    // Remembered so that the commit can give the object its stored id and the new stamp. Removals
    // are staged without an object.
    if (object) it->second.objects.push_back(object);
}

// Call this while the pending entry still holds its old row, before replacing or erasing it. It
// keeps the rule detachedOf() relies on: each id in pendingBySeries has a pending entry with a row
// of that series. A set that becomes empty is removed with its key.
void EKEventStore::Impl::unindexPending(long long id, const Pending& p) {
    if (!p.row || p.row->seriesID == 0) return;
    auto found = pendingBySeries.find(p.row->seriesID);
    if (found == pendingBySeries.end()) return;
    found->second.erase(id);
    if (found->second.empty()) pendingBySeries.erase(found);
}

// Gives each change made through this store a number and the rows it touched; no rows given means
// that any may be affected. When the list grows past its limit the oldest entry goes, and a reader
// whose mark is older than the list finds a gap and reads everything.
void EKEventStore::Impl::noteOwnChange(std::optional<std::set<long long>> rows) {
    ++ownChanges;
    ownChangeRows.emplace_back(ownChanges, std::move(rows));
    if (ownChangeRows.size() > kOwnChangeRowsKept) ownChangeRows.pop_front();
}

// The ids of all pending entries and the series their rows belong to. New rows appear by their
// temporary ids; the commit adds the real ones to its own entry later.
std::set<long long> EKEventStore::Impl::pendingRows() const {
    std::set<long long> rows;
    for (const auto& [id, p] : pending) {
        rows.insert(id);
        if (p.row && p.row->seriesID != 0) rows.insert(p.row->seriesID);
    }
    return rows;
}

void EKEventStore::Impl::clearPending() {
    // Must come before the maps are cleared, since the rows are taken from them. The pending
    // changes disappear from what readers see, which is a change as well.
    noteOwnChange(pendingRows());
    pending.clear();
    pendingBySeries.clear();
}

// The detached occurrences of a series as this store would commit them. A stored row that has a
// pending entry is left out of the first part: it was removed, or it is listed by pendingBySeries
// under the series it belongs to now. The rows are copies, so callers may stage changes while
// going through the result.
std::vector<EKRow> EKEventStore::Impl::detachedOf(long long seriesID, bool withKept) {
    std::vector<EKRow> out;
    // A series with a temporary id cannot have stored occurrences, so the file is asked just for
    // stored series.
    if (seriesID > 0)
        for (auto& r : file.queryRows("series_id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, seriesID); },
                                      withKept))
            if (!pending.count(r.id)) out.push_back(std::move(r));
    if (auto found = pendingBySeries.find(seriesID); found != pendingBySeries.end())
        for (long long id : found->second) out.push_back(*pending.at(id).row);
    return out;
}

void EKEventStore::Impl::fillItem(EKCalendarItem& item, const EKRow& r) { fillItemFrom(item, r); }

// From a row as read (const) its values are copied, the alarms too; from a row given away
// (an export's, EKEventStoreExport) its texts are moved into the item and its alarms handed over.
template <class Row> void EKEventStore::Impl::fillItemFrom(EKCalendarItem& item, Row&& r) {
    // True when the row was passed as a non-const rvalue, as exportedEventFromRow() does.
    // eventFromRow() passes a const reference, and every value is then copied. The same body
    // serves both, because std::forward on the row moves just the member named after it.
    constexpr bool taken = std::is_rvalue_reference_v<Row&&> && !std::is_const_v<std::remove_reference_t<Row>>;
    EKCalendarItem::Record& record = item.editRecord();
    record.store = self->weak_from_this();
    item.rowID = r.id;
    item.stamp = r.stamp;
    // Items made here have one identifier inside and outside the store: held once.
    const bool oneIdentifier = r.uid == r.identifier;
    // The identifier may be moved out of the row here, which is why it was compared with the uid
    // beforehand. When the two are equal the external identifier is taken from the record, as the
    // row's text may already be empty.
    record.localIdentifier = std::forward<Row>(r).identifier;
    record.externalIdentifier = oneIdentifier ? record.localIdentifier : EKText(std::forward<Row>(r).uid);
    // Depends on the calendar list having been loaded; with an unloaded list or an unknown row the
    // item gets no calendar.
    item.calendar = calendarForRow(r.calendarID);
    item.title = std::forward<Row>(r).title;
    item.location = std::forward<Row>(r).location;
    item.notes = std::forward<Row>(r).notes;
    item.URL = std::forward<Row>(r).url;
    item.timeZone = EKZoneNamed(r.tz);
    record.creationDate = NSDate::dateWithTimeIntervalSinceReferenceDate(r.created);
    record.lastModifiedDate = NSDate::dateWithTimeIntervalSinceReferenceDate(r.modified);
    record.datesSet = r.datesSet;
    if constexpr (taken) record.alarms = std::move(r.alarms);
    else record.alarms = EKSharedList<EKAlarm>::copies(r.alarms);
    item.keptLines_ = std::forward<Row>(r).kept;
    record.rules.clear();
    // Rules are stored one to a line. A line that EKRuleFromStoredText() cannot turn into a rule
    // is passed over and the others are still used.
    for (auto& text : EKSplitLines(r.rules))
        if (auto rule = EKRuleFromStoredText(text, r.tz)) {
            rule->calendarIdentifier = item.calendar ? item.calendar->calendarIdentifier() : "";
            record.rules.push_back(rule);
        }
}

// An all-day row whose end does not lie after its start lasts one whole day, so start 0 and end 0
// give kEKSecondsPerStoredDay. For other rows it is the plain difference, 3600 for an event of one
// hour.
double EKEventStore::Impl::storedDuration(const EKRow& r) {
    return r.allDay && r.end <= r.start ? kEKSecondsPerStoredDay : r.end - r.start;
}

// The occurrence of a detached row is a place in its series, so it has to be read in the series'
// zone, which may differ from the row's own after an edit. The given zone is used when the series
// cannot be found.
std::string EKEventStore::Impl::zoneOfSeries(long long seriesID, const std::string& otherwise) {
    std::optional<EKRow> series = currentRow(seriesID);
    return series ? series->tz : otherwise;
}

// Without an occurrence start the event gets the row's own dates, which for a series are those of
// its first occurrence. A caller that already knows the series' zone can pass it and so spare a
// lookup for each detached row.
Ref<EKEvent> EKEventStore::Impl::eventFromRow(const EKRow& r, std::optional<double> occurrenceStart,
                                              const std::string* seriesZone) {
    return eventFrom(r, occurrenceStart, seriesZone);
}

Ref<EKEvent> EKEventStore::Impl::exportedEventFromRow(EKRow&& r, const std::string* seriesZone) {
    return eventFrom(std::move(r), std::nullopt, seriesZone);
}

template <class Row>
Ref<EKEvent> EKEventStore::Impl::eventFrom(Row&& r, std::optional<double> occurrenceStart, const std::string* seriesZone) {
    auto e = std::make_shared<EKEvent>();
    // After this call a row that was given away has lost its texts, alarms and kept lines. What is
    // read from it below is not moved out by fillItemFrom(), so it is still there.
    fillItemFrom(*e, std::forward<Row>(r));
    e->editRecord().eventIdentifier = e->record().localIdentifier;
    // For a given occurrence the start is replaced and the length is asked for that occurrence,
    // since an extra date can carry a length of its own. Without one, the row's stored duration is
    // used.
    double start = occurrenceStart ? *occurrenceStart : r.start;
    e->startDate = EKMomentFromStored(start, r.tz);
    e->endDate = EKMomentFromStored(
        start + (occurrenceStart ? EKOccurrenceLength(r, start, storedDuration(r)) : storedDuration(r)), r.tz);
    e->allDay = r.allDay;
    e->availability = EKEventAvailability(r.availability);
    e->status = EKEventStatus(r.status);
    if (r.seriesID != 0) {
        // A detached occurrence: it shows its series' identity and its place in the series.
        e->detached_ = true;
        e->editRecord().seriesRowID = r.seriesID;
        e->occurrenceDate_ = EKMomentFromStored(r.occurrence, seriesZone ? *seriesZone : zoneOfSeries(r.seriesID, r.tz));
    } else if (r.repeating()) {
        // saveEvent() and removeEvent() find the occurrence by this date. It stays as it is when
        // the application edits startDate, so a moved occurrence can still be located in its
        // series.
        e->occurrenceDate_ = e->startDate;
        e->seriesHasExtraDates_ = !r.extraDates.empty();
    } else if (r.placeKept) {
        // The event is an occurrence of a series that no calendar holds. Its place is carried in
        // the record so that rowFromEvent() can write it back; otherwise an edit would lose it.
        e->editRecord().missingSeriesOccurrence = EKMomentFromStored(r.occurrence, r.tz);
    }
    return e;
}

Ref<EKReminder> EKEventStore::Impl::reminderFromRow(const EKRow& r, EKFetchArena* arena) {
    // With an arena the reminder is made there, for fetches that make many; without one it is
    // allocated by itself. The filling is the same.
    Ref<EKReminder> m = arena ? arena->make<EKReminder>() : std::make_shared<EKReminder>();
    fillItem(*m, r);
    m->dueDateComponents = r.due;
    m->startDateComponents = r.startComponents;
    m->completed_ = r.completed;
    // Set apart from completed_, since a row can be completed without having a completion time.
    if (r.completion) m->completionDate_ = NSDate::dateWithTimeIntervalSinceReferenceDate(*r.completion);
    m->priority = r.priority;
    return m;
}

EKRow EKEventStore::Impl::rowFromItem(const EKCalendarItem& item, const EKRow& base) {
    // Starts from the base row, so columns that an item does not set here, such as the
    // identifiers, series, exception dates and stamp, pass through an edit unchanged. For a new
    // item the base holds little more than the identifiers.
    EKRow r = base;
    r.calendarID = item.calendar ? item.calendar->rowID : 0;
    r.title = item.title;
    r.location = item.location;
    r.notes = item.notes;
    r.url = item.URL;
    r.alarms = item.alarms();
    // An item that has not fetched its kept lines leaves those of the base row in place, which may
    // themselves be absent when the row was read without them.
    if (item.keptLines_) r.kept = *item.keptLines_;
    r.modified = NSDate::date().timeIntervalSinceReferenceDate();
    if (item.record().keepDates) {
        // Items read from a file keep the dates the file gave them (and their lines, kept).
        if (item.record().lastModifiedDate) r.modified = item.record().lastModifiedDate->timeIntervalSinceReferenceDate();
        if (item.record().creationDate) r.created = item.record().creationDate->timeIntervalSinceReferenceDate();
        r.datesSet = 0;
    } else {
        // A row without a creation date is made now; any other save here changes the item now.
        r.datesSet = (r.created == 0 ? kEKCreatedHere : base.datesSet) | kEKModifiedHere;
    }
    // Without a CREATED of its file, the item counts as made when it was last changed; the
    // file is not given that date (datesSet).
    if (r.created == 0) r.created = r.modified;
    return r;
}

void EKEventStore::Impl::keepWhatStays(const EKCalendarItem& item, const EKRow& old, EKRow& r) {
    // Kept lines are file lines held for writing out again. Those of an item just read from a file
    // still agree with it and are left whole; for an edited item, lines that describe a changed
    // value must go, or the file would contradict the columns.
    if (item.record().keepDates || !r.kept || r.kept->empty()) return;
    std::set<std::string> dropped;
    // Each comparison names the lines that the old value had in the file. Changing the notes alone
    // gives {"DESCRIPTION"} with `revised` false, while moving the start drops no line by name but
    // sets `revised`.
    if (r.rules != old.rules) dropped.insert("EXRULE");
    if (r.availability != old.availability) dropped.insert("TRANSP");
    if (r.location != old.location) dropped.insert("LOCATION");
    if (r.notes != old.notes) dropped.insert("DESCRIPTION");
    if (r.url != old.url) dropped.insert("URL");
    if (r.completed != old.completed) dropped.insert({"STATUS", "PERCENT-COMPLETE"});
    const bool revised = r.start != old.start || r.end != old.end || r.allDay != old.allDay || r.tz != old.tz ||
                         r.rules != old.rules || encodedComponents(r.due) != encodedComponents(old.due) ||
                         encodedComponents(r.startComponents) != encodedComponents(old.startComponents);
    *r.kept = EKKeptAfterEdit(*r.kept, dropped, revised);
}

void EKEventStore::Impl::keepSeriesLines(const EKCalendarItem& item, EKRow& r) {
    // For a row made out of a series' lines: a detached occurrence, an event that left the series,
    // or the later part of a split. The exception rules described the old series, so they are not
    // taken along.
    if (!item.record().keepDates && r.kept) *r.kept = EKKeptAfterEdit(*r.kept, {"EXRULE"}, false);
}

// A pending row can be staged without its kept lines, as the UPDATE statement can leave that
// column alone. The stored row is then asked for them; a new row has none in the file.
std::string EKEventStore::Impl::keptLinesOfRow(long long id) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (id == 0 || !file.open(nullptr)) return "";
    std::optional<EKRow> r = currentRow(id);
    if (r && !r->kept && id > 0) r = file.storedRow(id);
    return r && r->kept ? *r->kept : "";
}

EKRow EKEventStore::Impl::rowFromEvent(const EKEvent& e, const EKRow& base) {
    EKRow r = rowFromItem(e, base);
    r.kind = EKRowEvent;
    r.allDay = e.allDay;
    // The zone must be settled before the two dates below, which are converted with it. All-day
    // events and events without a zone get an empty one.
    r.tz = e.allDay || !e.timeZone ? "" : e.timeZone->name();
    r.start = EKStoredFromMoment(e.startDate, r.tz);
    r.end = EKStoredFromMoment(e.endDate, r.tz);
    r.availability = e.availability;
    r.status = e.status;
    // The rules are rebuilt from the event and joined with line feeds, the form EKSplitLines()
    // takes apart again. A caller that makes a detached or single row clears them afterwards.
    r.rules.clear();
    for (auto& rule : e.recurrenceRules()) {
        if (!r.rules.empty()) r.rules += "\n";
        r.rules += EKStoredRuleText(*rule, r.tz);
    }
    // A series whose rules are taken away no longer repeats: its extra dates go with them (a
    // series of extra dates alone never had a rule to take away).
    if (r.rules.empty() && !base.rules.empty()) r.extraDates.clear();
    // A single event keeps its place in a series that is in no calendar, if it has one.
    if (r.seriesID == 0 && !r.repeating()) {
        // Written for single events alone. In a detached row or a series, `occurrence` comes from
        // the base row and must not be overwritten here.
        r.placeKept = e.record().missingSeriesOccurrence.has_value();
        r.occurrence = r.placeKept ? EKStoredFromMoment(*e.record().missingSeriesOccurrence, r.tz) : 0;
    }
    return r;
}

// The gate that saves and removals of items pass before anything is staged. Access comes first, so
// that a caller without it learns nothing about the file or the calendars; the calendar list is
// loaded before the calendar itself is judged.
bool EKEventStore::Impl::checkItem(const EKCalendarItem& item, EKEntityType type, NSError* error) {
    if (!accessGranted(type)) {
        EKSetError(error, EKErrorEventStoreNotAuthorized, "Access to the calendar store was not granted.");
        return false;
    }
    if (file.refuseChange(error)) return false;
    // An item that is tied to no living store passes, so an event made without one can be saved
    // here. Just a different living store is a reason to refuse.
    if (auto s = item.record().store.lock(); s && s.get() != self) {
        EKSetError(error, EKErrorObjectBelongsToDifferentStore, "The item belongs to another store.");
        return false;
    }
    loadCalendars();
    if (!item.calendar) {
        EKSetError(error, EKErrorNoCalendar, "No calendar has been set.");
        return false;
    }
    // The calendar is looked up by row and not by pointer: after a change elsewhere
    // loadCalendars() may have put a new object in the list, and an application still holding the
    // older one must be able to save. The store is compared as well, because row ids of two stores
    // can coincide.
    if (!calendarForRow(item.calendar->rowID) || item.calendar->store.lock().get() != self) {
        EKSetError(error, EKErrorObjectBelongsToDifferentStore, "The calendar is not one of this store's.");
        return false;
    }
    if (entityOf(*item.calendar) != type) {
        EKSetError(error, type == EKEntityTypeEvent ? EKErrorCalendarDoesNotAllowEvents
                                                  : EKErrorCalendarDoesNotAllowReminders,
                 type == EKEntityTypeEvent ? "The calendar does not allow events."
                                           : "The calendar does not allow reminders.");
        return false;
    }
    // The device's own import tool fills subscribed calendars.
    bool importing = fillingSubscriptions && item.calendar->isSubscribed();
    if (!item.calendar->allowsContentModifications() && !importing) {
        EKSetError(error, EKErrorCalendarReadOnly, "The calendar is read-only.");
        return false;
    }
    return true;
}

// Sorts the save into cases: a new event, a detached occurrence, a single event, the first or a
// later occurrence with everything after it, one that leaves its series, and one that is detached
// from it. All refusals come before the first stage() call, so a refused save leaves the pending
// changes as they were. Each case ends in finish().
bool EKEventStore::Impl::saveEvent(const Ref<EKEvent>& e, EKSpan span, bool commitNow, NSError* error) {
    if (!e) {
        EKSetError(error, EKErrorInternalFailure, "No event.");
        return false;
    }
    if (e->birthdayPersonID_ >= 0) {
        EKSetError(error, EKErrorCalendarReadOnly, "Birthdays cannot be changed here.");
        return false;
    }
    if (!checkItem(*e, EKEntityTypeEvent, error)) return false;
    if (e->endDate < e->startDate) {
        EKSetError(error, EKErrorDatesInverted, "The start date must be before the end date.");
        return false;
    }
    // An all-day event ending as it starts (a date given as both start and end) lasts
    // that day: it ends at the next midnight, as a day of the calendar is stored.
    if (e->allDay && e->endDate <= e->startDate)
        e->endDate = EKMomentFromStored(EKStoredFromMoment(e->startDate, "") + kEKSecondsPerStoredDay, "");
    if (span != EKSpanThisEvent && span != EKSpanFutureEvents) {
        EKSetError(error, EKErrorInvalidSpan, "The span is not valid.");
        return false;
    }
    if (e->rowID == 0) {
        // New event.
        EKRow base;
        // An event from eventWithEventStore() brings its identifiers along and keeps them. Missing
        // ones are made here, and the uid then equals the identifier.
        base.identifier = e->record().localIdentifier.empty() ? EKNewIdentifier() : e->record().localIdentifier.str();
        base.uid = e->record().externalIdentifier.empty() ? base.identifier : e->record().externalIdentifier.str();
        EKRow r = rowFromEvent(*e, base);
        // A copy of an occurrence takes its series' extra dates along (a series of extra dates
        // alone has no rule to tell it by).
        if (r.repeating() || !e->record().copiedExtraDates.empty())
            for (const auto& [from, to] : e->record().copiedExtraDates) {
                // The start itself is not repeated as an extra date. A length of -1 says that the
                // date lasts as long as the series does; a given end gives a length of its own,
                // raised to 0 when it lies before the start.
                const double start = EKStoredFromMoment(from, r.tz);
                if (start != r.start)
                    r.extraDates.push_back({start, to ? std::max(EKStoredFromMoment(*to, r.tz) - start, 0.0) : -1});
            }
        // Extra dates must be in ascending order with no start twice, because they are searched
        // with lower_bound elsewhere.
        std::sort(r.extraDates.begin(), r.extraDates.end());
        r.extraDates.erase(std::unique(r.extraDates.begin(), r.extraDates.end(),
                                       [](auto& a, auto& b) { return a.start == b.start; }),
                           r.extraDates.end());
        // A temporary negative id, replaced by the real one after the commit. With it the new
        // event can be found, edited or removed while it is still pending.
        long long id = newRowID();
        stage(id, r, e);
        adopt(*e, id, r, std::nullopt);
        return finish(commitNow, error);
    }
    std::optional<EKRow> current;
    if (!itemIsCurrent(*e, error, current)) return false;
    // Reached with an event whose temporary id is no longer pending: one that was saved without a
    // commit and then dropped by reset() has neither a stored nor a pending row.
    if (!current) {
        EKSetError(error, EKErrorObjectNotFound, "The event is no longer in the calendar store.");
        return false;
    }
    if (current->seriesID != 0) {
        // A detached occurrence.
        if (span == EKSpanThisEvent) {
            // Based on the detached row, so its series and its place there are carried over. Its
            // rules are cleared because the repeating belongs to the series row.
            EKRow r = rowFromEvent(*e, *current);
            r.rules.clear();
            keepWhatStays(*e, *current, r);
            stage(e->rowID, r, e);
            return finish(commitNow, error);
        }
        std::optional<EKRow> series = currentRow(current->seriesID);
        if (!series) {
            EKSetError(error, EKErrorObjectNotFound, "The event's series is no longer in the store.");
            return false;
        }
        // This row has to be removed before the split. splitAndSave() moves the detached
        // occurrences from this place on into the new series, and this one would otherwise turn up
        // there a second time beside the series' own start.
        stage(current->id, std::nullopt);
        return splitAndSave(e, *series, current->occurrence, commitNow, error);
    }
    if (!current->repeating()) {
        EKRow r = rowFromEvent(*e, *current);
        keepWhatStays(*e, *current, r);
        // The event may have gained rules and so become a series; adopt() then gives it an
        // occurrence date, or clears that date when it is still single.
        stage(e->rowID, r, e, current->stamp);
        adopt(*e, e->rowID, r, std::nullopt);
        return finish(commitNow, error);
    }
    // An occurrence of a series.
    double occurrence = EKStoredFromMoment(e->occurrenceDate(), current->tz);
    // The place comes from occurrenceDate() and not from startDate, which the application may just
    // have edited. At the first occurrence there is nothing to split off, so the series row itself
    // is rewritten.
    bool first = occurrence <= current->start;
    if (span == EKSpanFutureEvents) {
        if (first) {
            EKRow r = rowFromEvent(*e, *current);
            keepCountIfUnchanged(*current, r, 0);
            keepWhatStays(*e, *current, r);
            // Exception dates and detached occurrences follow a moved series start.
            shiftSeries(*current, r);
            stage(e->rowID, r, e);
            adopt(*e, e->rowID, r, std::nullopt);
            return finish(commitNow, error);
        }
        return splitAndSave(e, *current, occurrence, commitNow, error);
    }
    if (!e->hasRecurrenceRules() && !current->rules.empty()) {
        // The occurrence leaves the series and stands alone.
        EKRow series = *current;
        // The exception date takes the place out of the series, and the event continues as a row
        // with new identifiers. A series made of extra dates alone does not come here: its events
        // have no rules in the first place, so their absence tells nothing.
        addExdate(series, occurrence);
        stage(series.id, series);
        EKRow base;
        base.identifier = EKNewIdentifier();
        base.uid = base.identifier;
        base.kept = current->kept;
        EKRow r = rowFromEvent(*e, base);
        keepSeriesLines(*e, r);
        r.rules.clear();
        long long id = newRowID();
        stage(id, r, e);
        adopt(*e, id, r, std::nullopt);
        return finish(commitNow, error);
    }
    // Detach this occurrence: a row of its own, made now, that keeps its place in the series.
    EKRow made = *current;
    // Without a creation date rowFromItem() dates the row now and marks it as created here,
    // instead of passing on the date of the series.
    made.created = 0;
    EKRow r = rowFromEvent(*e, made);
    keepSeriesLines(*e, r);
    // The base was the series row, so its id and everything that makes it repeat must be taken
    // out. The identifiers stay those of the series.
    r.id = 0;
    r.rules.clear();
    r.exdates.clear();
    r.extraDates.clear();
    // The series row is not changed: this row's seriesID and occurrence hold the place. An
    // exception date is added later if the detached row is removed (removeEvent).
    r.seriesID = current->id;
    r.occurrence = occurrence;
    {
        // Measured against the occurrence as the series made it.
        EKRow was = r;
        // Compared with the series row itself, every occurrence but the first would seem to have
        // moved. For the third occurrence of a weekly series with just a new title, the starts
        // would differ by two weeks and `revised` would be true.
        was.start = occurrence;
        was.end = occurrence + EKOccurrenceLength(*current, occurrence, storedDuration(*current));
        was.allDay = current->allDay;
        was.tz = current->tz;
        was.availability = current->availability;
        was.location = current->location;
        was.notes = current->notes;
        was.url = current->url;
        keepWhatStays(*e, was, r);
    }
    long long id = newRowID();
    stage(id, r, e);
    // Set by hand and not through adopt(), which would clear the detached flag and the series row
    // and take away the occurrence date.
    e->rowID = id;
    e->detached_ = true;
    e->editRecord().seriesRowID = current->id;
    return finish(commitNow, error);
}

// Makes the event object stand for the given row as a single event or a series, after a save that
// may have put it into another row. `occurrence` is needed when the object's place in the series
// is not the row's start, as after a split at an extra date. The stamp is not set here; that
// happens at commit.
void EKEventStore::Impl::adopt(EKEvent& e, long long id, const EKRow& r, std::optional<double> occurrence) {
    e.editRecord().store = self->weak_from_this();
    e.rowID = id;
    e.editRecord().localIdentifier = r.identifier;
    e.editRecord().externalIdentifier = r.uid;
    e.editRecord().eventIdentifier = r.identifier;
    e.detached_ = false;
    e.editRecord().seriesRowID = 0;
    e.seriesHasExtraDates_ = !r.extraDates.empty();
    if (r.repeating()) e.occurrenceDate_ = occurrence ? EKMomentFromStored(*occurrence, r.tz) : e.startDate;
    else e.occurrenceDate_.reset();
}

// Keeps the exception dates in ascending order and free of duplicates, which the binary searches
// elsewhere need. Times are compared exactly, so the value must be a stored time in the series'
// own zone.
void EKEventStore::Impl::addExdate(EKRow& series, double occurrence) {
    auto& ex = series.exdates;
    if (!std::binary_search(ex.begin(), ex.end(), occurrence))
        ex.insert(std::upper_bound(ex.begin(), ex.end(), occurrence), occurrence);
}

// Divides a COUNT between the two halves of a split. Of "FREQ=DAILY;COUNT=10" with 3 occurrences
// staying in the old series, `pos` moves to the C, 10 is read after "COUNT=", and the line becomes
// "FREQ=DAILY;COUNT=7". The result is at least 1. Rules that the application changed are taken as
// given, and with nothing dropped the text is left alone.
void EKEventStore::Impl::keepCountIfUnchanged(const EKRow& old, EKRow& r, long dropped) {
    if (r.rules != old.rules || dropped == 0) return;
    auto lines = EKSplitLines(r.rules);
    std::string out;
    for (auto& line : lines) {
        auto pos = line.find(";COUNT=");
        if (pos != std::string::npos) {
            pos += 1;
            long count = std::atol(line.c_str() + pos + 6) - dropped;
            size_t endPos = line.find(';', pos);
            line = line.substr(0, pos) + "COUNT=" + std::to_string(std::max(1L, count)) +
                   (endPos == std::string::npos ? "" : line.substr(endPos));
        }
        if (!out.empty()) out += "\n";
        out += line;
    }
    r.rules = out;
}

// When a series start moves from 9:00 to 10:00 the difference is 3600, and exception dates, extra
// dates and the places of detached occurrences move by it, since they are matched by exact time. A
// detached occurrence keeps its own start and end; just its place in the series changes.
void EKEventStore::Impl::shiftSeries(const EKRow& old, EKRow& r) {
    double delta = r.start - old.start;
    if (delta == 0) return;
    for (auto& x : r.exdates) x += delta;
    for (auto& x : r.extraDates) x.start += delta;
    for (auto& d : detachedOf(old.id)) {
        d.occurrence += delta;
        stage(d.id, d);
    }
}

// Cuts the series off before the given occurrence and returns how many occurrences it keeps. When
// none is left, `gone` is set, 0 is returned and the row is left as it was; the caller then
// removes it.
long EKEventStore::Impl::endSeriesBefore(EKRow& series, double occurrence, bool* gone) {
    // Both values are taken from the untouched rules. They would come out differently once the
    // rules have been rewritten below.
    std::optional<double> last = EKLastOccurrenceBefore(series, occurrence);
    long kept = EKCountOccurrencesBefore(series, occurrence);
    *gone = !last;
    if (!last) return 0;
    std::string out;
    for (auto whole : EKSplitLines(series.rules)) {
        std::string line = EKLibicalRuleText(whole);
        std::string kept2;
        // Copies the rule part by part and leaves out UNTIL and COUNT. The new end takes their
        // place, and a COUNT left beside an UNTIL would limit the rule twice.
        for (size_t i = 0; i < line.size();) {
            size_t j = line.find(';', i);
            if (j == std::string::npos) j = line.size();
            std::string part = line.substr(i, j - i);
            if (part.rfind("UNTIL=", 0) != 0 && part.rfind("COUNT=", 0) != 0) {
                if (!kept2.empty()) kept2 += ";";
                kept2 += part;
            }
            i = j + 1;
        }
        // The end is the last occurrence kept, as wall time of the series. Example:
        // "FREQ=WEEKLY;COUNT=10" from 1 January 2024 at 9:00, cut before the 22nd, has the 15th as
        // its last and becomes "FREQ=WEEKLY;UNTIL=20240115T090000", with 3 returned. With an empty
        // zone the stored value already is wall time.
        EKWall w = EKWallFromStored(series.tz.empty() ? *last : EKWallOfMoment(*last, *EKZoneOfRow(series.tz)));
        char buf[32];
        std::snprintf(buf, sizeof buf, ";UNTIL=%04d%02d%02dT%02d%02d%02d", w.year, w.month, w.day,
                      w.hour, w.minute, w.second);
        if (!out.empty()) out += "\n";
        out += kept2 + buf;
    }
    series.rules = out;
    // Exception and extra dates at or after the cut belong to the later part. splitAndSave()
    // passes them on from its own copy of the series.
    series.exdates.erase(std::lower_bound(series.exdates.begin(), series.exdates.end(), occurrence),
                         series.exdates.end());
    series.extraDates.erase(std::lower_bound(series.extraDates.begin(), series.extraDates.end(), EKExtraDate{occurrence, 0}),
                            series.extraDates.end());
    // Calculated last, from the shortened rules and extra dates.
    series.seriesEnd = EKSeriesEnd(series);
    return kept;
}

// Saves an occurrence and all that follow as a new series and ends the old one before it. The
// series is passed by value: `series` is shortened, while `oldSeries` stays whole, because the
// later steps still need its rules, exception dates and extra dates.
bool EKEventStore::Impl::splitAndSave(const Ref<EKEvent>& e, EKRow series, double occurrence, bool commitNow, NSError* error) {
    EKRow oldSeries = series;
    bool gone = false;
    long kept = endSeriesBefore(series, occurrence, &gone);
    // The new series from this occurrence on.
    EKRow base;
    base.identifier = EKNewIdentifier();
    base.uid = base.identifier;
    base.kept = oldSeries.kept;
    EKRow r = rowFromEvent(*e, base);
    keepSeriesLines(*e, r);
    // The old series keeps `kept` occurrences, so an unchanged COUNT has to be lowered by that
    // number in the new one. Otherwise both parts together would have more occurrences than
    // before.
    keepCountIfUnchanged(oldSeries, r, kept);
    // The change moves every later occurrence as it moves this one.
    const double delta = r.start - occurrence;
    // From an extra date, the rule goes on from its next occurrence, and the extra date stays
    // one of the new series: a series started at it would repeat on its day of the week.
    std::optional<double> place;
    if (auto x = std::lower_bound(oldSeries.extraDates.begin(), oldSeries.extraDates.end(), EKExtraDate{occurrence, 0});
        x != oldSeries.extraDates.end() && x->start == occurrence) {
        // Example: a Monday rule with an extra date on Wednesday the 10th, split there and moved
        // one hour later. The rules alone, without exception and extra dates, give Monday the 15th
        // as the next start. The new series starts on the 15th plus one hour, and the 10th plus
        // one hour becomes its extra date.
        EKRow rules = oldSeries;
        rules.exdates.clear();
        rules.extraDates.clear();
        std::optional<double> next;
        // The search begins at the occurrence and stops at the first start after it, by returning
        // false.
        EKExpandSeries(rules, occurrence, kEKNoEnd, [&](double s) {
            if (s <= occurrence) return true;
            next = s;
            return false;
        });
        if (next) {
            place = r.start;
            r.extraDates.push_back({r.start, -1});
            const double length = r.end - r.start;
            // The length is taken before the start changes, so that the series keeps the length
            // the application gave the event.
            r.start = *next + delta;
            r.end = r.start + length;
        }
    }
    // The dates move by the same amount as the occurrences they exclude, or they would no longer
    // match. They were in order and get one common shift, so they stay in order.
    for (double x : oldSeries.exdates)
        if (x >= occurrence) r.exdates.push_back(x + delta);
    // Extra dates after the occurrence go with the new series; those before stay with the old one.
    for (const auto& x : oldSeries.extraDates)
        if (x.start > occurrence) r.extraDates.push_back({x.start + delta, x.length});
    std::sort(r.extraDates.begin(), r.extraDates.end());
    long long id = newRowID();
    stage(id, r, e);
    // Detached occurrences from this place on change over to the new series, with its identifiers,
    // since they share those of their series. Just their place is shifted; the dates they were
    // given themselves stay.
    for (auto& d : detachedOf(oldSeries.id))
        if (d.occurrence >= occurrence) {
            d.seriesID = id;
            d.identifier = r.identifier;
            d.uid = r.uid;
            d.occurrence += delta;
            stage(d.id, d);
        }
    // No occurrence lies before the split, so the old series would be empty and its row is
    // removed.
    if (gone) {
        stage(series.id, std::nullopt);
    } else {
        stage(series.id, series);
    }
    // `place` is set when the split was at an extra date: the event then stands for that date and
    // not for the start of the series.
    adopt(*e, id, r, place);
    return finish(commitNow, error);
}

// Refuses in the same way as saveEvent(), then stages a removal, an exception date or a shortened
// series, depending on what the row is and on the span.
bool EKEventStore::Impl::removeEvent(const Ref<EKEvent>& e, EKSpan span, bool commitNow, NSError* error) {
    if (!e) {
        EKSetError(error, EKErrorInternalFailure, "No event.");
        return false;
    }
    if (e->birthdayPersonID_ >= 0) {
        EKSetError(error, EKErrorCalendarReadOnly, "Birthdays cannot be removed here.");
        return false;
    }
    if (!checkItem(*e, EKEntityTypeEvent, error)) return false;
    if (e->rowID == 0) {
        EKSetError(error, EKErrorObjectNotFound, "The event was never saved.");
        return false;
    }
    std::optional<EKRow> current;
    if (!itemIsCurrent(*e, error, current)) return false;
    if (!current) {
        EKSetError(error, EKErrorObjectNotFound, "The event was already removed.");
        return false;
    }
    if (current->seriesID != 0) {
        std::optional<EKRow> series = currentRow(current->seriesID);
        stage(current->id, std::nullopt);
        // The series may be gone already; then there is nothing besides the detached row to
        // change.
        if (series) {
            if (span == EKSpanThisEvent) {
                // Without the exception date the series would show its regular occurrence at this
                // place again once the detached row is gone.
                addExdate(*series, current->occurrence);
                stage(series->id, *series);
            } else {
                removeFuture(*series, current->occurrence);
            }
        }
        return finish(commitNow, error);
    }
    if (!current->repeating()) {
        stage(current->id, std::nullopt, nullptr, current->stamp);
        // Rows can still name this one as their series from a time when it repeated. The lower
        // bound -kEKNoEnd takes in every place, so none of them stays behind without a series.
        removeDetached(current->id, -kEKNoEnd);
        return finish(commitNow, error);
    }
    // The place in the series, as in saveEvent(): an edited but unsaved startDate must not decide
    // which occurrence is removed.
    double occurrence = EKStoredFromMoment(e->occurrenceDate(), current->tz);
    if (span == EKSpanThisEvent) {
        addExdate(*current, occurrence);
        stage(current->id, *current, nullptr, current->stamp);
    } else {
        removeFuture(*current, occurrence);
    }
    return finish(commitNow, error);
}

// Each stored row is staged with the stamp it was just read with, so one that another store
// changes before the commit is not deleted. Rows staged earlier keep the stamp recorded then.
void EKEventStore::Impl::removeDetached(long long seriesID, double from) {
    for (auto& d : detachedOf(seriesID))
        if (d.occurrence >= from) stage(d.id, std::nullopt, nullptr, d.stamp);
}

// Detached occurrences from the given place on go first, as they are rows of their own and
// shortening the series would not touch them. At or before the series' start the whole series
// goes, and with it also detached occurrences with earlier places.
void EKEventStore::Impl::removeFuture(EKRow series, double occurrence) {
    removeDetached(series.id, occurrence);
    if (occurrence <= series.start) {
        stage(series.id, std::nullopt);
        removeDetached(series.id, -kEKNoEnd);
        return;
    }
    bool gone = false;
    endSeriesBefore(series, occurrence, &gone);
    if (gone) stage(series.id, std::nullopt);
    else stage(series.id, series);
}

bool EKEventStore::Impl::saveReminder(const Ref<EKReminder>& m, bool commitNow, NSError* error) {
    if (!m) {
        EKSetError(error, EKErrorInternalFailure, "No reminder.");
        return false;
    }
    if (!checkItem(*m, EKEntityTypeReminder, error)) return false;
    if (m->priority < 0 || m->priority > 9) {
        EKSetError(error, EKErrorPriorityIsInvalid, "The priority must lie between 0 and 9.");
        return false;
    }
    // Checked before anything is staged, so a refused reminder leaves the pending changes alone.
    if (m->hasRecurrenceRules() && !m->dueDateComponents) {
        EKSetError(error, EKErrorRecurringReminderRequiresDueDate, "A repeating reminder must have a due date.");
        return false;
    }
    std::optional<EKRow> current;
    if (m->rowID != 0) {
        if (!itemIsCurrent(*m, error, current)) return false;
        if (!current) {
            EKSetError(error, EKErrorObjectNotFound, "The reminder is no longer in the calendar store.");
            return false;
        }
    }
    EKRow base;
    // An existing reminder is built on its row as it stands now, pending changes included, so
    // columns that the object does not carry survive.
    if (current) base = *current;
    else {
        base.identifier = m->record().localIdentifier.empty() ? EKNewIdentifier() : m->record().localIdentifier.str();
        base.uid = m->record().externalIdentifier.empty() ? base.identifier : m->record().externalIdentifier.str();
    }
    EKRow r = rowFromItem(*m, base);
    r.kind = EKRowReminder;
    // Set before the rules are written, because their text depends on the zone.
    r.tz = m->timeZone ? m->timeZone->name() : "";
    r.due = m->dueDateComponents;
    r.startComponents = m->startDateComponents;
    r.completed = m->completed_;
    r.completion.reset();
    if (m->completionDate_) r.completion = m->completionDate_->timeIntervalSinceReferenceDate();
    r.priority = m->priority;
    r.rules.clear();
    for (auto& rule : m->recurrenceRules()) {
        if (!r.rules.empty()) r.rules += "\n";
        r.rules += EKStoredRuleText(*rule, r.tz);
    }
    // A reminder takes its due moment as both start and end and so has no length. Components that
    // give no date leave the two columns as they were in the base row.
    if (auto d = r.due ? r.due->date() : std::nullopt) r.start = r.end = d->timeIntervalSinceReferenceDate();
    if (current) keepWhatStays(*m, *current, r);
    // Existing reminders keep their row and new ones get a temporary id. The object is given its
    // id and identifiers at once, so it can be changed or removed again before the commit.
    long long id = current ? current->id : newRowID();
    stage(id, r, m);
    m->editRecord().store = self->weak_from_this();
    m->rowID = id;
    m->editRecord().localIdentifier = r.identifier;
    m->editRecord().externalIdentifier = r.uid;
    return finish(commitNow, error);
}

bool EKEventStore::Impl::removeReminder(const Ref<EKReminder>& m, bool commitNow, NSError* error) {
    if (!m) {
        EKSetError(error, EKErrorInternalFailure, "No reminder.");
        return false;
    }
    if (!checkItem(*m, EKEntityTypeReminder, error)) return false;
    if (m->rowID == 0) {
        EKSetError(error, EKErrorObjectNotFound, "The reminder was never saved.");
        return false;
    }
    std::optional<EKRow> current;
    if (!itemIsCurrent(*m, error, current)) return false;
    // An object whose temporary id is no longer pending has nothing left to remove.
    if (!current) {
        EKSetError(error, EKErrorObjectNotFound, "The reminder was already removed.");
        return false;
    }
    stage(m->rowID, std::nullopt, nullptr, current->stamp);
    return finish(commitNow, error);
}

bool EKEventStore::Impl::commitChanges(NSError* error) {
    // With nothing to write, no transaction is opened and the stamp is not raised, so other stores
    // are not told of a change.
    if (pending.empty() && stagedSources.empty() && stagedCalendars.empty() && stagedCalendarUpdates.empty())
        return true;
    // The rows written; the new ones get their ids below. Staged calendars are not rows.
    if (stagedSources.empty() && stagedCalendars.empty() && stagedCalendarUpdates.empty())
        noteOwnChange(pendingRows());
    else
        noteOwnChange(std::nullopt);
    // Kept so that this entry can be found again after COMMIT, when the real ids of the new rows
    // are known and have to be added to it.
    const unsigned long long thisChange = ownChanges;
    if (file.refuseChange(error)) return false;
    std::string failure;
    // IMMEDIATE takes the write lock at once. From here no other connection can commit, so the
    // stamps compared below are still valid when the rows are written, and the number for this
    // commit is not used twice.
    if (!exec(file.db, "BEGIN IMMEDIATE", &failure)) {
        if (ABStoreFile::isDamage(sqlite3_extended_errcode(file.db))) {
            file.storeFoundDamaged(failure);
            EKSetError(error, EKErrorInternalFailure, file.damagedText());
            return false;
        }
        EKSetError(error, EKErrorInternalFailure, "The calendar store is busy: " + failure);
        return false;
    }
    // Cleared so that a failure found below comes from this commit. A failed read of the stamp
    // shows here and must stop the commit, as it would otherwise go on with a wrong number.
    file.readFailure.clear();
    long long stamp = file.metaInteger("stamp") + 1;
    // The longest length of a single event. It is raised here when a longer one is written and is
    // not lowered when that event goes.
    double longest = file.metaReal("longest_single");
    std::vector<NSError> dropped;
    std::map<long long, long long> realIDs; // new rows: temporary id -> row id
    std::vector<long long> writtenIDs;
    bool ok = file.readFailure.empty() && file.setMeta("stamp", (double)stamp);
    std::map<long long, long long> stagedRows; // staged sources and calendars -> their rows
    std::string madeElsewhere;
    // Calendars come first, because the items below may lie in them and need their real rows.
    if (ok) ok = writeStaged(stagedRows, &madeElsewhere);
    // Parameters 1 to 29 stand for the same columns in both statements, so bindRow() serves both.
    // ?30 is the text of the kept lines and ?31 tells whether there is one: without it the insert
    // stores NULL and the update leaves the stored lines as they are. ?32, the row to update,
    // occurs just in the update.
    static const std::string insertSQL =
        "INSERT INTO items(kind, identifier, uid, calendar_id, series_id, title, location, notes, "
        "url, start, end, all_day, tz, occurrence, rules, exdates, repeating, series_end, "
        "availability, status, created, modified, stamp, due, start_components, completed, "
        "completion, priority, alarms, kept, rdates, dates) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
        "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, "
        "CASE WHEN ?31 THEN ?30 END, ?33, ?34)";
    static const std::string updateSQL =
        "UPDATE items SET kind = ?1, identifier = ?2, uid = ?3, calendar_id = ?4, series_id = ?5, "
        "title = ?6, location = ?7, notes = ?8, url = ?9, start = ?10, end = ?11, all_day = ?12, "
        "tz = ?13, occurrence = ?14, rules = ?15, exdates = ?16, repeating = ?17, series_end = ?18, "
        "availability = ?19, status = ?20, created = ?21, modified = ?22, stamp = ?23, due = ?24, "
        "start_components = ?25, completed = ?26, completion = ?27, priority = ?28, alarms = ?29, "
        "kept = CASE WHEN ?31 THEN ?30 ELSE kept END, rdates = ?33, dates = ?34 WHERE id = ?32";
    // Series before their detached occurrences, so that new series have their ids first.
    std::vector<long long> order;
    // Removals have no row and go with this first group; the map gives each group in ascending
    // order of id.
    for (auto& [id, p] : pending)
        if (!p.row || p.row->seriesID == 0) order.push_back(id);
    for (auto& [id, p] : pending)
        if (p.row && p.row->seriesID != 0) order.push_back(id);
    {
        EKStoreFile::RowsOfOneCommit rows(file);
        for (long long id : order) {
            if (!ok) break;
            Pending& p = pending[id];
            const long long stored = id > 0 ? file.storedStamp(id) : 0;
            // A stamp that could not be read must not pass for a changed one: the item would be
            // dropped as changed elsewhere while the rest is committed. The whole commit fails
            // instead and everything stays pending.
            if (!file.db || !file.readFailure.empty()) {
                ok = false;
                break;
            }
            // A conflict drops this one item and the others are still written. Staged at stamp 12
            // and now at 15, the row was changed by someone else; a deleted row gives a negative
            // stamp and fails the comparison too.
            if (id > 0 && stored != p.baseStamp) {
                dropped.push_back(NSError::make(EKErrorDomain, EKErrorObjectChangedElsewhere,
                                                "An item was changed or removed by someone else meanwhile."));
                continue;
            }
            if (!p.row) {
                ok = file.run("DELETE FROM items WHERE id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
                continue;
            }
            // The row is written as staged, with the ids its series and calendar got in this commit
            // and its series' end: bound over the staged ones, so that no row is copied.
            const EKRow& r = *p.row;
            long long seriesID = r.seriesID, calendarID = r.calendarID;
            // The real id is in realIDs, as series were written before their occurrences.
            if (seriesID < 0) {
                auto it = realIDs.find(seriesID);
                if (it == realIDs.end()) continue; // its series was dropped
                seriesID = it->second;
            }
            if (calendarID < 0) {
                auto it = stagedRows.find(calendarID);
                if (it == stagedRows.end()) continue; // its calendar is no longer staged
                calendarID = it->second;
            }
            // The end worked out by takeAwayOccurrences() is used when it is still valid.
            // Otherwise events have it calculated from their rules, and reminders simply end where
            // the row ends.
            const double seriesEnd = p.seriesEnd ? *p.seriesEnd : r.kind == EKRowEvent ? EKSeriesEnd(r) : r.end;
            if (r.kind == EKRowEvent && !r.repeating()) longest = std::max(longest, r.end - r.start);
            ok = file.storeAlarmsOf(r) && file.run(id > 0 ? updateSQL : insertSQL, [&](sqlite3_stmt* s) {
                // The order matters: bindRow() first binds the staged values, and the calls after
                // it overwrite the calendar, the series and the series end with the final ones.
                file.bindRow(s, r, stamp);
                sqlite3_bind_int64(s, 4, calendarID);
                if (seriesID != 0) sqlite3_bind_int64(s, 5, seriesID);
                sqlite3_bind_double(s, 18, seriesEnd);
                if (id > 0) sqlite3_bind_int64(s, 32, id);
            });
            if (ok && id < 0) {
                // The rowid has to be read right after the insert, before another insert on this
                // connection replaces it.
                realIDs[id] = sqlite3_last_insert_rowid(file.db);
                file.countRowAdded();
            }
            // Dropped and removed items are not listed, so their objects keep the stamp they had.
            if (ok) writtenIDs.push_back(id);
        }
        if (ok) ok = file.settleAlarmLists();
    }
    if (ok) ok = file.setMeta("longest_single", longest);
    if (ok) ok = file.logChange();
    if (ok)
        ok = file.run("DELETE FROM change_log WHERE seq <= (SELECT MAX(seq) FROM change_log) - ?1",
                      [](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, kChangeLogKeep); });
    if (ok) ok = exec(file.db, "COMMIT", &failure);
    // Pending and staged changes are left as they are on this path, so the caller can commit again
    // or call reset(). The error text and code are read before ROLLBACK, which would replace them
    // on the connection.
    if (!ok) {
        if (failure.empty()) failure = file.db ? ABStoreFile::failureText(file.db) : file.readFailure;
        const bool damaged = file.db && ABStoreFile::isDamage(sqlite3_extended_errcode(file.db));
        exec(file.db, "ROLLBACK", nullptr);
        file.readFailure.clear();
        if (!madeElsewhere.empty()) {
            EKSetError(error, EKErrorCalendarMadeElsewhere,
                       "The calendar \"" + madeElsewhere + "\" was made elsewhere meanwhile; nothing was written.");
            return false;
        }
        if (damaged) file.storeFoundDamaged(failure);
        if (ABStoreIsKnownDamaged(file.path)) {
            EKSetError(error, EKErrorInternalFailure, file.damagedText());
            return false;
        }
        EKSetError(error, EKErrorInternalFailure, "The changes could not be written: " + failure);
        return false;
    }
    // Written: the objects now stand for the stored rows.
    for (auto it = ownChangeRows.rbegin(); it != ownChangeRows.rend(); ++it)
        if (it->first == thisChange) {
            // The entry was noted with temporary ids, but readers will know the new rows by their
            // stored ones. An entry without rows already stands for everything and needs no
            // addition.
            if (it->second)
                for (const auto& [temporary, real] : realIDs) it->second->insert(real);
            break;
        }
    for (long long id : writtenIDs) {
        long long real = id > 0 ? id : realIDs[id];
        // Lets other objects of the same row, read before this commit, pass itemIsCurrent(): the
        // stamp they find in the file is then known as this store's own.
        ownStamps[real] = stamp;
        for (auto& w : pending[id].objects)
            if (auto item = w.lock()) {
                // An object may have moved to another row since this change was staged, for
                // example when a pending event was split off with a later save. It then takes its
                // id from that other entry and must not be given this one.
                if (item->rowID == id) item->rowID = real;
                item->stamp = stamp;
                // A detached occurrence saved together with its new series still points to the
                // temporary series id. It gets the real one, or 0 when the series was given no row
                // in this commit.
                if (auto ev = std::dynamic_pointer_cast<EKEvent>(item); ev && ev->record().seriesRowID < 0)
                    ev->editRecord().seriesRowID = realIDs.count(ev->record().seriesRowID) ? realIDs[ev->record().seriesRowID] : 0;
            }
    }
    // Must follow the loop above, which still reads the objects from the pending entries.
    clearPending();
    if (!stagedRows.empty() || !stagedCalendarUpdates.empty()) {
        stagedCalendarUpdates.clear();
        // The objects get their real rows before the lists are read again. loadCalendars() then
        // finds them by row and keeps them, so a calendar object that the application staged
        // remains the one in the list.
        for (auto& s : stagedSources) s->rowID = stagedRows[s->rowID];
        for (auto& c : stagedCalendars) c->rowID = stagedRows[c->rowID];
        stagedSources.clear();
        stagedCalendars.clear();
        calendarsLoaded = false;
        loadCalendars();
    }
    EKChangeWatcher::committed(file.path, self);
    // The transaction has been committed and the other changes are stored; false tells the caller
    // that not all of them were. Each dropped item adds one entry to detailedErrors.
    if (!dropped.empty()) {
        EKSetError(error, EKErrorObjectChangedElsewhere,
                 std::to_string(dropped.size()) + " changes were not written: their items were "
                 "changed or removed by someone else meanwhile.");
        if (error) error->detailedErrors = std::move(dropped);
        return false;
    }
    return true;
}

// Just stages the change; it reaches the file with the next commit. Anything that is not a
// repeating series row, such as a single event or a detached occurrence, is answered with false.
bool EKEventStore::Impl::addExceptionDate(const EKEvent& series, NSDate when) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!accessGranted(EKEntityTypeEvent) || !file.open(nullptr)) return false;
    std::optional<EKRow> row = currentRow(series.rowID);
    if (!row || row->seriesID != 0 || !row->repeating()) return false;
    addExdate(*row, EKStoredFromMoment(when, row->tz));
    stage(row->id, *row, nullptr, row->stamp);
    return true;
}

// Each place is a moment and possibly a second reading of it, tried when no occurrence starts at
// the first. All moments are gathered first, so that the series has to be gone through once and
// not once per date. Like addExceptionDate(), it stages and does not commit.
bool EKEventStore::Impl::takeAwayOccurrences(const EKEvent& series,
                                             const std::vector<std::pair<NSDate, std::optional<NSDate>>>& places) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!accessGranted(EKEntityTypeEvent) || !file.open(nullptr)) return false;
    std::optional<EKRow> row = currentRow(series.rowID);
    if (!row || row->seriesID != 0 || !row->repeating()) return false;
    std::set<double> detached;
    for (auto& d : detachedOf(row->id)) detached.insert(d.occurrence);
    auto storedOf = [&](NSDate d) { return EKStoredFromMoment(d, row->tz); };
    std::vector<double> wanted;
    for (auto& [at, other] : places) {
        wanted.push_back(storedOf(at));
        if (other) wanted.push_back(storedOf(*other));
    }
    // Sorted and without duplicates, because ruleStart[i] belongs to wanted[i] and the index is
    // found by binary search below.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<bool> ruleStart;
    const double seriesEnd = EKSeriesEndFindingStarts(*row, wanted, &ruleStart);
    // An occurrence not taken away yet: a start of the rules or an extra date.
    auto occurs = [&](double at) {
        // The exception dates are read as they stand at that moment, with those added earlier in
        // the loop below. A date that is listed twice therefore no longer counts as occurring the
        // second time.
        if (std::binary_search(row->exdates.begin(), row->exdates.end(), at)) return false;
        if (ruleStart[size_t(std::lower_bound(wanted.begin(), wanted.end(), at) - wanted.begin())]) return true;
        auto x = std::lower_bound(row->extraDates.begin(), row->extraDates.end(), EKExtraDate{at, 0});
        return x != row->extraDates.end() && x->start == at;
    };
    // Example: for a date read as 9:00 with 10:00 as its second reading, and a series that occurs
    // at 10:00, nothing starts at 9:00 and the exception date is added at 10:00. A place that a
    // detached occurrence holds is skipped, since that occurrence stands there as a row of its
    // own.
    for (auto& [date, other] : places) {
        const double at = storedOf(date);
        if (detached.count(at)) continue;
        if (occurs(at) || !other) {
            addExdate(*row, at);
            continue;
        }
        const double clock = storedOf(*other);
        if (!detached.count(clock)) addExdate(*row, clock);
    }
    // stage() clears the remembered series end, so it can be stored just afterwards. The commit
    // then uses it and does not go through the series again.
    stage(row->id, *row, nullptr, row->stamp);
    // Exception dates do not move the end.
    pending[row->id].seriesEnd = seriesEnd;
    return true;
}

std::vector<std::pair<NSDate, std::optional<NSDate>>> EKEventStore::Impl::extraDatesOfRow(long long id) {
    std::lock_guard<std::recursive_mutex> g(lock);
    std::vector<std::pair<NSDate, std::optional<NSDate>>> out;
    if (!file.open(nullptr)) return out;
    std::optional<EKRow> row = currentRow(id);
    if (!row || !row->repeating()) return out;
    // A negative length stands for the length of the series, which is passed on as no end at all.
    for (const auto& x : row->extraDates)
        out.emplace_back(EKMomentFromStored(x.start, row->tz),
                         x.length >= 0 ? std::optional<NSDate>(EKMomentFromStored(x.start + x.length, row->tz)) : std::nullopt);
    return out;
}

// Adds the dates that the series does not give yet and returns just those. Dates that it already
// has, by rule or as extra dates, and dates that were taken out of it are passed over. When
// nothing is new, nothing is staged.
std::vector<NSDate> EKEventStore::Impl::addExtraDates(const EKEvent& series,
                                                     const std::vector<std::pair<NSDate, NSDate>>& dates) {
    std::lock_guard<std::recursive_mutex> g(lock);
    std::vector<NSDate> added;
    if (dates.empty() || !accessGranted(EKEntityTypeEvent) || !file.open(nullptr)) return added;
    std::optional<EKRow> row = currentRow(series.rowID);
    // A series, or a single event, which they make one (not an occurrence kept for a series
    // that no calendar holds).
    if (!row || row->kind != EKRowEvent || row->seriesID != 0 || row->placeKept) return added;
    std::vector<EKExtraDate> wanted;
    const double length = storedDuration(*row);
    for (auto& [from, to] : dates) {
        const double start = EKStoredFromMoment(from, row->tz);
        const double own = EKStoredFromMoment(to, row->tz) - start;
        // A date as long as the series is stored with -1 and not with its length, so it goes on
        // following the series. With events of 3600, an end one hour after the start gives -1 and
        // an end two hours after it gives 7200.
        wanted.push_back({start, own == length ? -1 : std::max(own, 0.0)});
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end(), [](auto& a, auto& b) { return a.start == b.start; }),
                 wanted.end());
    // What the series already gives, once over the span of the dates.
    std::set<double> given;
    EKRow rules = *row;
    // Without its exception dates the copy also gives the places that were taken out, and its own
    // extra dates are still in it. The range is one wider on both sides so that the first and last
    // wanted dates lie inside it.
    rules.exdates.clear();
    EKExpandSeries(rules, wanted.front().start - 1, wanted.back().start + 1, [&](double s) {
        given.insert(s);
        return true;
    });
    for (const auto& x : wanted) {
        if (given.count(x.start) || std::binary_search(row->exdates.begin(), row->exdates.end(), x.start)) continue;
        // Inserted at its sorted position, since the list is searched by binary search.
        row->extraDates.insert(std::upper_bound(row->extraDates.begin(), row->extraDates.end(), x), x);
        added.push_back(EKMomentFromStored(x.start, row->tz));
    }
    if (!added.empty()) stage(row->id, *row, nullptr, row->stamp);
    return added;
}

bool EKEventStore::Impl::refreshStaleItem(EKCalendarItem& item) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (item.rowID == 0) return true;
    if (!file.open(nullptr)) return false;
    // A stored item without a pending change needs just its stamp read: the same stamp means that
    // the values are still right, and a negative one that the row is gone. Items with a pending
    // change are refreshed in full, since the stored stamp says nothing about that change.
    if (item.rowID > 0 && pending.find(item.rowID) == pending.end()) {
        const long long stamp = file.storedStamp(item.rowID);
        if (stamp < 0) return false;
        if (stamp == item.stamp) return true;
    }
    return refreshItem(item);
}

bool EKEventStore::Impl::refreshItem(EKCalendarItem& item) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (item.rowID == 0) return true;
    if (!file.open(nullptr)) return false;
    std::optional<EKRow> r;
    if (!itemIsCurrent(item, nullptr, r)) return false;
    if (!r) return false;
    // The new object takes its calendar from the loaded list, so the list must be up to date
    // before it is made.
    loadCalendars();
    // Values as stored; an occurrence keeps its own dates.
    if (auto* ev = dynamic_cast<EKEvent*>(&item)) {
        // Without an occurrence start the fresh event has the dates of the row, which for a series
        // are those of its first occurrence. What identifies this object's own occurrence is
        // therefore saved before the assignment and put back after it.
        auto fresh = eventFromRow(*r, std::nullopt);
        // A detached occurrence goes on answering to the event identifier under which the
        // application knows it.
        if (r->seriesID != 0) fresh->editRecord().eventIdentifier = ev->record().eventIdentifier;
        NSDate start = ev->startDate, end = ev->endDate;
        auto occurrence = ev->occurrenceDate_;
        bool detached = ev->detached_;
        long long seriesRow = ev->record().seriesRowID;
        *ev = std::move(*fresh); // fresh objects of their own: nothing to copy
        if (r->repeating()) {
            ev->startDate = start;
            ev->endDate = end;
            ev->occurrenceDate_ = occurrence;
        }
        ev->detached_ = detached;
        ev->editRecord().seriesRowID = seriesRow;
    } else if (auto* rem = dynamic_cast<EKReminder*>(&item)) {
        *rem = std::move(*reminderFromRow(*r));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------

EKEventStore::EKEventStore() : impl_(std::make_unique<Impl>()) {
    // self is a plain pointer, since the store owns the Impl. Items get a weak reference made from
    // it, which works for stores held by a shared pointer, as all functions below that make one
    // provide.
    impl_->self = this;
    impl_->file.path = EKEventStoreStorePath();
    Impl* m = impl_.get();
    // Nothing of a damaged store stays visible: the lists are emptied and count as unread. The
    // pointer stays valid because the file object that holds this callback is a member of the same
    // Impl.
    impl_->file.onDamaged = [m] {
        m->sources.clear();
        m->calendars.clear();
        m->calendarsLoaded = false;
    };
}

// The watch of the file closes before the store's own connection (the members' end), which is
// then the file's last one.
EKEventStore::~EKEventStore() { EKChangeWatcher::storeClosing(impl_->file.path); }

Ref<EKEventStore> EKEventStore::make() {
    // The watcher takes a shared pointer to the store, which does not exist yet while the
    // constructor runs. Registering is done here for that reason.
    auto s = std::make_shared<EKEventStore>();
    EKChangeWatcher::storeOpened(s, s->impl_->file.path);
    return s;
}

Ref<EKEventStore> EKEventStoreMakeForReading() {
    auto s = EKEventStore::make();
    // Set before the store is handed out, so its first use already follows it.
    s->impl().file.createsFile = false;
    return s;
}

Ref<EKEventStore> EKEventStoreMakeInMemory() {
    // Not watched: nothing outside the object can change it.
    auto s = std::make_shared<EKEventStore>();
    // SQLite's name for a database that lives in the connection alone: each store made here is
    // separate and empty, and its contents go with it.
    s->impl().file.path = ":memory:";
    return s;
}

bool EKEventStoreCheckStoreRead(const Ref<EKEventStore>& store, NSError* error) {
    if (!store) return false;
    std::lock_guard<std::recursive_mutex> g(store->impl().lock);
    auto& m = store->impl();
    if (!m.file.open(error)) return false;
    // An earlier failure is cleared and the lists are marked as unread, so the answer below comes
    // from a read made now and not from one remembered.
    m.file.readFailure.clear();
    m.calendarsLoaded = false;
    m.loadCalendars();
    if (m.file.readFailure.empty()) return true;
    EKSetError(error, EKErrorInternalFailure, ABStoreIsKnownDamaged(m.file.path) ? m.file.damagedText() : m.file.readFailure);
    return false;
}

bool EKEventStoreHoldsItems(const Ref<EKEventStore>& store) {
    if (!store) return false;
    std::lock_guard<std::recursive_mutex> g(store->impl().lock);
    EKStoreFile& file = store->impl().file;
    // False also covers a file that could not be opened or read, so it does not prove that the
    // store is empty.
    return file.open(nullptr) && file.readFirst("SELECT 1 FROM items LIMIT 1", nullptr, [](sqlite3_stmt*) {}) == SQLITE_ROW;
}

// Takes down everything that decides what a fetch of events would show. The mark becomes valid on
// its last step; each early return hands back one that EKEventStoreRowsChangedSince() does not
// accept.
EKEventStoreReadMark EKEventStoreReadMarkOf(const Ref<EKEventStore>& store) {
    EKEventStoreReadMark mark;
    if (!store) return mark;
    EKEventStore::Impl& impl = store->impl();
    std::lock_guard<std::recursive_mutex> g(impl.lock);
    mark.eventsOpen = EKEventStore::Impl::accessGranted(EKEntityTypeEvent);
    if (!impl.file.open(nullptr)) return mark;
    // data_version answers for this connection only: it moves when another connection has
    // committed since the last time this one asked, never for this connection's own commits,
    // which ownChanges counts.
    long long version = -1;
    if (impl.file.readFirst("PRAGMA data_version", nullptr,
                            [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); }) != SQLITE_ROW)
        return mark;
    // Loading may itself be counted as a change, so ownChanges is read after it. The version was
    // read before: a commit by another connection in between shows as a different version next
    // time and leads to a full read, not to a missed change.
    impl.loadCalendars();
    mark.connection = impl.file.db;
    mark.dataVersion = version;
    mark.ownChanges = impl.ownChanges;
    // The birthdays calendar shows the address book's birthdays, which no commit of this store
    // announces.
    for (const Ref<EKCalendar>& c : impl.calendars)
        if (c->type() == EKCalendarTypeBirthday) {
            std::hash<std::string> hash;
            size_t h = 0;
            for (const ABPersonBirthday& b : ABAddressBookCopyBirthdaysForCalendarStore()) {
                // The separator character keeps the fields apart, so that record 1 with the name
                // "2x" and record 12 with the name "x" do not give the same text. The sum depends
                // on the order of the birthdays.
                const size_t one = hash(std::to_string(b.recordID) + '\x1f' + b.name + '\x1f' +
                                        std::to_string(b.birthday.timeIntervalSinceReferenceDate()));
                h = h * 1099511628211ull + one;
            }
            mark.birthdays = h;
            break;
        }
    mark.valid = true;
    return mark;
}

// True means that `rows` holds every row changed between the two marks, possibly none. False means
// that this cannot be told and the caller has to read everything; `rows` may then be partly
// filled. `now` is set in both cases once there is a store.
bool EKEventStoreRowsChangedSince(const Ref<EKEventStore>& store, const EKEventStoreReadMark& since,
                                  EKEventStoreReadMark& now, std::set<long long>& rows) {
    rows.clear();
    if (!store) return false;
    EKEventStore::Impl& impl = store->impl();
    std::lock_guard<std::recursive_mutex> g(impl.lock);
    now = EKEventStoreReadMarkOf(store);
    // Changes by other connections, to access or to birthdays leave no list of rows, so any
    // difference there ends in false.
    if (!since.valid || !now.valid || since.connection != now.connection || since.dataVersion != now.dataVersion ||
        since.eventsOpen != now.eventsOpen || since.birthdays != now.birthdays || since.ownChanges > now.ownChanges)
        return false;
    // Every change after `since` must still be listed, each with its rows.
    unsigned long long next = since.ownChanges + 1;
    // Example: with since at 5 and now at 8, entries 6, 7 and 8 must all be there with their rows.
    // If the list begins at 7, change 6 has been dropped and the answer is false. With equal marks
    // nothing is passed through, next stays at now + 1 and the answer is true with no rows.
    for (const auto& [change, touched] : impl.ownChangeRows) {
        if (change < next) continue;
        if (change != next || !touched) return false;
        rows.insert(touched->begin(), touched->end());
        ++next;
    }
    return next == now.ownChanges + 1;
}

std::vector<Ref<EKEvent>> EKEventStoreEventsOfRowsMatchingPredicate(const Ref<EKEventStore>& store,
                                                                    const Ref<NSPredicate>& predicate,
                                                                    const std::set<long long>& rows) {
    auto* p = dynamic_cast<const EKEventPredicate*>(predicate.get());
    if (!store || !p) return {};
    // The predicate is copied before it is narrowed, as the application may still use its own one
    // for full fetches. A predicate of another kind gives no events.
    auto only = std::make_shared<EKEventPredicate>(*p);
    only->rows = rows;
    return store->eventsMatchingPredicate(only);
}

Ref<EKEventStore> EKEventStore::initWithAccessToEntityTypes(EKEntityMask) { return make(); }

// Locks the store until the end of the enclosing scope. The mutex is recursive because locked
// methods call one another, as calendars() reaches the store through calendarsForEntityType().
#define STORE_LOCK std::lock_guard<std::recursive_mutex> storeGuard(impl_->lock)

EKAuthorizationStatus EKEventStore::authorizationStatusForEntityType(EKEntityType entityType) {
    if (!systemAsksForAccess())
        return entityType == EKEntityTypeEvent ? EKAuthorizationStatusAuthorized : EKAuthorizationStatusRestricted;
    // A plain conversion of number to number, so the two enumerations must list their states in
    // the same order.
    return EKAuthorizationStatus(Device::current().accessStatus(serviceOf(entityType)));
}

void EKEventStore::requestAccessToEntityTypeCompletion(EKEntityType entityType,
                                                       EKEventStoreRequestAccessCompletionHandler completion) {
    auto answer = [completion, entityType](bool granted) {
        if (!completion) return;
        // The handler runs on a global queue and not on the caller's thread, also when the answer
        // is already known. The error lives in the block, so the handler may use the pointer just
        // during the call.
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [completion, granted, entityType] {
            if (granted) {
                completion(true, nullptr);
            } else {
                NSError e = NSError::make(EKErrorDomain, EKErrorEventStoreNotAuthorized,
                                          entityType == EKEntityTypeReminder ? "Access to reminders was not granted."
                                                                             : "Access to the calendar was not granted.");
                completion(false, &e);
            }
        });
    };
    // A stored answer answers at once; otherwise the one question for the service, which every
    // request made while it shows shares.
    EKAuthorizationStatus status = authorizationStatusForEntityType(entityType);
    if (status != EKAuthorizationStatusNotDetermined) {
        answer(status == EKAuthorizationStatusAuthorized);
        return;
    }
    Device::current().requestAccess(serviceOf(entityType), answer);
}

std::string EKEventStore::eventStoreIdentifier() const { return "local:" + impl_->file.path; }

std::vector<Ref<EKSource>> EKEventStore::sources() {
    STORE_LOCK;
    // Sources are shared by both kinds of calendars, so access to either one is enough.
    if (!Impl::accessGranted(EKEntityTypeEvent) && !Impl::accessGranted(EKEntityTypeReminder)) return {};
    impl_->loadCalendars();
    return impl_->sources;
}

Ref<EKSource> EKEventStore::sourceWithIdentifier(const std::string& identifier) {
    for (auto& s : sources())
        if (s->sourceIdentifier == identifier) return s;
    return nullptr;
}

std::vector<Ref<EKCalendar>> EKEventStore::calendars() { return calendarsForEntityType(EKEntityTypeEvent); }

std::vector<Ref<EKCalendar>> EKEventStore::calendarsForEntityType(EKEntityType entityType) {
    STORE_LOCK;
    return impl_->calendarsFor(entityType);
}

Ref<EKCalendar> EKEventStore::calendarWithIdentifier(const std::string& identifier) {
    STORE_LOCK;
    // A kind without access contributes an empty list, so its calendars cannot be found by their
    // identifier either.
    for (auto t : {EKEntityTypeEvent, EKEntityTypeReminder})
        for (auto& c : impl_->calendarsFor(t))
            if (c->calendarIdentifier() == identifier) return c;
    return nullptr;
}

Ref<EKCalendar> EKEventStore::defaultCalendarForNewEvents() {
    STORE_LOCK;
    if (!Impl::accessGranted(EKEntityTypeEvent)) return nullptr;
    impl_->loadCalendars();
    // The stored default is used when it still exists and can be written; otherwise the first
    // writable event calendar in the list takes its place, and null means that there is none.
    if (auto c = impl_->calendarForRow(impl_->defaultEvents); c && c->allowsContentModifications()) return c;
    for (auto& c : impl_->calendarsFor(EKEntityTypeEvent))
        if (c->allowsContentModifications()) return c;
    return nullptr;
}

Ref<EKCalendar> EKEventStore::defaultCalendarForNewReminders() {
    STORE_LOCK;
    if (!Impl::accessGranted(EKEntityTypeReminder)) return nullptr;
    impl_->loadCalendars();
    if (auto c = impl_->calendarForRow(impl_->defaultReminders); c && c->allowsContentModifications()) return c;
    for (auto& c : impl_->calendarsFor(EKEntityTypeReminder))
        if (c->allowsContentModifications()) return c;
    return nullptr;
}

// Checks a calendar before it is written and also completes the caller's object: a missing source,
// colour or identifier is filled in. Callers may therefore use calendar->source without a test
// once it has returned true.
bool EKEventStore::Impl::checkCalendar(const Ref<EKCalendar>& calendar, NSError* error) {
    if (!calendar) {
        EKSetError(error, EKErrorNoCalendar, "No calendar.");
        return false;
    }
    EKEntityType type = Impl::entityOf(*calendar);
    if (!Impl::accessGranted(type)) {
        EKSetError(error, EKErrorEventStoreNotAuthorized, "Access to the calendar store was not granted.");
        return false;
    }
    if (file.refuseChange(error)) return false;
    loadCalendars();
    if (calendar->store.lock().get() != self) {
        EKSetError(error, EKErrorObjectBelongsToDifferentStore, "The calendar belongs to another store.");
        return false;
    }
    if (calendar->isImmutable()) {
        EKSetError(error, EKErrorCalendarIsImmutable, "The calendar cannot be changed.");
        return false;
    }
    if (!calendar->source) calendar->source = sources.empty() ? nullptr : sources.front();
    if (!calendar->source) {
        EKSetError(error, EKErrorCalendarHasNoSource, "The calendar has no source.");
        return false;
    }
    if (!calendar->CGColor) calendar->CGColor = CGColorCreateGenericRGB(0.35, 0.34, 0.84, 1);
    // Just new and staged calendars without an identifier are given one; a stored calendar keeps
    // what it has.
    if (calendar->rowID <= 0 && calendar->calendarIdentifier_.empty()) calendar->calendarIdentifier_ = EKNewIdentifier();
    return true;
}

// Inserts when `row` is 0 and updates that row otherwise. It opens no transaction and writes no
// change log entry; both are left to the caller. sourceRow is passed separately because the
// calendar's source may still carry a temporary id during a commit.
bool EKEventStore::Impl::writeCalendar(const EKCalendar& calendar, long long sourceRow, long long row) {
    noteOwnChange(std::nullopt);
    // The kept properties are ?10 in both statements and the row is ?9 just in the update, so one
    // set of bindings serves both.
    const char* sql = row == 0 ? "INSERT INTO calendars(identifier, source_id, title, entity, type, color, immutable, "
                                 "subscribed, kept) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?10)"
                               : "UPDATE calendars SET identifier = ?1, source_id = ?2, title = ?3, entity = ?4, "
                                 "type = ?5, color = ?6, immutable = ?7, subscribed = ?8, kept = ?10 WHERE id = ?9";
    return file.run(sql, [&](sqlite3_stmt* s) {
        bindText(s, 1, calendar.calendarIdentifier_);
        sqlite3_bind_int64(s, 2, sourceRow);
        bindText(s, 3, calendar.title);
        sqlite3_bind_int(s, 4, (int)entityOf(calendar));
        sqlite3_bind_int(s, 5, calendar.type_);
        bindText(s, 6, colorText(calendar.CGColor));
        sqlite3_bind_int(s, 7, calendar.immutable_);
        sqlite3_bind_int(s, 8, calendar.subscribed_);
        if (row != 0) sqlite3_bind_int64(s, 9, row);
        // Nothing kept is no text: NULL.
        if (!calendar.keptProperties_.empty()) bindText(s, 10, calendar.keptProperties_);
        else sqlite3_bind_null(s, 10);
    });
}

bool EKEventStore::Impl::stageCalendar(const Ref<EKCalendar>& calendar, NSError* error) {
    noteOwnChange(std::nullopt);
    if (!checkCalendar(calendar, error)) return false;
    if (calendar->rowID < 0) return true; // staged already
    if (calendar->rowID > 0) {
        // A stored calendar is listed once however often it is staged. The commit writes the
        // object as it is at that time, so later edits are included.
        if (std::find(stagedCalendarUpdates.begin(), stagedCalendarUpdates.end(), calendar) == stagedCalendarUpdates.end())
            stagedCalendarUpdates.push_back(calendar);
        return true;
    }
    calendar->rowID = newRowID();
    stagedCalendars.push_back(calendar);
    // Listed right away, so that checkItem() accepts items for it and they can be committed
    // together with it.
    calendars.push_back(calendar);
    return true;
}

// There is one source per type: an existing one, stored or staged, is returned whatever its title
// is, and `title` counts just for a new one. Null means that the file refuses changes.
Ref<EKSource> EKEventStore::Impl::stageSource(EKSourceType type, const std::string& title) {
    noteOwnChange(std::nullopt);
    if (file.refuseChange(nullptr)) return nullptr;
    loadCalendars();
    for (auto& s : sources)
        if (s->sourceType == type) return s;
    auto s = std::make_shared<EKSource>();
    s->sourceIdentifier = EKNewIdentifier();
    s->title = title;
    s->sourceType = type;
    s->store = self->weak_from_this();
    s->rowID = newRowID();
    stagedSources.push_back(s);
    sources.push_back(s);
    return s;
}

// Runs inside the transaction of commitChanges() and records the real row for each temporary id.
// Sources are written before calendars, since calendars refer to them. False makes the caller roll
// everything back.
bool EKEventStore::Impl::writeStaged(std::map<long long, long long>& rows, std::string* madeElsewhere) {
    for (auto& s : stagedSources) {
        long long row = 0;
        const int rc = file.readFirst("SELECT id FROM sources WHERE type = ?1 ORDER BY id LIMIT 1",
                                      [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, (int)s->sourceType); },
                                      [&](sqlite3_stmt* st) { row = sqlite3_column_int64(st, 0); });
        // The type is looked up again under the write lock, because another store may have added
        // such a source after this one was staged. Its row is then used and no second source is
        // made.
        if (rc == SQLITE_DONE) {
            if (!file.run("INSERT INTO sources(identifier, title, type) VALUES(?1, ?2, ?3)", [&](sqlite3_stmt* st) {
                    bindText(st, 1, s->sourceIdentifier);
                    bindText(st, 2, s->title);
                    sqlite3_bind_int(st, 3, (int)s->sourceType);
                }))
                return false;
            row = sqlite3_last_insert_rowid(file.db);
        } else if (rc != SQLITE_ROW) {
            return false;
        }
        rows[s->rowID] = row;
    }
    for (auto& c : stagedCalendars) {
        long long row = 0;
        // A calendar of the same title, kind and subscription state must not exist by now. If one
        // does, the whole commit fails and its title is reported; birthday calendars are left out
        // of the comparison.
        const int rc = file.readFirst(
            "SELECT id FROM calendars WHERE title = ?1 AND entity = ?2 AND subscribed = ?3 AND type != ?4 "
            "ORDER BY id LIMIT 1",
            [&](sqlite3_stmt* st) {
                bindText(st, 1, c->title);
                sqlite3_bind_int(st, 2, (int)entityOf(*c));
                sqlite3_bind_int(st, 3, c->subscribed_);
                sqlite3_bind_int(st, 4, EKCalendarTypeBirthday);
            },
            [&](sqlite3_stmt* st) { row = sqlite3_column_int64(st, 0); });
        if (rc == SQLITE_ROW) {
            // Its items would join another's, whose UIDs the caller never looked up.
            *madeElsewhere = c->title;
            return false;
        }
        if (rc != SQLITE_DONE) return false;
        // A source with a temporary id was given its row by the loop above.
        const long long source = c->source->rowID < 0 ? rows[c->source->rowID] : c->source->rowID;
        if (!writeCalendar(*c, source, 0)) return false;
        row = sqlite3_last_insert_rowid(file.db);
        rows[c->rowID] = row;
    }
    for (auto& c : stagedCalendarUpdates)
        if (!writeCalendar(*c, c->source->rowID, c->rowID)) return false;
    return true;
}

void EKEventStore::Impl::dropPendingOf(long long calendarRow) {
    noteOwnChange(std::nullopt);
    for (auto it = pending.begin(); it != pending.end();) {
        // Pending removals hold no row and therefore no calendar to compare, so they stay in the
        // map.
        if (it->second.row && it->second.row->calendarID == calendarRow) {
            unindexPending(it->first, it->second);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

void EKEventStore::Impl::unstageCalendar(const Ref<EKCalendar>& calendar) {
    noteOwnChange(std::nullopt);
    stagedCalendars.erase(std::remove(stagedCalendars.begin(), stagedCalendars.end(), calendar), stagedCalendars.end());
    // Needs the temporary row to find the calendar's items, so the row is set to 0 afterwards. The
    // lists are then built anew without the calendar.
    dropPendingOf(calendar->rowID);
    calendar->rowID = 0;
    calendarsLoaded = false;
    loadCalendars();
}

void EKEventStore::Impl::forgetStaged() {
    noteOwnChange(std::nullopt);
    // With row 0 the objects count as never saved and can be staged or saved again. The lists
    // still hold them until they are read again, which reset() does next.
    for (auto& c : stagedCalendars) c->rowID = 0;
    for (auto& s : stagedSources) s->rowID = 0;
    stagedCalendars.clear();
    stagedSources.clear();
    stagedCalendarUpdates.clear();
}

bool EKEventStore::saveCalendarCommitError(const Ref<EKCalendar>& calendar, bool, NSError* error) {
    STORE_LOCK;
    Impl& m = *impl_;
    if (!m.checkCalendar(calendar, error)) return false;
    // A calendar staged by the import, or of a source staged, is written with the pending changes.
    if (calendar->rowID < 0 || calendar->source->rowID < 0) return m.stageCalendar(calendar, error);
    // Calendars are written at once, in a transaction of their own.
    std::string failure;
    // Pending item changes are not part of this transaction and stay pending, whether it succeeds
    // or not.
    if (!exec(m.file.db, "BEGIN IMMEDIATE", &failure)) {
        EKSetError(error, EKErrorInternalFailure, "The calendar store is busy: " + failure);
        return false;
    }
    bool ok = m.writeCalendar(*calendar, calendar->source->rowID, calendar->rowID);
    // Read before logChange(), as a later insert on the connection would change the value.
    long long row = ok && calendar->rowID == 0 ? sqlite3_last_insert_rowid(m.file.db) : calendar->rowID;
    if (ok) ok = m.file.logChange();
    if (ok) ok = exec(m.file.db, "COMMIT", &failure);
    if (!ok) {
        exec(m.file.db, "ROLLBACK", nullptr);
        EKSetError(error, EKErrorInternalFailure, "The calendar could not be saved.");
        return false;
    }
    // Assigned just after COMMIT, so a calendar whose insert failed is still new and a second
    // attempt inserts it again.
    calendar->rowID = row;
    m.calendarsLoaded = false;
    m.calendars.push_back(calendar); // keeps the object when the list is read again
    m.loadCalendars();
    EKChangeWatcher::committed(m.file.path, this);
    return true;
}

bool EKEventStore::removeCalendarCommitError(const Ref<EKCalendar>& calendar, bool, NSError* error) {
    STORE_LOCK;
    Impl& m = *impl_;
    if (!calendar || calendar->rowID == 0 || calendar->store.lock().get() != this) {
        EKSetError(error, EKErrorObjectNotFound, "The calendar is not in this store.");
        return false;
    }
    if (calendar->rowID < 0) {
        // Staged: nothing of it is in the file.
        m.unstageCalendar(calendar);
        return true;
    }
    if (!Impl::accessGranted(Impl::entityOf(*calendar))) {
        EKSetError(error, EKErrorEventStoreNotAuthorized, "Access to the calendar store was not granted.");
        return false;
    }
    if (calendar->isImmutable() || calendar->type() == EKCalendarTypeBirthday) {
        EKSetError(error, EKErrorCalendarIsImmutable, "The calendar cannot be removed.");
        return false;
    }
    if (m.file.refuseChange(error)) return false;
    std::string failure;
    bool ok = exec(m.file.db, "BEGIN IMMEDIATE", &failure);
    // The items go together with their calendar in one transaction, so none can be left pointing
    // to a calendar that is not there. After a failed step the remaining statements are not run.
    for (const char* sql : {"DELETE FROM items WHERE calendar_id = ?1", "DELETE FROM calendars WHERE id = ?1"})
        ok = ok && m.file.run(sql, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, calendar->rowID); });
    if (ok) ok = m.file.settleAlarmLists();
    if (ok) ok = m.file.logChange();
    if (ok) ok = exec(m.file.db, "COMMIT", &failure);
    if (!ok) {
        exec(m.file.db, "ROLLBACK", nullptr);
        EKSetError(error, EKErrorInternalFailure, "The calendar could not be removed.");
        return false;
    }
    // Pending changes to items of this calendar have lost their rows; left in place, the next
    // commit would report each as changed elsewhere and would write new items into a calendar that
    // no longer exists.
    m.dropPendingOf(calendar->rowID);
    std::erase(m.stagedCalendarUpdates, calendar);
    m.calendarsLoaded = false;
    m.loadCalendars();
    EKChangeWatcher::committed(m.file.path, this);
    return true;
}

Ref<EKSource> EKEventStoreEnsureSource(const Ref<EKEventStore>& store, EKSourceType type, const std::string& title) {
    if (!store) return nullptr;
    std::lock_guard<std::recursive_mutex> g(store->impl().lock);
    return store->impl().stageSource(type, title);
}

bool EKEventStoreStageCalendar(const Ref<EKEventStore>& store, const Ref<EKCalendar>& calendar, NSError* error) {
    if (!store) return false;
    std::lock_guard<std::recursive_mutex> g(store->impl().lock);
    return store->impl().stageCalendar(calendar, error);
}

// Takes no lock, so it can be called from another thread while the store is busy. The lists are
// read again at the next loadCalendars().
void EKEventStoreCalendarsChangedElsewhere(EKEventStore& store) { store.impl().calendarsChangedElsewhere = true; }

void EKEventStore::refreshSourcesIfNecessary() {
    STORE_LOCK;
    impl_->calendarsLoaded = false;
    impl_->loadCalendars();
}

bool EKEventStore::saveEventSpanError(const Ref<EKEvent>& event, EKSpan span, NSError* error) {
    return saveEventSpanCommitError(event, span, true, error);
}

bool EKEventStore::saveEventSpanCommitError(const Ref<EKEvent>& event, EKSpan span, bool commit, NSError* error) {
    STORE_LOCK;
    return impl_->saveEvent(event, span, commit, error);
}

bool EKEventStore::removeEventSpanError(const Ref<EKEvent>& event, EKSpan span, NSError* error) {
    return removeEventSpanCommitError(event, span, true, error);
}

bool EKEventStore::removeEventSpanCommitError(const Ref<EKEvent>& event, EKSpan span, bool commit, NSError* error) {
    STORE_LOCK;
    return impl_->removeEvent(event, span, commit, error);
}

bool EKEventStore::saveReminderCommitError(const Ref<EKReminder>& reminder, bool commit, NSError* error) {
    STORE_LOCK;
    return impl_->saveReminder(reminder, commit, error);
}

bool EKEventStore::removeReminderCommitError(const Ref<EKReminder>& reminder, bool commit, NSError* error) {
    STORE_LOCK;
    return impl_->removeReminder(reminder, commit, error);
}

bool EKEventStore::commit(NSError* error) {
    STORE_LOCK;
    return impl_->commitChanges(error);
}

void EKEventStore::reset() {
    STORE_LOCK;
    // Objects saved since the last commit keep their temporary ids, but nothing is pending for
    // them any more. Saving or removing such an object afterwards is refused as not found.
    impl_->clearPending();
    impl_->forgetStaged();
    impl_->calendarsLoaded = false;
    impl_->loadCalendars();
}

bool EKEventStore::hasPendingChanges() {
    STORE_LOCK;
    return !impl_->pending.empty() || !impl_->stagedCalendars.empty() || !impl_->stagedSources.empty() ||
           !impl_->stagedCalendarUpdates.empty();
}

// --- Records made for a store ---

Ref<EKEvent> EKEvent::eventWithEventStore(const Ref<EKEventStore>& eventStore) {
    auto e = std::make_shared<EKEvent>();
    e->editRecord().store = eventStore;
    // saveEvent() uses these identifiers for the new row, so what the application reads before
    // saving is still right afterwards.
    e->editRecord().localIdentifier = EKNewIdentifier();
    e->editRecord().externalIdentifier = e->record().localIdentifier;
    e->timeZone = NSTimeZone::defaultTimeZone();
    return e;
}

Ref<EKReminder> EKReminder::reminderWithEventStore(const Ref<EKEventStore>& eventStore) {
    auto r = std::make_shared<EKReminder>();
    r->editRecord().store = eventStore;
    r->editRecord().localIdentifier = EKNewIdentifier();
    r->editRecord().externalIdentifier = r->record().localIdentifier;
    return r;
}

Ref<EKCalendar> EKCalendar::calendarForEntityTypeEventStore(EKEntityType entityType, const Ref<EKEventStore>& eventStore) {
    auto c = std::make_shared<EKCalendar>();
    c->store = eventStore;
    c->allowedEntityTypes_ = entityType == EKEntityTypeReminder ? EKEntityMaskReminder : EKEntityMaskEvent;
    c->CGColor = CGColorCreateGenericRGB(0.35, 0.34, 0.84, 1);
    // Without access to the store, sources() is empty and the calendar stays without a source;
    // checkCalendar() then supplies one at saving time, if there is any.
    if (eventStore)
        for (auto& s : eventStore->sources())
            if (s->sourceType == EKSourceTypeLocal) {
                c->source = s;
                break;
            }
    return c;
}

Ref<EKCalendar> EKCalendar::calendarWithEventStore(const Ref<EKEventStore>& eventStore) {
    return calendarForEntityTypeEventStore(EKEntityTypeEvent, eventStore);
}

bool EKEventStoreCheckCanChange(EKEventStore& store, NSError* error) {
    std::lock_guard<std::recursive_mutex> g(store.impl().lock);
    return !store.impl().file.refuseChange(error);
}

void EKEventStoreCheckBeside(EKEventStore& store) {
    std::lock_guard<std::recursive_mutex> g(store.impl().lock);
    store.impl().file.checkBeside();
}

// Runs several reads within one read transaction, so they see the same state of the file even when
// another store commits in between. When a transaction is already open the reads join it and its
// opener ends it, which makes nested calls possible. If none can be begun, the reads still run,
// each seeing the file at its own time.
void EKEventStoreReadTogether(EKEventStore& store, const std::function<void()>& reads) {
    std::lock_guard<std::recursive_mutex> g(store.impl().lock);
    EKStoreFile& file = store.impl().file;
    const bool together = file.open(nullptr) && file.db && sqlite3_get_autocommit(file.db) &&
                          exec(file.db, "BEGIN DEFERRED", nullptr);
    reads();
    // The connection may have gone meanwhile (a store found damaged is closed).
    if (together && file.db && !sqlite3_get_autocommit(file.db)) exec(file.db, "COMMIT", nullptr);
}

void EKSetFillingSubscriptions(EKEventStore& store, bool on) {
    std::lock_guard<std::recursive_mutex> g(store.impl().lock);
    store.impl().fillingSubscriptions = on;
}

namespace {

// What makes an item of a new fetch the same as a stored one: its kind, its uid and, for a
// detached occurrence, its place in the series. The place of other rows is not set, so a series
// and its occurrences with the same uid have different keys.
EKRefresh::Key refreshKey(const EKRow& r) {
    EKRefresh::Key k;
    k.kind = r.kind;
    k.uid = r.uid;
    k.detached = r.seriesID != 0;
    if (k.detached) k.occurrence = r.occurrence;
    return k;
}


// An item's kept lines without its dates of record, which a feed may write anew at each fetch
// of items that did not change.
std::string keptWithoutDates(const EKRow& r) {
    return EKKeptAfterEdit(r.kept.value_or(""), {"CREATED", "LAST-MODIFIED", "DTSTAMP"}, false);
}

// Whether two rows hold the same item as a file gives it: every column but the row's own
// (id, identifier, stamp), its dates of creation and change (as columns and as kept lines),
// and the series end, which the commit works out from the rest.
bool sameItem(const EKRow& a, const EKRow& b) {
    return a.kind == b.kind && a.uid == b.uid && a.calendarID == b.calendarID && a.seriesID == b.seriesID &&
           a.title == b.title && a.location == b.location && a.notes == b.notes && a.url == b.url &&
           a.start == b.start && a.end == b.end && a.allDay == b.allDay && a.tz == b.tz &&
           a.occurrence == b.occurrence && a.placeKept == b.placeKept && a.rules == b.rules && a.exdates == b.exdates &&
           a.extraDates == b.extraDates &&
           a.availability == b.availability && a.status == b.status &&
           encodedComponents(a.due) == encodedComponents(b.due) &&
           encodedComponents(a.startComponents) == encodedComponents(b.startComponents) &&
           a.completed == b.completed && a.completion == b.completion && a.priority == b.priority &&
           EKEncodeAlarms(a.alarms) == EKEncodeAlarms(b.alarms) && a.datesSet == b.datesSet &&
           (a.kept.value_or("") == b.kept.value_or("") || keptWithoutDates(a) == keptWithoutDates(b));
}

} // namespace

// First half of a refresh. The stored items of the calendars are staged as removed and remembered
// in `refresh`; the caller then saves the fetched items as new ones, and EKFinishRefresh() matches
// the two. Committing without that second step would delete every item and insert it again under a
// new row and identifier.
void EKBeginRefresh(EKEventStore& store, const std::vector<Ref<EKCalendar>>& calendars, EKRefresh* refresh) {
    EKEventStore::Impl& m = store.impl();
    std::lock_guard<std::recursive_mutex> g(m.lock);
    if (!m.file.open(nullptr)) return;
    for (const Ref<EKCalendar>& c : calendars) {
        // A calendar given twice is handled once. Its row is noted even when it has no stored
        // items, since the second half counts new items just in noted calendars.
        if (!c || c->rowID == 0 || !refresh->calendarIDs.insert(c->rowID).second) continue;
        // Series before their detached occurrences, each kind in row order.
        for (EKRow& r : m.file.queryRows("calendar_id = ?1 ORDER BY series_id IS NOT NULL, id",
                                    [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, c->rowID); })) {
            if (m.pending.count(r.id)) continue; // changed here already: not the stored item
            m.stage(r.id, std::nullopt, nullptr, r.stamp);
            refresh->kept[refreshKey(r)].push_back(std::move(r));
        }
    }
}

// Second half: each new pending row is matched with a remembered one. Equal rows lead to no write
// at all, differing ones become an update of the old row, unmatched new ones stay inserts, and
// remembered rows left over stay removed. It changes the pending state alone; the commit is up to
// the caller.
EKRefresh::Counts EKFinishRefresh(EKEventStore& store, EKRefresh& refresh) {
    EKEventStore::Impl& m = store.impl();
    std::lock_guard<std::recursive_mutex> g(m.lock);
    EKRefresh::Counts counts;
    // The new rows of the calendars in the order they were saved (temporary ids count down),
    // series and single items before detached occurrences.
    std::vector<long long> fresh;
    for (auto& [id, p] : m.pending)
        if (id < 0 && p.row && refresh.calendarIDs.count(p.row->calendarID)) fresh.push_back(id);
    // Temporary ids count down, so -1 was saved before -2 and the larger id comes first. Series
    // must precede their occurrences, which look up their series' match in seriesOf.
    std::sort(fresh.begin(), fresh.end(), [&](long long a, long long b) {
        const bool da = m.pending.at(a).row->seriesID != 0, db = m.pending.at(b).row->seriesID != 0;
        return da != db ? db : a > b;
    });
    std::map<long long, long long> seriesOf; // new series row -> the kept row it became
    std::set<EKRefresh::Key> seen;
    for (long long id : fresh) {
        EKRow row = *m.pending.at(id).row;
        // Example: stored series 40 with occurrence 41 comes in again as -1 and -2, where -2 names
        // -1 as its series. After -1 is matched, -2 is given 40 as its series and can equal 41. If
        // both are equal, all four pending entries vanish and nothing is written.
        if (row.seriesID < 0)
            if (auto became = seriesOf.find(row.seriesID); became != seriesOf.end()) row.seriesID = became->second;
        const EKRefresh::Key key = refreshKey(row);
        // The same key came earlier in this fetch. The row is still processed and takes the next
        // remembered row with that key, if there is one.
        if (!seen.insert(key).second) ++counts.repeated;
        auto kept = refresh.kept.find(key);
        if (kept == refresh.kept.end() || kept->second.empty()) {
            // Added: under its series' kept row when that series was matched.
            if (row.seriesID != m.pending.at(id).row->seriesID) m.stage(id, row);
            ++counts.added;
            continue;
        }
        // Rows with the same key are used up in the order in which they were read, each for one
        // new item.
        EKRow old = std::move(kept->second.front());
        kept->second.erase(kept->second.begin());
        if (row.seriesID == 0) seriesOf[id] = old.id;
        // Taken out of the series index first, which needs the row that the next line erases.
        m.unindexPending(id, m.pending.at(id));
        m.pending.erase(id);
        if (sameItem(old, row)) {
            // Nothing to write: the kept row's pending removal goes too.
            m.pending.erase(old.id);
            ++counts.unchanged;
            continue;
        }
        // The stored row keeps its id, its identifier and its creation date, so what applications
        // remember of the item goes on working; everything else comes from the fetch.
        row.id = old.id;
        row.identifier = old.identifier;
        row.created = old.created;
        // This replaces the removal that EKBeginRefresh() staged and keeps its base stamp. If
        // another store changed the row during the fetch, the commit drops this update.
        m.stage(old.id, std::move(row));
        ++counts.changed;
    }
    // What no new item matched is no longer in the feed. Its removal is already staged, so it just
    // has to be counted.
    for (auto& [key, rows] : refresh.kept) counts.removed += (long)rows.size();
    refresh.kept.clear();
    return counts;
}

bool EKAddExceptionDate(EKEventStore& store, const EKEvent& series, NSDate date) {
    return store.impl().addExceptionDate(series, date);
}

bool EKTakeAwayOccurrences(EKEventStore& store, const EKEvent& series,
                           const std::vector<std::pair<NSDate, std::optional<NSDate>>>& places) {
    return store.impl().takeAwayOccurrences(series, places);
}

std::vector<std::pair<NSDate, std::optional<NSDate>>> EKExtraDatesOfEvent(const EKEvent& e) {
    auto s = e.record().store.lock();
    // An event that was never saved, or whose store is gone, has no row to ask; the dates that
    // were copied with it are used. A detached occurrence is answered with the dates of its
    // series.
    if (!s || e.rowID == 0) return e.record().copiedExtraDates;
    return s->impl().extraDatesOfRow(e.record().seriesRowID != 0 ? e.record().seriesRowID : e.rowID);
}

std::vector<NSDate> EKAddExtraDates(EKEventStore& store, const EKEvent& series,
                                    const std::vector<std::pair<NSDate, NSDate>>& dates) {
    return store.impl().addExtraDates(series, dates);
}

bool EKCalendarItem::refresh() {
    auto s = record().store.lock();
    // Without a living store nothing can be compared. Just an item that was never saved is then
    // still right as it is.
    if (!s) return rowID == 0;
    return s->impl().refreshItem(*this);
}

bool EKCalendarItem::refreshIfStale() {
    auto s = record().store.lock();
    if (!s) return rowID == 0;
    return s->impl().refreshStaleItem(*this);
}

std::string EKCalendarItem::keptLines() const {
    // Kept lines are fetched the first time they are asked for and then held by the item. The held
    // text also goes into the row at the next save (rowFromItem).
    if (keptLines_) return *keptLines_;
    auto s = record().store.lock();
    if (!s || rowID == 0) return "";
    keptLines_ = s->impl().keptLinesOfRow(rowID);
    return *keptLines_;
}

bool EKCalendarItem::isCurrent() const {
    auto s = record().store.lock();
    if (!s) return rowID == 0;
    return s->impl().itemStampIsCurrent(*this);
}
