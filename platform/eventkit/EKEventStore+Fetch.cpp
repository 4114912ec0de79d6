// Fetches of EKEventStore: events of a range, reminders, items by identifier, and what the
// iCalendar writer reads.
//
// Fetches read only rows that can overlap the range: single events by their start (an index on
// start, widened by the longest single event there is), series by their last end (an index on
// series_end). Series are expanded by libical in their own zone.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <sqlite3.h>
#include "addressbook/ABAddressBook.h"
#include "eventkit/EKEventStoreImpl.h"
#include "eventkit/EKFetchArena.h"
#include "eventkit/EKInternal.h"
#include "foundation/Dispatch.h"
#include "foundation/FlatIndex.h"
#include "foundation/NSTimeZone.h"

using namespace EKStoreSQL;

namespace {

// Ranges of stored time that hold every floating time of a moment range.
double widenedFrom(double from) { return from - kEKFloatingSlack; }
double widenedTo(double to) { return to + kEKFloatingSlack; }

// The texts of a fetch's items, one of each: equal titles and places of different rows share
// one text. The table holds the items' own texts, so a title seen first is neither copied nor
// kept twice. The texts lie in the order they came, under a flat index: a calendar of distinct
// titles pays little more than their hashing, and letting the texts go at the end walks them in
// the order they were made.
class SharedTexts {
public:
    void share(EKText& t) {
        if (t.empty()) return;
        if (const EKText* held = heldOr(t.str(), [&] { return t; })) t = *held;
    }
    void share(EKOptionalText& t) {
        if (!t || t->empty()) return;
        if (const EKText* held = heldOr(*t, [&] { return t.shared(); })) t = EKOptionalText(*held);
    }

private:
    // The text held equal to `text`; else null, with the one `made` gives held from now on.
    template <class Make>
    const EKText* heldOr(std::string_view text, Make made) {
        const uint32_t count = uint32_t(texts_.size());
        const uint32_t place = index_.placeOr(uint32_t(std::hash<std::string_view>{}(text)), count,
                                              [&](uint32_t at) { return texts_[at].str() == text; });
        if (place != count) return &texts_[place];
        texts_.push_back(made());
        return nullptr;
    }
    std::vector<EKText> texts_;
    FlatIndex index_;
};

} // namespace

std::set<long long> EKEventStore::Impl::calendarRows(const std::optional<std::vector<Ref<EKCalendar>>>& cals, EKEntityType t) {
    std::set<long long> rows;
    if (cals) {
        for (auto& c : *cals)
            if (c && c->store.lock().get() == self && entityOf(*c) == t) rows.insert(c->rowID);
    } else {
        for (auto& c : calendarsFor(t)) rows.insert(c->rowID);
    }
    return rows;
}

bool EKEventStore::Impl::fetchEvents(const EKEventPredicate& p, std::vector<Ref<EKEvent>>& out) {
    if (!accessGranted(EKEntityTypeEvent) || !file.open(nullptr)) return true;
    file.readFailure.clear();
    loadCalendars();
    std::set<long long> cals = calendarRows(p.calendars, EKEntityTypeEvent);
    if (cals.empty()) return file.readFailure.empty();
    double from = p.start.timeIntervalSinceReferenceDate(), to = p.end.timeIntervalSinceReferenceDate();
    if (!(to > from)) return true;
    double longest = file.metaReal("longest_single");
    SharedTexts texts;
    // The fetch's events as the rows and walks give them: single events made, and occurrences
    // of series as their dates and the event of their series (a model). They are handed out in
    // the order compareStartDateWithEvent gives, those of one start in the order listed, and
    // each occurrence is made then, so that they lie in that order in the arena: a pass over
    // the answer by start, and letting it go, read memory in order.
    static constexpr uint32_t kMade = UINT32_MAX;
    struct Listed {
        double start, end;
        uint32_t model; // in `models`, or kMade: made[at]
        uint32_t at;
        char allDay;
    };
    std::vector<Listed> listed;
    std::vector<Ref<EKEvent>> made, models;
    const auto listMade = [&](Ref<EKEvent>&& e) {
        listed.push_back({e->startDate.timeIntervalSinceReferenceDate(), 0, kMade, uint32_t(made.size()), e->allDay});
        made.push_back(std::move(e));
    };
    // `own`: the row itself when the fetch may give it away (as read from the file): an event
    // without alarms takes its texts instead of copies of them.
    const auto eventOf = [&](const EKRow& r, EKRow* own) {
        Ref<EKEvent> e = own && own->alarms.empty() ? exportedEventFromRow(std::move(*own), nullptr)
                                                    : eventFromRow(r, std::nullopt, nullptr);
        texts.share(e->title);
        texts.share(e->location);
        return e;
    };
    // The places of the detached occurrences of every stored series the range reads, by series,
    // from one query (a fetch of some rows, and a series changed and not saved, ask for their own). It runs at the first series,
    // while the range's statement is open, so in the same read of the store.
    std::unordered_map<long long, std::vector<double>> detachedPlaces;
    bool detachedRead = false;
    const auto readDetachedPlaces = [&] {
        detachedRead = true;
        // Both counts come from indexes alone. Most stores hold few detached occurrences, or
        // none: when they are no more than the series that end after the range begins, all of
        // them are read through their own index, and those of other series go unused.
        // Otherwise those series' ones are found through the series index alone (series that
        // start after the range too, which no walk asks for): a row of each series is never read
        // for its start.
        long long detached = 0, series = 0;
        const auto count = [](long long& into) { return [&into](sqlite3_stmt* s) { into = sqlite3_column_int64(s, 0); }; };
        const auto bindFrom = [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, widenedFrom(from)); };
        int rc = file.readFirst("SELECT count(*) FROM items WHERE series_id IS NOT NULL", nullptr, count(detached));
        if (rc == SQLITE_ROW && detached > 0)
            rc = file.readFirst("SELECT count(*) FROM items WHERE kind = 0 AND repeating = 1 AND series_end > ?1", bindFrom,
                                count(series));
        if (rc != SQLITE_ROW) {
            if (rc != -1) file.readFailed();
            return;
        }
        if (detached == 0) return;
        sqlite3_stmt* s = detached <= series
                              ? file.statement("SELECT id, series_id, occurrence FROM items WHERE series_id IS NOT NULL")
                              : file.statement("SELECT id, series_id, occurrence FROM items WHERE series_id IN (SELECT id "
                                               "FROM items WHERE kind = 0 AND repeating = 1 AND series_end > ?1)");
        if (!s) return;
        if (detached > series) bindFrom(s);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (!pending.count(sqlite3_column_int64(s, 0)))
                detachedPlaces[sqlite3_column_int64(s, 1)].push_back(sqlite3_column_double(s, 2));
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) file.readFailed();
    };
    const auto detachedPlacesOf = [&](long long series, std::vector<double>& places) {
        // A series changed here and not saved may have come into the range only now.
        if (p.rows || pending.count(series)) {
            for (auto& d : detachedOf(series, false)) places.push_back(d.occurrence);
            return;
        }
        if (!detachedRead) readDetachedPlaces();
        if (auto found = detachedPlaces.find(series); found != detachedPlaces.end())
            places.insert(places.end(), found->second.begin(), found->second.end());
        if (auto found = pendingBySeries.find(series); found != pendingBySeries.end())
            for (long long id : found->second) places.push_back(pending.at(id).row->occurrence);
    };
    auto visit = [&](const EKRow& r, EKRow* own) {
        if (!cals.count(r.calendarID)) return;
        if (p.rows && !p.rows->count(r.id) && !(r.seriesID != 0 && p.rows->count(r.seriesID))) return;
        if (!r.repeating()) {
            double s = EKMomentFromStored(r.start, r.tz).timeIntervalSinceReferenceDate();
            double e = EKMomentFromStored(r.start + storedDuration(r), r.tz).timeIntervalSinceReferenceDate();
            if (s < to && (e > from || (e <= s && s >= from))) listMade(eventOf(r, own));
            return;
        }
        // Detached occurrences take their own places: the row is copied only for those (or to
        // sort its exception dates).
        std::vector<double> places;
        detachedPlacesOf(r.id, places);
        std::optional<EKRow> withPlaces;
        if (!places.empty() || !std::is_sorted(r.exdates.begin(), r.exdates.end())) {
            withPlaces.emplace(r);
            withPlaces->exdates.insert(withPlaces->exdates.end(), places.begin(), places.end());
            std::sort(withPlaces->exdates.begin(), withPlaces->exdates.end());
        }
        const EKRow& series = withPlaces ? *withPlaces : r;
        double duration = storedDuration(r);
        // One event made from the row; each occurrence is a copy of it with its own dates,
        // sharing everything else.
        uint32_t model = kMade;
        // The series' zone is looked up once: stored times of a zone are moments; floating ones
        // are clock times of the device's zone, whose offsets are read once for the walk.
        const bool inZone = !r.tz.empty() && EKZoneNamed(r.tz);
        std::optional<EKWallConverter> floating;
        if (!inZone) {
            Ref<NSTimeZone> device = NSTimeZone::defaultTimeZone();
            const bool databaseZone = !EKIsCustomZoneName(device->name());
            floating.emplace(std::move(device), databaseZone);
        }
        const auto moment = [&](double stored) { return inZone ? stored : floating->momentOfWall(stored); };
        EKExpandSeries(series, widenedFrom(from), widenedTo(to), [&](double start) {
            const double length = r.extraDates.empty() ? duration : EKOccurrenceLength(r, start, duration);
            const double st = moment(start), en = moment(start + length);
            if (!(st < to && (en > from || (length <= 0 && st >= from)))) return true;
            if (model == kMade) {
                model = uint32_t(models.size());
                models.push_back(eventOf(r, nullptr));
            }
            listed.push_back({st, en, model, 0, models[model]->allDay});
            return true;
        });
    };
    // Each row is taken as it is read: a year of a large calendar is never held as rows too. A
    // failed read fails the whole fetch, whatever was handed on before it.
    auto notPending = [&](EKRow&& r) {
        if (!pending.count(r.id)) visit(r, &r);
    };
    // Only some rows: those and their detached occurrences, named in a bound list of numbers.
    std::string onlyRows, rowList;
    if (p.rows) {
        onlyRows = " AND (id IN (SELECT value FROM json_each(?3)) OR series_id IN (SELECT value FROM json_each(?3)))";
        for (long long id : *p.rows) rowList += (rowList.empty() ? "[" : ",") + std::to_string(id);
        rowList += rowList.empty() ? "[]" : "]";
    }
    const auto bindRows = [&](sqlite3_stmt* s) {
        if (p.rows) sqlite3_bind_text(s, 3, rowList.c_str(), -1, SQLITE_TRANSIENT);
    };
    if (!file.forEachRow("kind = 0 AND repeating = 0 AND start >= ?1 AND start < ?2" + onlyRows,
                         [&](sqlite3_stmt* s) {
                             sqlite3_bind_double(s, 1, widenedFrom(from) - longest);
                             sqlite3_bind_double(s, 2, widenedTo(to));
                             bindRows(s);
                         },
                         false, notPending) ||
        !file.forEachRow("kind = 0 AND repeating = 1 AND series_end > ?1 AND start < ?2" + onlyRows,
                         [&](sqlite3_stmt* s) {
                             sqlite3_bind_double(s, 1, widenedFrom(from));
                             sqlite3_bind_double(s, 2, widenedTo(to));
                             bindRows(s);
                         },
                         false, notPending))
        return false;
    for (auto& [id, pc] : pending)
        if (pc.row && pc.row->kind == EKRowEvent) visit(*pc.row, nullptr);
    if (!file.readFailure.empty()) return false; // the detached occurrences of a series
    // The pages a whole range read went through are not held on for the next read: that one
    // reads them again, as a fresh connection does, and what the range's events take meanwhile
    // comes out of their room.
    if (!p.rows && file.db) sqlite3_db_release_memory(file.db);
    if (!p.rows) fetchBirthdays(cals, from, to, [&](Ref<EKEvent>&& e) {
        listMade(std::move(e));
        return true;
    });
    std::vector<double> starts(listed.size());
    std::vector<char> allDay(listed.size());
    for (size_t k = 0; k < listed.size(); ++k) starts[k] = listed[k].start, allDay[k] = listed[k].allDay;
    const std::vector<uint32_t> order = EKEvent::startOrder(starts, allDay);
    // The occurrences lie together in one arena, which keeps their models: an occurrence
    // borrows its series' texts and record from its model without counting them, and holds only
    // its dates, calendar and zone of its own.
    struct Arena {
        EKFetchArena* arena = nullptr;
        ~Arena() {
            if (arena) arena->finish();
        }
    } occurrences;
    if (!models.empty()) {
        occurrences.arena = EKFetchArena::make();
        for (Ref<EKEvent>& model : models) occurrences.arena->keep(model);
    }
    out.reserve(out.size() + listed.size());
    const auto place = [&](size_t k) { return order.empty() ? k : size_t(order[k]); };
    for (size_t k = 0; k < listed.size(); ++k) {
        // The list is read out of order: what comes next is asked for while this one is made,
        // and the model of the nearer ones, whose places are known by then.
        if (k + 16 < listed.size()) __builtin_prefetch(&listed[place(k + 16)]);
        if (k + 8 < listed.size())
            if (const Listed& ahead = listed[place(k + 8)]; ahead.model != kMade) __builtin_prefetch(models[ahead.model].get());
        const Listed& l = listed[place(k)];
        if (l.model == kMade) {
            out.push_back(std::move(made[l.at]));
            continue;
        }
        Ref<EKEvent> one = occurrences.arena->make<EKEvent>(*models[l.model], EKBorrow{});
        one->startDate = NSDate::dateWithTimeIntervalSinceReferenceDate(l.start);
        one->endDate = NSDate::dateWithTimeIntervalSinceReferenceDate(l.end);
        one->occurrenceDate_ = one->startDate;
        out.push_back(std::move(one));
    }
    return true;
}

void EKEventStore::Impl::fetchBirthdays(const std::set<long long>& cals, double from, double to,
                                        const std::function<bool(Ref<EKEvent>&&)>& each) {
    Ref<EKCalendar> birthdays;
    for (auto& c : calendars)
        if (c->type() == EKCalendarTypeBirthday && cals.count(c->rowID)) birthdays = c;
    if (!birthdays) return;
    auto people = ABAddressBookCopyBirthdaysForCalendarStore();
    if (people.empty()) return;
    auto utc = NSTimeZone::UTC();
    EKWall first = EKWallFromStored(widenedFrom(from)), last = EKWallFromStored(widenedTo(to));
    for (auto& person : people) {
        // The birthday's day, as the address book keeps it (noon of the day in the device's
        // zone when it came from a card), becomes a yearly all-day event.
        EKWall born = EKWallFromStored(EKWallOfMoment(person.birthday.timeIntervalSinceReferenceDate(),
                                                      *NSTimeZone::defaultTimeZone()));
        for (int year = std::max(first.year, born.year); year <= last.year; ++year) {
            EKWall day{year, born.month, born.day, 0, 0, 0};
            if (born.month == 2 && born.day == 29) {
                bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
                if (!leap) day.day = 28;
            }
            double startWall = EKStoredFromWall(day);
            double s = EKMomentFromStored(startWall, "").timeIntervalSinceReferenceDate();
            double e = EKMomentFromStored(startWall + kEKSecondsPerStoredDay, "").timeIntervalSinceReferenceDate();
            if (!(s < to && e > from)) continue;
            auto ev = std::make_shared<EKEvent>();
            ev->editRecord().store = self->weak_from_this();
            ev->calendar = birthdays;
            ev->title = person.name + "\xE2\x80\x99s Birthday";
            ev->allDay = true;
            ev->startDate = NSDate::dateWithTimeIntervalSinceReferenceDate(s);
            ev->endDate = NSDate::dateWithTimeIntervalSinceReferenceDate(e);
            ev->editRecord().localIdentifier = "birthday-" + std::to_string(person.recordID);
            ev->editRecord().externalIdentifier = ev->record().localIdentifier;
            ev->editRecord().eventIdentifier = ev->record().localIdentifier;
            ev->occurrenceDate_ = ev->startDate;
            ev->birthdayPersonID_ = person.recordID;
            ev->availability = EKEventAvailabilityFree;
            ev->editRecord().rules.push_back(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyYearly, 1, std::nullopt));
            if (!each(std::move(ev))) return;
        }
    }
    (void)utc;
}

std::vector<Ref<EKReminder>> EKEventStore::Impl::fetchReminders(const EKReminderPredicate& p, std::string* failure,
                                                                bool withKept) {
    std::vector<Ref<EKReminder>> out;
    std::lock_guard<std::recursive_mutex> g(lock);
    NSError error;
    if (!accessGranted(EKEntityTypeReminder)) return out;
    if (!file.open(&error)) {
        if (failure) *failure = error.localizedDescription;
        return out;
    }
    file.readFailure.clear();
    loadCalendars();
    std::set<long long> cals = calendarRows(p.calendars, EKEntityTypeReminder);
    // The fetch's reminders lie side by side in an arena, in the order they are listed, so that
    // a pass over a big list reads memory in order rather than among each one's texts.
    struct Arena {
        EKFetchArena* arena = EKFetchArena::make();
        ~Arena() { arena->finish(); }
    } reminders;
    auto consider = [&](const EKRow& r) {
        if (!cals.count(r.calendarID)) return;
        if (p.kind == EKReminderPredicate::Incomplete) {
            if (r.completed) return;
            if (p.start || p.end) {
                auto d = r.due ? r.due->date() : std::nullopt;
                if (!d) return;
                if (p.start && *d < *p.start) return;
                if (p.end && !(*d < *p.end)) return;
            }
        } else if (p.kind == EKReminderPredicate::Completed) {
            if (!r.completed) return;
            if (p.start || p.end) {
                if (!r.completion) return;
                double c = *r.completion;
                if (p.start && c < p.start->timeIntervalSinceReferenceDate()) return;
                if (p.end && !(c < p.end->timeIntervalSinceReferenceDate())) return;
            }
        }
        out.push_back(reminderFromRow(r, reminders.arena));
    };
    // Each row is taken as it is read, never held in a list of rows as well. A failed read
    // fails the whole fetch.
    const bool read = file.forEachRow("kind = 1", [](sqlite3_stmt*) {}, withKept, [&](EKRow&& r) {
        if (!pending.count(r.id)) consider(r);
    });
    if (!read || !file.readFailure.empty()) {
        if (failure) *failure = file.readFailure;
        return {};
    }
    for (auto& [id, pc] : pending)
        if (pc.row && pc.row->kind == EKRowReminder) consider(*pc.row);
    return out;
}

Ref<EKCalendarItem> EKEventStore::Impl::itemByIdentifier(const std::string& identifier, bool external, bool remindersToo) {
    if (!file.open(nullptr)) return nullptr;
    loadCalendars();
    std::optional<EKRow> found;
    for (auto& [id, pc] : pending)
        if (pc.row && pc.row->seriesID == 0 && (external ? pc.row->uid : pc.row->identifier) == identifier)
            found = pc.row;
    if (!found)
        for (auto& r : file.queryRows(external ? "uid = ?1 AND series_id IS NULL" : "identifier = ?1 AND series_id IS NULL",
                                 [&](sqlite3_stmt* s) { bindText(s, 1, identifier); }))
            if (!pending.count(r.id)) {
                found = r;
                break;
            }
    if (!found) return nullptr;
    if (found->kind == EKRowReminder) {
        if (!remindersToo || !accessGranted(EKEntityTypeReminder)) return nullptr;
        if (!calendarForRow(found->calendarID)) return nullptr;
        return reminderFromRow(*found);
    }
    if (!accessGranted(EKEntityTypeEvent) || !calendarForRow(found->calendarID)) return nullptr;
    if (!found->repeating()) return eventFromRow(*found, std::nullopt);
    // The first occurrence: the detached one in its place when it was changed.
    EKRow series = *found;
    auto detached = detachedOf(series.id);
    std::optional<double> first;
    EKExpandSeries(series, -kEKNoEnd, kEKNoEnd, [&](double s) {
        first = s;
        return false;
    });
    for (auto& d : detached)
        if (!first || d.occurrence <= *first) return eventFromRow(d, std::nullopt, &series.tz);
    if (!first) return nullptr;
    return eventFromRow(series, *first);
}

Ref<EKEvent> EKEventStore::Impl::occurrenceOf(const EKEvent& series, NSDate when) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!accessGranted(EKEntityTypeEvent) || !file.open(nullptr)) return nullptr;
    loadCalendars();
    std::optional<EKRow> row = currentRow(series.rowID);
    if (!row || row->seriesID != 0 || !row->repeating() || !calendarForRow(row->calendarID)) return nullptr;
    const double at = EKStoredFromMoment(when, row->tz);
    EKRow undetached = *row;
    for (auto& d : detachedOf(row->id)) {
        if (d.occurrence == at) return eventFromRow(d, std::nullopt, &row->tz);
        undetached.exdates.push_back(d.occurrence);
    }
    std::sort(undetached.exdates.begin(), undetached.exdates.end());
    bool found = false;
    EKExpandSeries(undetached, at - 1, at + 1, [&](double start) {
        found = found || start == at;
        return start < at;
    });
    return found ? eventFromRow(*row, at) : nullptr;
}

bool EKEventStore::Impl::exportEvents(const std::vector<Ref<EKCalendar>>& cals, EKEventStoreExport& out, NSError* error) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!accessGranted(EKEntityTypeEvent)) return true;
    if (!file.open(error)) return false;
    file.readFailure.clear();
    loadCalendars();
    std::set<long long> rows = calendarRows(cals, EKEntityTypeEvent);
    // Each row becomes its event as it is read, taking the row's texts and alarms; a changed
    // occurrence joins its series once every row is read (its series may come later). Rows of
    // pending changes come after the stored ones and are copied.
    std::map<long long, std::pair<size_t, std::string>> seriesIndex; // index in out.series, zone
    std::vector<EKRow> detached;
    // Rows of alike alarms hold the same alarm objects (the store file decodes each coded list
    // once, and reads the rows without copying it): their events share one list of them, one
    // of the last few made (rows in a row mostly take turns among a few lists). A list made
    // holds its alarms, so a list of the same objects is the same list.
    constexpr size_t kRecentLists = 4;
    EKSharedList<EKAlarm> recentAlarms[kRecentLists];
    auto sharedAlarms = [&](const std::vector<Ref<EKAlarm>>& alarms) -> const EKSharedList<EKAlarm>& {
        size_t at = 0;
        while (at + 1 < kRecentLists && alarms != recentAlarms[at].list()) ++at;
        if (alarms != recentAlarms[at].list()) recentAlarms[at] = alarms; // the oldest gives way
        std::rotate(recentAlarms, recentAlarms + at, recentAlarms + at + 1);
        return recentAlarms[0];
    };
    // Events of equal titles, places, notes, links or kept lines (the same DTSTAMP line of a
    // file's items, say) hold each such text once: the copy a row brought goes at once, while
    // it is fresh, and the export's events, let go together at its end, are fewer blocks.
    SharedTexts texts;
    // `alarms`: the row's as decoded, which it does not hold itself (null: those it holds).
    // A single event handed to the reader at once (out.takeSingle) is not kept: its texts are
    // its own.
    auto stored = [&](EKRow&& r, const std::string* seriesZone, const std::vector<Ref<EKAlarm>>* alarms, bool kept) {
        Ref<EKEvent> e = exportedEventFromRow(std::move(r), seriesZone);
        if (alarms) e->editRecord().alarms = sharedAlarms(*alarms);
        if (!kept) return e;
        texts.share(e->title);
        for (EKOptionalText* t : {&e->location, &e->notes, &e->URL, &e->keptLines_}) texts.share(*t);
        return e;
    };
    bool stopped = false; // by out.takeSingle
    auto take = [&](EKRow&& r, bool fromFile) {
        if (r.seriesID != 0) {
            // Joined to its series once every row is read: with its alarms.
            if (fromFile && file.rowAlarms) r.alarms = *file.rowAlarms;
            detached.push_back(std::move(r));
            return;
        }
        const bool repeating = r.repeating();
        if (stopped) return;
        Ref<EKEvent> e = fromFile ? stored(std::move(r), nullptr, file.rowAlarms, repeating || !out.takeSingle)
                                  : eventFromRow(r, std::nullopt, nullptr);
        if (!repeating) {
            if (!out.takeSingle) out.singles.push_back(std::move(e));
            else stopped = !out.takeSingle(std::move(e));
            return;
        }
        seriesIndex[r.id] = {out.series.size(), r.tz};
        EKEventStoreExport::Series s;
        s.master = std::move(e);
        for (double x : r.exdates) s.exdates.push_back(EKMomentFromStored(x, r.tz));
        for (const auto& x : r.extraDates)
            s.extraDates.emplace_back(EKMomentFromStored(x.start, r.tz),
                                      x.length >= 0 ? std::optional<NSDate>(EKMomentFromStored(x.start + x.length, r.tz))
                                                    : std::nullopt);
        out.series.push_back(std::move(s));
    };
    size_t storedDetached = 0;
    struct LeftDecoded {
        EKStoreFile& file;
        explicit LeftDecoded(EKStoreFile& f) : file(f) { file.alarmsLeftDecoded = true; }
        ~LeftDecoded() {
            file.alarmsLeftDecoded = false;
            file.rowAlarms = nullptr;
        }
    };
    // A calendar holding a quarter of the store's rows or more is read by one pass over the
    // table in its order, which steps from row to row on the pages as they lie; a smaller one
    // through its index, which finds its rows without reading the others (a seek per row).
    // Either way its rows come by rowid. Its rows are counted up to that quarter only.
    long long storeRows = 0;
    const auto count = [](long long& n) { return [&n](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); }; };
    if (!rows.empty()) file.readFirst("SELECT count(*) FROM items", nullptr, count(storeRows));
    const long long quarter = (storeRows + 3) / 4;
    std::optional<LeftDecoded> leftDecoded(std::in_place, file);
    for (long long cal : rows) {
        long long calendarRows = 0;
        if (quarter > 0)
            file.readFirst("SELECT count(*) FROM (SELECT 1 FROM items WHERE calendar_id = ?1 LIMIT ?2)",
                           [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, cal), sqlite3_bind_int64(s, 2, quarter); },
                           count(calendarRows));
        const bool scan = quarter > 0 && calendarRows >= quarter;
        out.rowsAtMost = std::min(storeRows, out.rowsAtMost + (scan ? storeRows : calendarRows));
        const auto bindCalendar = [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, cal); };
        const bool read = file.forEachRow(
            scan ? "+kind = 0 AND +calendar_id = ?1" : "kind = 0 AND calendar_id = ?1", bindCalendar, true,
            [&](EKRow&& r) {
                if (!pending.count(r.id)) take(std::move(r), true);
            });
        if (!read || !file.readFailure.empty()) {
            out = EKEventStoreExport();
            EKSetError(error, EKErrorInternalFailure, "The calendar could not be read: " + file.readFailure);
            return false;
        }
        storedDetached = detached.size();
        if (stopped) break;
    }
    leftDecoded.reset();
    for (auto& [id, pc] : pending)
        if (pc.row && pc.row->kind == EKRowEvent && rows.count(pc.row->calendarID)) take(EKRow(*pc.row), false);
    if (stopped) {
        out = EKEventStoreExport(); // the reader's error stands
        return false;
    }
    for (size_t k = 0; k < detached.size(); ++k) {
        EKRow& r = detached[k];
        auto it = seriesIndex.find(r.seriesID);
        if (it == seriesIndex.end()) continue;
        out.series[it->second.first].detached.push_back(k < storedDetached ? stored(std::move(r), &it->second.second, nullptr, true)
                                                                         : eventFromRow(r, std::nullopt, &it->second.second));
    }
    return true;
}

bool EKEventStore::Impl::remindersInCalendar(const Ref<EKCalendar>& cal, std::vector<Ref<EKReminder>>& out, NSError* error) {
    EKReminderPredicate p;
    p.calendars = std::vector<Ref<EKCalendar>>{cal};
    std::string failure;
    out = fetchReminders(p, &failure, true);
    if (failure.empty()) return true;
    EKSetError(error, EKErrorInternalFailure, failure);
    return false;
}

// ---------------------------------------------------------------------------------------------

Ref<EKEvent> EKEventStore::eventWithIdentifier(const std::string& identifier) {
    STORE_LOCK;
    if (!Impl::accessGranted(EKEntityTypeEvent)) return nullptr;
    return std::dynamic_pointer_cast<EKEvent>(impl_->itemByIdentifier(identifier, false, false));
}

Ref<EKCalendarItem> EKEventStore::calendarItemWithIdentifier(const std::string& identifier) {
    STORE_LOCK;
    return impl_->itemByIdentifier(identifier, false, true);
}

std::vector<Ref<EKCalendarItem>> EKEventStore::calendarItemsWithExternalIdentifier(const std::string& identifier) {
    STORE_LOCK;
    std::vector<Ref<EKCalendarItem>> out;
    Impl& m = *impl_;
    if (!m.file.open(nullptr)) return out;
    m.loadCalendars();
    // Every item with that external identifier (a file imported twice holds it twice), each
    // as calendarItemWithIdentifier would give it.
    std::vector<std::string> locals;
    for (auto& r : m.file.queryRows("uid = ?1 AND series_id IS NULL", [&](sqlite3_stmt* st) { bindText(st, 1, identifier); }))
        if (!m.pending.count(r.id)) locals.push_back(r.identifier);
    for (auto& [id, pc] : m.pending)
        if (pc.row && pc.row->seriesID == 0 && pc.row->uid == identifier) locals.push_back(pc.row->identifier);
    std::sort(locals.begin(), locals.end());
    locals.erase(std::unique(locals.begin(), locals.end()), locals.end());
    for (auto& local : locals)
        if (auto item = m.itemByIdentifier(local, false, true)) out.push_back(item);
    return out;
}

Ref<NSPredicate> EKEventStore::predicateForEventsWithStartDateEndDateCalendars(
    NSDate startDate, NSDate endDate, std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<EKEventPredicate>();
    p->start = startDate;
    p->end = endDate;
    p->calendars = std::move(calendars);
    return p;
}

std::vector<Ref<EKEvent>> EKEventStore::eventsMatchingPredicate(const Ref<NSPredicate>& predicate) {
    std::vector<Ref<EKEvent>> found;
    auto* p = dynamic_cast<const EKEventPredicate*>(predicate.get());
    if (!p) return found;
    STORE_LOCK;
    if (!impl_->fetchEvents(*p, found)) {
        found.clear(); // never a part of the answer
        impl_->noteOwnChange(std::nullopt); // and no answer a later look may take for the store's
    }
    return found;
}

void EKEventStore::enumerateEventsMatchingPredicateUsingBlock(
    const Ref<NSPredicate>& predicate, const std::function<void(const Ref<EKEvent>&, bool*)>& block) {
    // The block runs outside the store's lock, so it may call the store.
    const std::vector<Ref<EKEvent>> found = eventsMatchingPredicate(predicate);
    for (auto& e : found) {
        bool stop = false;
        block(e, &stop);
        if (stop) break;
    }
}

Ref<NSPredicate> EKEventStore::predicateForRemindersInCalendars(std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<EKReminderPredicate>();
    p->calendars = std::move(calendars);
    return p;
}

Ref<NSPredicate> EKEventStore::predicateForIncompleteRemindersWithDueDateStartingEndingCalendars(
    std::optional<NSDate> startDate, std::optional<NSDate> endDate, std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<EKReminderPredicate>();
    p->kind = EKReminderPredicate::Incomplete;
    p->start = startDate;
    p->end = endDate;
    p->calendars = std::move(calendars);
    return p;
}

Ref<NSPredicate> EKEventStore::predicateForCompletedRemindersWithCompletionDateStartingEndingCalendars(
    std::optional<NSDate> startDate, std::optional<NSDate> endDate, std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<EKReminderPredicate>();
    p->kind = EKReminderPredicate::Completed;
    p->start = startDate;
    p->end = endDate;
    p->calendars = std::move(calendars);
    return p;
}

EKEventStore::EKFetchRequestID EKEventStore::fetchRemindersMatchingPredicateCompletion(
    const Ref<NSPredicate>& predicate, EKReminderFetchCompletion completion) {
    auto p = std::dynamic_pointer_cast<EKReminderPredicate>(predicate);
    long id;
    {
        std::lock_guard<std::mutex> g(impl_->fetchLock);
        id = impl_->nextFetch++;
    }
    Ref<EKEventStore> self = shared_from_this();
    // On a worker of the global queue, which the main loop counts as work in flight: waiting
    // until idle (tests, the script's `wait`) also waits for the fetch and its completion.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [self, p, completion, id] {
        std::vector<Ref<EKReminder>> found;
        if (p) found = self->impl_->fetchReminders(*p);
        {
            std::lock_guard<std::mutex> g(self->impl_->fetchLock);
            if (self->impl_->cancelledFetches.erase(id)) return;
        }
        if (completion) completion(std::move(found));
    });
    return id;
}

void EKEventStore::cancelFetchRequest(EKFetchRequestID request) {
    std::lock_guard<std::mutex> g(impl_->fetchLock);
    if (request > 0 && request < impl_->nextFetch) impl_->cancelledFetches.insert(request);
}

bool EKExportEvents(EKEventStore& store, const std::vector<Ref<EKCalendar>>& calendars, EKEventStoreExport* out,
                    NSError* error) {
    return store.impl().exportEvents(calendars, *out, error);
}

Ref<EKEvent> EKOccurrenceOfSeries(EKEventStore& store, const EKEvent& series, NSDate occurrenceDate) {
    return store.impl().occurrenceOf(series, occurrenceDate);
}

bool EKRemindersInCalendar(EKEventStore& store, const Ref<EKCalendar>& calendar, std::vector<Ref<EKReminder>>* out,
                           NSError* error) {
    return store.impl().remindersInCalendar(calendar, *out, error);
}
