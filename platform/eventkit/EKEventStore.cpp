// The store over Platform/Calendar.sqlite.
//
// Why a commit is safe: every pending change of a store object is written inside one
// BEGIN IMMEDIATE ... COMMIT on a WAL database, so a process killed at any point leaves either
// the whole commit or none of it. Each written row gets the commit's stamp; a store object
// remembers the stamp of every row it read, and a save or removal of a row whose stamp moved
// meanwhile (another store wrote it) is refused instead of overwriting or recreating it. The
// in-memory state is changed only after COMMIT succeeded.
//
// Fetches read only rows that can overlap the range: single events by their start (an index on
// start, widened by the longest single event there is), series by their last end (an index on
// series_end). Series are expanded by libical in their own zone.
#include "eventkit/EKEventStore.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABStoreFile.h"
#include "eventkit/EKInternal.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "foundation/NSClassFromString.h"

namespace {

// The event store is a class this platform offers (applications ask for it by name).
[[maybe_unused]] const bool registered = NSRegisterClass("EKEventStore");

constexpr int kSchemaVersion = 1;
constexpr int kChangeLogKeep = 1000;
// A day of the calendar in stored (wall clock) seconds: an all-day event lasting one day.
constexpr double kEKSecondsPerStoredDay = 86400;

const char* const kSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value);
CREATE TABLE sources(id INTEGER PRIMARY KEY AUTOINCREMENT, identifier TEXT UNIQUE NOT NULL,
  title TEXT NOT NULL, type INTEGER NOT NULL);
CREATE TABLE calendars(id INTEGER PRIMARY KEY AUTOINCREMENT, identifier TEXT UNIQUE NOT NULL,
  source_id INTEGER NOT NULL, title TEXT NOT NULL, entity INTEGER NOT NULL, type INTEGER NOT NULL,
  color TEXT NOT NULL, immutable INTEGER NOT NULL, subscribed INTEGER NOT NULL);
CREATE TABLE items(id INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL,
  identifier TEXT NOT NULL, uid TEXT NOT NULL, calendar_id INTEGER NOT NULL, series_id INTEGER,
  title TEXT NOT NULL, location TEXT, notes TEXT, url TEXT, start REAL NOT NULL, end REAL NOT NULL,
  all_day INTEGER NOT NULL, tz TEXT NOT NULL, occurrence REAL, rules TEXT NOT NULL,
  exdates TEXT NOT NULL, repeating INTEGER NOT NULL, series_end REAL NOT NULL,
  availability INTEGER NOT NULL, status INTEGER NOT NULL, created REAL, modified REAL,
  stamp INTEGER NOT NULL, due TEXT, start_components TEXT, completed INTEGER NOT NULL,
  completion REAL, priority INTEGER NOT NULL, alarms BLOB NOT NULL);
CREATE INDEX items_single ON items(kind, repeating, start);
CREATE INDEX items_series ON items(kind, repeating, series_end);
CREATE INDEX items_identifier ON items(identifier);
CREATE INDEX items_uid ON items(uid);
CREATE INDEX items_series_id ON items(series_id) WHERE series_id IS NOT NULL;
CREATE INDEX items_calendar ON items(calendar_id);
CREATE TABLE change_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, process TEXT NOT NULL);
INSERT INTO sources(id, identifier, title, type) VALUES(1, 'local', 'Default', 0);
INSERT INTO sources(id, identifier, title, type) VALUES(2, 'birthdays', 'Other', 5);
INSERT INTO calendars(id, identifier, source_id, title, entity, type, color, immutable, subscribed)
  VALUES(1, 'calendar', 1, 'Calendar', 0, 0, '0.106 0.678 0.973 1', 0, 0);
INSERT INTO calendars(id, identifier, source_id, title, entity, type, color, immutable, subscribed)
  VALUES(2, 'reminders', 1, 'Reminders', 1, 0, '1 0.584 0 1', 0, 0);
INSERT INTO calendars(id, identifier, source_id, title, entity, type, color, immutable, subscribed)
  VALUES(3, 'birthdays', 2, 'Birthdays', 0, 4, '0.557 0.557 0.576 1', 1, 0);
INSERT INTO meta(key, value) VALUES('default_events', 1);
INSERT INTO meta(key, value) VALUES('default_reminders', 2);
INSERT INTO meta(key, value) VALUES('stamp', 0);
INSERT INTO meta(key, value) VALUES('longest_single', 0);
)SQL";

const char* const kItemColumns =
    "id, kind, identifier, uid, calendar_id, series_id, title, location, notes, url, start, end, "
    "all_day, tz, occurrence, rules, exdates, series_end, availability, status, created, modified, "
    "stamp, due, start_components, completed, completion, priority, alarms";

std::atomic<int> gOwnerAccessScopes{0};

bool systemAsksForAccess() { return Device::current().systemVersionNumber() >= 6.0; }

const char* serviceOf(EKEntityType t) { return t == EKEntityTypeReminder ? "reminders" : "calendars"; }

bool accessGranted(EKEntityType t) {
    if (gOwnerAccessScopes.load() > 0) return true;
    if (!systemAsksForAccess()) return t == EKEntityTypeEvent;
    return Device::current().accessStatus(serviceOf(t)) == AccessStatus::Authorized;
}

void setError(NSError* error, EKErrorCode code, const std::string& text) {
    NSErrorSet(error, EKErrorDomain, code, text);
}

bool exec(sqlite3* db, const char* sql, std::string* failure) {
    if (!db) {
        if (failure) *failure = "the store is closed";
        return false;
    }
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (failure) *failure = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
}

std::string columnText(sqlite3_stmt* s, int col) {
    auto t = (const char*)sqlite3_column_text(s, col);
    return t ? std::string(t, (size_t)sqlite3_column_bytes(s, col)) : std::string();
}

std::optional<std::string> columnOptionalText(sqlite3_stmt* s, int col) {
    if (sqlite3_column_type(s, col) == SQLITE_NULL) return std::nullopt;
    return columnText(s, col);
}

void bindText(sqlite3_stmt* s, int idx, const std::string& t) {
    sqlite3_bind_text64(s, idx, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void bindOptionalText(sqlite3_stmt* s, int idx, const std::optional<std::string>& t) {
    if (t) bindText(s, idx, *t);
    else sqlite3_bind_null(s, idx);
}

std::string colorText(const CGColorRef& c) {
    if (!c) return "0 0 0 1";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4g %.4g %.4g %.4g", c->rgba[0], c->rgba[1], c->rgba[2], c->rgba[3]);
    return buf;
}

CGColorRef colorFromText(const std::string& t) {
    double r = 0, g = 0, b = 0, a = 1;
    std::sscanf(t.c_str(), "%lf %lf %lf %lf", &r, &g, &b, &a);
    return CGColorCreateGenericRGB(r, g, b, a);
}

// Ranges of stored time that hold every floating time of a moment range.
double widenedFrom(double from) { return from - kEKFloatingSlack; }
double widenedTo(double to) { return to + kEKFloatingSlack; }

struct EventPredicate : NSPredicate {
    NSDate start, end;
    std::optional<std::vector<Ref<EKCalendar>>> calendars;
};

struct ReminderPredicate : NSPredicate {
    enum Kind { All, Incomplete, Completed } kind = All;
    std::optional<NSDate> start, end;
    std::optional<std::vector<Ref<EKCalendar>>> calendars;
};

// Checkpoints run on a queue of their own: SQLite's automatic checkpoint copies the WAL into the
// file inside whichever commit crosses its threshold, so a job's one commit would wait for the
// pages of commits before it. A passive checkpoint neither blocks nor waits for readers and
// writers; the store's last connection to close checkpoints what is left.
constexpr int kCheckpointPages = 1000;

void checkpointLater(const std::string& path) {
    static std::mutex& lock = *new std::mutex;
    static std::set<std::string>& scheduled = *new std::set<std::string>;
    static dispatch_queue_t& queue = *new dispatch_queue_t(dispatch_queue_create("calendar-checkpoint", DISPATCH_QUEUE_SERIAL));
    {
        std::lock_guard<std::mutex> g(lock);
        if (!scheduled.insert(path).second) return;
    }
    dispatch_async(queue, [path] {
        {
            std::lock_guard<std::mutex> g(lock);
            scheduled.erase(path);
        }
        if (ABStoreIsKnownDamaged(path)) return; // nothing of the log goes into a damaged file
        sqlite3* db = nullptr;
        // A connection learns that the file is in WAL mode from its first read.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
            exec(db, "PRAGMA schema_version", nullptr))
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close_v2(db);
    });
}

// Called after each commit with the pages the WAL holds; takes the place of the automatic checkpoint.
int walCommitted(void* path, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) checkpointLater(*static_cast<const std::string*>(path));
    return SQLITE_OK;
}

} // namespace

bool EKOwnerAccess() { return gOwnerAccessScopes.load() > 0; }
void EKEventStoreBeginOwnerAccess() { ++gOwnerAccessScopes; }
void EKEventStoreEndOwnerAccess() { --gOwnerAccessScopes; }

std::string EKEventStoreStorePath() { return Device::current().platformDirectory() + "/Calendar.sqlite"; }

// ---------------------------------------------------------------------------------------------

struct EKEventStore::Impl {
    std::recursive_mutex lock;
    EKEventStore* self = nullptr;
    std::string path;
    sqlite3* db = nullptr;
    // A missing store file is made at the first open, unless the store object only reads (then
    // it is opened for reading only).
    bool createsFile = true;
    // Opened for reading only (a read-only device, file or folder): every change is refused.
    bool readOnly = false;
    // Why the store cannot be opened, kept for every later error of this object.
    std::string openFailure;
    // The reason a read of the current fetch failed; such a fetch gives nothing.
    std::string readFailure;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
    std::unordered_map<std::string, sqlite3_stmt*> rowQueries; // item queries by condition (in statements)

    // Calendars and sources, one object each, in their fixed order.
    bool calendarsLoaded = false;
    std::vector<Ref<EKSource>> sources;
    std::vector<Ref<EKCalendar>> calendars;
    long long defaultEvents = 0, defaultReminders = 0;

    // Pending changes by row id (negative ids: rows new in this store). A change with no row
    // removes it.
    struct Pending {
        std::optional<EKRow> row;
        long long baseStamp = 0; // the stored stamp the change was made over (0: new row)
        std::vector<WeakRef<EKCalendarItem>> objects; // items to update after the commit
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

    std::mutex fetchLock;
    std::set<long> cancelledFetches;
    long nextFetch = 1;

    ~Impl() {
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        if (db && ABStoreIsKnownDamaged(path)) ABStoreFile::closeLeavingStoreAsItIs(db);
        else if (db) sqlite3_close_v2(db);
    }

    // --- The file ---

    std::string damagedText() const { return "The calendar " + path + " is damaged and was left untouched."; }
    static constexpr const char* kReadOnlyText = "The calendar cannot be changed: the device is read-only.";

    // Why the store cannot be written now (damaged, unopenable, read-only), or nothing.
    bool refuseChange(NSError* error) {
        if (!open(error)) return true;
        if (!readOnly) return false;
        setError(error, EKErrorInternalFailure, kReadOnlyText);
        return true;
    }

    bool open(NSError* error) {
        if (db) return true;
        if (ABStoreIsKnownDamaged(path)) {
            setError(error, EKErrorInternalFailure, damagedText());
            return false;
        }
        if (!openFailure.empty()) {
            setError(error, EKErrorInternalFailure, openFailure);
            return false;
        }
        std::error_code ec;
        const bool existed = std::filesystem::exists(path, ec);
        readOnly = !createsFile || ABStoreFile::mayOnlyRead(path);
        std::string failure;
        bool damaged = false;
        if (readOnly) {
            damaged = !openForReading(existed, &failure);
        } else {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            damaged = !openForWriting(existed, &failure);
        }
        if (failure.empty()) {
            if (!readOnly) sqlite3_wal_hook(db, walCommitted, &path);
            return true;
        }
        if (damaged || (db && ABStoreFile::isDamage(sqlite3_extended_errcode(db)))) {
            storeFoundDamaged(failure);
            setError(error, EKErrorInternalFailure, damagedText());
            return false;
        }
        const bool busy = db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY;
        closeStore();
        if (busy) {
            // Tried again at the next use.
            setError(error, EKErrorInternalFailure, "The calendar store is busy: " + failure);
            return false;
        }
        NSLog("EventKit: cannot open " + path + ": " + failure);
        openFailure = "The calendar store " + path + " cannot be opened: " + failure;
        setError(error, EKErrorInternalFailure, openFailure);
        if (ABStoreFile::firstOpenFailure(path))
            Device::current().showPrompt("Calendar Cannot Be Opened",
                                         "The calendar file " + path + " cannot be opened: " + failure + ".", {"OK"},
                                         nullptr);
        return false;
    }

    int userVersion(std::string* failure) {
        int version = -1;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int(s, 0);
        else if (failure)
            *failure = ABStoreFile::failureText(db);
        sqlite3_finalize(s);
        return version;
    }

    // A store made before is checked once per process before anything else reads or writes it
    // (switching the journal mode could write its header). False when it is damaged.
    bool checkOnce(bool existed, std::string* failure) {
        if (!existed) {
            ABStoreFile::markChecked(path); // made by this process: nothing to check
            return true;
        }
        if (auto verdict = ABStoreFile::quickCheckOnce(db, path)) {
            *failure = *verdict;
            return false;
        }
        return true;
    }

    // A read-only store, or none: a missing file (or an empty one) reads as a new store holding
    // nothing, kept in memory, and no file is made. False when the file is damaged.
    bool openForReading(bool existed, std::string* failure) {
        bool damaged = false;
        if (existed) {
            db = ABOpenStoreReadOnly(path, SQLITE_OPEN_NOMUTEX, failure, &damaged);
            if (!db) return !damaged;
            sqlite3_busy_timeout(db, 10000);
            if (!checkOnce(true, failure)) return false;
            const int version = userVersion(failure);
            if (version == kSchemaVersion || !failure->empty()) return true;
            if (version != 0) {
                *failure = "unknown store version " + std::to_string(version);
                return true;
            }
            sqlite3_close_v2(db); // a file that holds no store yet
            db = nullptr;
        }
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            !exec(db, kSchema, failure))
            *failure = ABStoreFile::failureText(db);
        return true;
    }

    // False when the file is damaged.
    bool openForWriting(bool existed, std::string* failure) {
        // Two connections making a new store at the same moment can be told at once that the
        // file is locked (SQLite's answer where waiting could deadlock); the opening is then tried
        // again, for as long as a busy store is waited for anyway.
        const auto start = std::chrono::steady_clock::now();
        for (int attempt = 1;; ++attempt) {
            failure->clear();
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK) {
                *failure = ABStoreFile::failureText(db);
                return true;
            }
            if (sqlite3_db_readonly(db, "main") == 1) {
                // Write access was refused by the file system after all.
                sqlite3_close_v2(db);
                db = nullptr;
                readOnly = true;
                return openForReading(existed, failure);
            }
            sqlite3_busy_timeout(db, 10000);
            if (!checkOnce(existed, failure)) return false;
            // An unreadable file fails here, before anything is written to it.
            int version = userVersion(failure);
            if (failure->empty() && exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", failure) &&
                version == 0 && exec(db, "BEGIN IMMEDIATE", failure)) {
                // Create the schema once, even when two processes open a new store together.
                version = userVersion(failure);
                bool ok = failure->empty();
                if (ok && version == 0) {
                    ok = exec(db, kSchema, failure) &&
                         exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), failure);
                    if (ok) version = kSchemaVersion;
                }
                if (ok) ok = exec(db, "COMMIT", failure);
                if (!ok) exec(db, "ROLLBACK", nullptr);
            }
            if (failure->empty() && version != kSchemaVersion)
                *failure = "unknown store version " + std::to_string(version);
            const bool busy = !failure->empty() && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY;
            if (!busy || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return true;
            sqlite3_close_v2(db);
            db = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 * attempt, 50)));
        }
    }

    void closeStore() {
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        statements.clear();
        rowQueries.clear();
        ABStoreFile::closeLeavingStoreAsItIs(db);
        db = nullptr;
    }

    // The store is damaged: the connection is closed without touching the file, the store is
    // refused for the rest of the run, and the platform's alert says so once.
    void storeFoundDamaged(const std::string& why) {
        const bool first = ABStoreFile::markDamaged(path);
        closeStore();
        sources.clear();
        calendars.clear();
        calendarsLoaded = false;
        if (!first) return;
        NSLog("EventKit: " + path + " is damaged (" + why + "); it is left untouched");
        Device::current().showPrompt("Calendar Damaged",
                                     "The calendar file " + path +
                                         " is damaged and was left untouched. Nothing will be saved to it.",
                                     {"OK"}, nullptr);
    }

    // After a step that did not end with SQLITE_DONE: the read failed, and damage is told.
    void readFailed() {
        if (!db) {
            if (readFailure.empty()) readFailure = ABStoreIsKnownDamaged(path) ? damagedText() : "the store is closed";
            return;
        }
        const std::string why = ABStoreFile::failureText(db);
        if (readFailure.empty()) readFailure = why;
        NSLog("EventKit: reading " + path + " failed: " + why);
        if (ABStoreFile::isDamage(sqlite3_extended_errcode(db))) {
            storeFoundDamaged(why);
            readFailure = damagedText();
        }
    }

    sqlite3_stmt* statement(const std::string& sql) {
        if (!db) return nullptr;
        auto it = statements.find(sql);
        if (it != statements.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            NSLog(std::string("EventKit: cannot prepare statement: ") + sqlite3_errmsg(db));
            return nullptr;
        }
        statements.emplace(sql, s);
        return s;
    }

    long long metaInteger(const char* key) {
        sqlite3_stmt* s = statement("SELECT value FROM meta WHERE key = ?1");
        if (!s) return 0;
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        long long v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        return v;
    }
    double metaReal(const char* key) {
        sqlite3_stmt* s = statement("SELECT value FROM meta WHERE key = ?1");
        if (!s) return 0;
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        double v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
        sqlite3_reset(s);
        return v;
    }
    bool setMeta(const char* key, double value) {
        sqlite3_stmt* s = statement("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
        if (!s) return false;
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_double(s, 2, value);
        bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }

    // --- Calendars ---

    void loadCalendars() {
        if (calendarsLoaded) return;
        calendarsLoaded = true;
        if (!open(nullptr)) return;
        std::vector<Ref<EKSource>> newSources;
        std::vector<Ref<EKCalendar>> newCalendars;
        auto findOld = [](auto& list, long long row) -> decltype(list.front()) {
            static typename std::decay_t<decltype(list)>::value_type none;
            for (auto& x : list)
                if (x->rowID == row) return x;
            return none;
        };
        int rc = SQLITE_DONE;
        if (sqlite3_stmt* s = statement("SELECT id, identifier, title, type FROM sources ORDER BY id")) {
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                long long row = sqlite3_column_int64(s, 0);
                Ref<EKSource> src = findOld(sources, row);
                if (!src) src = std::make_shared<EKSource>();
                src->rowID = row;
                src->sourceIdentifier = columnText(s, 1);
                src->title = columnText(s, 2);
                src->sourceType = EKSourceType(sqlite3_column_int(s, 3));
                src->store = self->weak_from_this();
                newSources.push_back(src);
            }
            sqlite3_reset(s);
        }
        if (sqlite3_stmt* s = rc == SQLITE_DONE ? statement("SELECT id, identifier, source_id, title, entity, type, "
                                                            "color, immutable, subscribed FROM calendars ORDER BY id")
                                                : nullptr) {
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                long long row = sqlite3_column_int64(s, 0);
                Ref<EKCalendar> c = findOld(calendars, row);
                if (!c) c = std::make_shared<EKCalendar>();
                c->rowID = row;
                c->calendarIdentifier_ = columnText(s, 1);
                long long src = sqlite3_column_int64(s, 2);
                c->source = nullptr;
                for (auto& x : newSources)
                    if (x->rowID == src) c->source = x;
                c->title = columnText(s, 3);
                c->allowedEntityTypes_ = sqlite3_column_int(s, 4) == EKEntityTypeReminder ? EKEntityMaskReminder
                                                                                        : EKEntityMaskEvent;
                c->type_ = EKCalendarType(sqlite3_column_int(s, 5));
                c->CGColor = colorFromText(columnText(s, 6));
                c->immutable_ = sqlite3_column_int(s, 7) != 0;
                c->subscribed_ = sqlite3_column_int(s, 8) != 0;
                c->store = self->weak_from_this();
                newCalendars.push_back(c);
            }
            sqlite3_reset(s);
        }
        if (rc != SQLITE_DONE) {
            // Nothing of a list that could not be read whole.
            readFailed();
            sources.clear();
            calendars.clear();
            return;
        }
        sources = std::move(newSources);
        calendars = std::move(newCalendars);
        defaultEvents = metaInteger("default_events");
        defaultReminders = metaInteger("default_reminders");
    }

    Ref<EKCalendar> calendarForRow(long long row) {
        for (auto& c : calendars)
            if (c->rowID == row) return c;
        return nullptr;
    }

    static EKEntityType entityOf(const EKCalendar& c) {
        return c.allowedEntityTypes() == EKEntityMaskReminder ? EKEntityTypeReminder : EKEntityTypeEvent;
    }

    std::vector<Ref<EKCalendar>> calendarsFor(EKEntityType t) {
        std::vector<Ref<EKCalendar>> out;
        if (!accessGranted(t)) return out;
        loadCalendars();
        for (auto& c : calendars)
            if (entityOf(*c) == t) out.push_back(c);
        return out;
    }

    // --- Rows ---

    EKRow readRow(sqlite3_stmt* s) {
        EKRow r;
        r.id = sqlite3_column_int64(s, 0);
        r.kind = sqlite3_column_int(s, 1);
        r.identifier = columnText(s, 2);
        r.uid = columnText(s, 3);
        r.calendarID = sqlite3_column_int64(s, 4);
        r.seriesID = sqlite3_column_int64(s, 5);
        r.title = columnText(s, 6);
        r.location = columnOptionalText(s, 7);
        r.notes = columnOptionalText(s, 8);
        r.url = columnOptionalText(s, 9);
        r.start = sqlite3_column_double(s, 10);
        r.end = sqlite3_column_double(s, 11);
        r.allDay = sqlite3_column_int(s, 12) != 0;
        r.tz = columnText(s, 13);
        r.occurrence = sqlite3_column_double(s, 14);
        r.rules = columnText(s, 15);
        r.exdates = EKDecodeDoubles(columnText(s, 16));
        r.seriesEnd = sqlite3_column_double(s, 17);
        r.availability = sqlite3_column_int(s, 18);
        r.status = sqlite3_column_int(s, 19);
        r.created = sqlite3_column_double(s, 20);
        r.modified = sqlite3_column_double(s, 21);
        r.stamp = sqlite3_column_int64(s, 22);
        if (auto t = columnOptionalText(s, 23)) r.due = EKDecodeComponents(*t);
        if (auto t = columnOptionalText(s, 24)) r.startComponents = EKDecodeComponents(*t);
        r.completed = sqlite3_column_int(s, 25) != 0;
        if (sqlite3_column_type(s, 26) != SQLITE_NULL) r.completion = sqlite3_column_double(s, 26);
        r.priority = sqlite3_column_int(s, 27);
        r.alarms = EKDecodeAlarms(std::string((const char*)sqlite3_column_blob(s, 28) ?: "",
                                              (size_t)sqlite3_column_bytes(s, 28)));
        return r;
    }

    std::vector<EKRow> queryRows(const std::string& where, const std::function<void(sqlite3_stmt*)>& bind) {
        std::vector<EKRow> out;
        // By the condition alone: a row read per refreshed item must not build and hash the whole
        // query text each time.
        sqlite3_stmt* s = nullptr;
        if (auto known = rowQueries.find(where); known != rowQueries.end()) {
            s = known->second;
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        } else {
            s = statement(std::string("SELECT ") + kItemColumns + " FROM items WHERE " + where);
            if (!s) return out;
            rowQueries.emplace(where, s);
        }
        bind(s);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(readRow(s));
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            // Never a part of the rows: a reader told of the failure gets none.
            out.clear();
            readFailed();
        }
        return out;
    }

    std::optional<EKRow> storedRow(long long id) {
        auto rows = queryRows("id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }

    // The row as this store sees it: its pending change, else the file's.
    std::optional<EKRow> currentRow(long long id) {
        auto it = pending.find(id);
        if (it != pending.end()) return it->second.row;
        if (id <= 0) return std::nullopt;
        return storedRow(id);
    }

    long long storedStamp(long long id) {
        sqlite3_stmt* s = statement("SELECT stamp FROM items WHERE id = ?1");
        if (!s) return -1;
        sqlite3_bind_int64(s, 1, id);
        const int rc = sqlite3_step(s);
        long long v = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) readFailed();
        return v;
    }

    // Whether `item` still shows the row as stored (or as this store last wrote it); `current`
    // gets the row as this store sees it (its pending change, else the file's, read once), and
    // stays empty for a new row of no pending change.
    bool itemIsCurrent(const EKCalendarItem& item, NSError* error, std::optional<EKRow>& current) {
        current.reset();
        long long id = item.rowID;
        auto it = pending.find(id);
        if (it != pending.end()) {
            if (!it->second.row) {
                setError(error, EKErrorObjectNotFound, "The item was removed.");
                return false;
            }
            current = it->second.row;
            return true;
        }
        if (id <= 0) return true;
        current = storedRow(id);
        if (!current) {
            setError(error, EKErrorObjectNotFound, "The item is no longer in the calendar store.");
            return false;
        }
        const long long stamp = current->stamp;
        if (stamp != item.stamp) {
            auto own = ownStamps.find(id);
            if (own == ownStamps.end() || own->second != stamp) {
                setError(error, EKErrorObjectChangedElsewhere,
                         "The item was changed by someone else since it was read.");
                return false;
            }
        }
        return true;
    }

    // itemIsCurrent by the stored stamp alone, without reading the row.
    bool itemStampIsCurrent(const EKCalendarItem& item) {
        std::lock_guard<std::recursive_mutex> g(lock);
        const long long id = item.rowID;
        if (id == 0) return true;
        if (!open(nullptr)) return false;
        if (auto it = pending.find(id); it != pending.end()) return it->second.row.has_value();
        if (id < 0) return true;
        const long long stamp = storedStamp(id);
        if (stamp < 0) return false;
        if (stamp == item.stamp) return true;
        auto own = ownStamps.find(id);
        return own != ownStamps.end() && own->second == stamp;
    }

    // `stored` is the row's stored stamp when the caller has just read it (a row of the file, or
    // any row already pending), saving a read of it here.
    void stage(long long id, std::optional<EKRow> row, const Ref<EKCalendarItem>& object = nullptr,
               std::optional<long long> stored = std::nullopt) {
        auto it = pending.find(id);
        if (it == pending.end()) {
            Pending p;
            p.baseStamp = id > 0 ? stored.value_or(storedStamp(id)) : 0;
            it = pending.emplace(id, std::move(p)).first;
        } else {
            unindexPending(id, it->second);
        }
        it->second.row = std::move(row);
        if (it->second.row) {
            it->second.row->id = id;
            if (it->second.row->seriesID != 0) pendingBySeries[it->second.row->seriesID].insert(id);
        }
        if (object) it->second.objects.push_back(object);
    }

    void unindexPending(long long id, const Pending& p) {
        if (!p.row || p.row->seriesID == 0) return;
        auto found = pendingBySeries.find(p.row->seriesID);
        if (found == pendingBySeries.end()) return;
        found->second.erase(id);
        if (found->second.empty()) pendingBySeries.erase(found);
    }

    void clearPending() {
        pending.clear();
        pendingBySeries.clear();
    }

    long long newRowID() { return nextTempID--; }

    // Detached occurrences of a series, as this store sees them.
    std::vector<EKRow> detachedOf(long long seriesID) {
        std::vector<EKRow> out;
        if (seriesID > 0)
            for (auto& r : queryRows("series_id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, seriesID); }))
                if (!pending.count(r.id)) out.push_back(std::move(r));
        if (auto found = pendingBySeries.find(seriesID); found != pendingBySeries.end())
            for (long long id : found->second) out.push_back(*pending.at(id).row);
        return out;
    }

    // --- Items from rows ---

    void fillItem(EKCalendarItem& item, const EKRow& r) {
        item.store = self->weak_from_this();
        item.rowID = r.id;
        item.stamp = r.stamp;
        item.localIdentifier_ = r.identifier;
        item.externalIdentifier_ = r.uid;
        item.calendar = calendarForRow(r.calendarID);
        item.title = r.title;
        item.location = r.location;
        item.notes = r.notes;
        item.URL = r.url;
        item.timeZone = EKZoneNamed(r.tz);
        item.creationDate_ = NSDate::dateWithTimeIntervalSinceReferenceDate(r.created);
        item.lastModifiedDate_ = NSDate::dateWithTimeIntervalSinceReferenceDate(r.modified);
        item.setAlarms(r.alarms);
        item.rules_.clear();
        for (auto& text : EKSplitLines(r.rules))
            if (auto rule = EKRuleFromStoredText(text, r.tz)) {
                rule->calendarIdentifier = item.calendar ? item.calendar->calendarIdentifier() : "";
                item.rules_.push_back(rule);
            }
    }

    // An all-day event that does not end after it starts (stored so by an older version, or
    // made elsewhere) lasts its whole day.
    static double storedDuration(const EKRow& r) {
        return r.allDay && r.end <= r.start ? kEKSecondsPerStoredDay : r.end - r.start;
    }

    Ref<EKEvent> eventFromRow(const EKRow& r, std::optional<double> occurrenceStart) {
        auto e = std::make_shared<EKEvent>();
        fillItem(*e, r);
        e->eventIdentifier_ = r.identifier;
        double start = occurrenceStart ? *occurrenceStart : r.start;
        e->startDate = EKMomentFromStored(start, r.tz);
        e->endDate = EKMomentFromStored(start + storedDuration(r), r.tz);
        e->allDay = r.allDay;
        e->availability = EKEventAvailability(r.availability);
        e->status = EKEventStatus(r.status);
        if (r.seriesID != 0) {
            // A detached occurrence: it shows its series' identity and its place in the series.
            e->detached_ = true;
            e->seriesRowID = r.seriesID;
            e->occurrenceDate_ = EKMomentFromStored(r.occurrence, r.tz);
        } else if (r.repeating()) {
            e->occurrenceDate_ = e->startDate;
        }
        return e;
    }

    Ref<EKReminder> reminderFromRow(const EKRow& r) {
        auto m = std::make_shared<EKReminder>();
        fillItem(*m, r);
        m->dueDateComponents = r.due;
        m->startDateComponents = r.startComponents;
        m->completed_ = r.completed;
        if (r.completion) m->completionDate_ = NSDate::dateWithTimeIntervalSinceReferenceDate(*r.completion);
        m->priority = r.priority;
        return m;
    }

    // The row an item's values make (over `base`, the row as stored, for what items do not show).
    EKRow rowFromItem(const EKCalendarItem& item, const EKRow& base) {
        EKRow r = base;
        r.calendarID = item.calendar ? item.calendar->rowID : 0;
        r.title = item.title;
        r.location = item.location;
        r.notes = item.notes;
        r.url = item.URL;
        r.alarms = item.alarms();
        r.modified = NSDate::date().timeIntervalSinceReferenceDate();
        if (item.keepDates_) {
            // Items read from a file keep the dates the file gave them.
            if (item.lastModifiedDate_) r.modified = item.lastModifiedDate_->timeIntervalSinceReferenceDate();
            if (item.creationDate_) r.created = item.creationDate_->timeIntervalSinceReferenceDate();
        }
        if (r.created == 0) r.created = r.modified;
        return r;
    }

    EKRow rowFromEvent(const EKEvent& e, const EKRow& base) {
        EKRow r = rowFromItem(e, base);
        r.kind = EKRowEvent;
        r.allDay = e.allDay;
        r.tz = e.allDay || !e.timeZone ? "" : e.timeZone->name();
        r.start = EKStoredFromMoment(e.startDate, r.tz);
        r.end = EKStoredFromMoment(e.endDate, r.tz);
        r.availability = e.availability;
        r.status = e.status;
        r.rules.clear();
        for (auto& rule : e.recurrenceRules()) {
            if (!r.rules.empty()) r.rules += "\n";
            r.rules += EKStoredRuleText(*rule, r.tz);
        }
        return r;
    }

    // --- Checks ---

    bool checkItem(const EKCalendarItem& item, EKEntityType type, NSError* error) {
        if (!accessGranted(type)) {
            setError(error, EKErrorEventStoreNotAuthorized, "Access to the calendar store was not granted.");
            return false;
        }
        if (refuseChange(error)) return false;
        if (auto s = item.store.lock(); s && s.get() != self) {
            setError(error, EKErrorObjectBelongsToDifferentStore, "The item belongs to another store.");
            return false;
        }
        loadCalendars();
        if (!item.calendar) {
            setError(error, EKErrorNoCalendar, "No calendar has been set.");
            return false;
        }
        if (!calendarForRow(item.calendar->rowID) || item.calendar->store.lock().get() != self) {
            setError(error, EKErrorObjectBelongsToDifferentStore, "The calendar is not one of this store's.");
            return false;
        }
        if (entityOf(*item.calendar) != type) {
            setError(error, type == EKEntityTypeEvent ? EKErrorCalendarDoesNotAllowEvents
                                                      : EKErrorCalendarDoesNotAllowReminders,
                     type == EKEntityTypeEvent ? "The calendar does not allow events."
                                               : "The calendar does not allow reminders.");
            return false;
        }
        // The device's own import tool fills subscribed calendars.
        bool importing = fillingSubscriptions && item.calendar->isSubscribed();
        if (!item.calendar->allowsContentModifications() && !importing) {
            setError(error, EKErrorCalendarReadOnly, "The calendar is read-only.");
            return false;
        }
        return true;
    }

    bool finish(bool commitNow, NSError* error) { return !commitNow || commitChanges(error); }

    // --- Events: save and remove ---

    bool saveEvent(const Ref<EKEvent>& e, EKSpan span, bool commitNow, NSError* error) {
        if (!e) {
            setError(error, EKErrorInternalFailure, "No event.");
            return false;
        }
        if (e->birthdayPersonID_ >= 0) {
            setError(error, EKErrorCalendarReadOnly, "Birthdays cannot be changed here.");
            return false;
        }
        if (!checkItem(*e, EKEntityTypeEvent, error)) return false;
        if (e->endDate < e->startDate) {
            setError(error, EKErrorDatesInverted, "The start date must be before the end date.");
            return false;
        }
        // An all-day event ending as it starts (a date given as both start and end) lasts
        // that day: it ends at the next midnight, as a day of the calendar is stored.
        if (e->allDay && e->endDate <= e->startDate)
            e->endDate = EKMomentFromStored(EKStoredFromMoment(e->startDate, "") + kEKSecondsPerStoredDay, "");
        if (span != EKSpanThisEvent && span != EKSpanFutureEvents) {
            setError(error, EKErrorInvalidSpan, "The span is not valid.");
            return false;
        }
        if (e->rowID == 0) {
            // New event.
            EKRow base;
            base.identifier = e->localIdentifier_.empty() ? EKNewIdentifier() : e->localIdentifier_;
            base.uid = e->externalIdentifier_.empty() ? base.identifier : e->externalIdentifier_;
            EKRow r = rowFromEvent(*e, base);
            long long id = newRowID();
            stage(id, r, e);
            adopt(*e, id, r, std::nullopt);
            return finish(commitNow, error);
        }
        std::optional<EKRow> current;
        if (!itemIsCurrent(*e, error, current)) return false;
        if (!current) {
            setError(error, EKErrorObjectNotFound, "The event is no longer in the calendar store.");
            return false;
        }
        if (current->seriesID != 0) {
            // A detached occurrence.
            if (span == EKSpanThisEvent) {
                EKRow r = rowFromEvent(*e, *current);
                r.rules.clear();
                stage(e->rowID, r, e);
                return finish(commitNow, error);
            }
            std::optional<EKRow> series = currentRow(current->seriesID);
            if (!series) {
                setError(error, EKErrorObjectNotFound, "The event's series is no longer in the store.");
                return false;
            }
            stage(current->id, std::nullopt);
            return splitAndSave(e, *series, current->occurrence, commitNow, error);
        }
        if (!current->repeating()) {
            EKRow r = rowFromEvent(*e, *current);
            stage(e->rowID, r, e, current->stamp);
            adopt(*e, e->rowID, r, std::nullopt);
            return finish(commitNow, error);
        }
        // An occurrence of a series.
        double occurrence = EKStoredFromMoment(e->occurrenceDate(), current->tz);
        bool first = occurrence <= current->start;
        if (span == EKSpanFutureEvents) {
            if (first) {
                EKRow r = rowFromEvent(*e, *current);
                keepCountIfUnchanged(*current, r, 0);
                // Exception dates and detached occurrences follow a moved series start.
                shiftSeries(*current, r);
                stage(e->rowID, r, e);
                adopt(*e, e->rowID, r, std::nullopt);
                return finish(commitNow, error);
            }
            return splitAndSave(e, *current, occurrence, commitNow, error);
        }
        if (!e->hasRecurrenceRules()) {
            // The occurrence leaves the series and stands alone.
            EKRow series = *current;
            addExdate(series, occurrence);
            stage(series.id, series);
            EKRow base;
            base.identifier = EKNewIdentifier();
            base.uid = base.identifier;
            EKRow r = rowFromEvent(*e, base);
            r.rules.clear();
            long long id = newRowID();
            stage(id, r, e);
            adopt(*e, id, r, std::nullopt);
            return finish(commitNow, error);
        }
        // Detach this occurrence: a row of its own that keeps its place in the series.
        EKRow r = rowFromEvent(*e, *current);
        r.id = 0;
        r.rules.clear();
        r.exdates.clear();
        r.seriesID = current->id;
        r.occurrence = occurrence;
        r.created = 0;
        long long id = newRowID();
        stage(id, r, e);
        e->rowID = id;
        e->detached_ = true;
        e->seriesRowID = current->id;
        return finish(commitNow, error);
    }

    // After a save the object stands for the row it was saved as.
    void adopt(EKEvent& e, long long id, const EKRow& r, std::optional<double> occurrence) {
        e.store = self->weak_from_this();
        e.rowID = id;
        e.localIdentifier_ = r.identifier;
        e.externalIdentifier_ = r.uid;
        e.eventIdentifier_ = r.identifier;
        e.detached_ = false;
        e.seriesRowID = 0;
        if (r.repeating()) e.occurrenceDate_ = occurrence ? EKMomentFromStored(*occurrence, r.tz) : e.startDate;
        else e.occurrenceDate_.reset();
    }

    static void addExdate(EKRow& series, double occurrence) {
        auto& ex = series.exdates;
        if (!std::binary_search(ex.begin(), ex.end(), occurrence))
            ex.insert(std::upper_bound(ex.begin(), ex.end(), occurrence), occurrence);
    }

    // A rule left as the series had it keeps counting the same occurrences.
    void keepCountIfUnchanged(const EKRow& old, EKRow& r, long dropped) {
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

    void shiftSeries(const EKRow& old, EKRow& r) {
        double delta = r.start - old.start;
        if (delta == 0) return;
        for (auto& x : r.exdates) x += delta;
        for (auto& d : detachedOf(old.id)) {
            d.occurrence += delta;
            stage(d.id, d);
        }
    }

    // Ends `series` before `occurrence`: UNTIL at the last occurrence before it (or the series
    // goes when none is left). Drops the later exception dates. Returns the occurrences kept.
    long endSeriesBefore(EKRow& series, double occurrence, bool* gone) {
        std::optional<double> last = EKLastOccurrenceBefore(series, occurrence);
        long kept = EKCountOccurrencesBefore(series, occurrence);
        *gone = !last;
        if (!last) return 0;
        std::string out;
        for (auto whole : EKSplitLines(series.rules)) {
            std::string line = EKLibicalRuleText(whole);
            std::string kept2;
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
            EKWall w = EKWallFromStored(series.tz.empty() ? *last : EKWallOfMoment(*last, *EKZoneOfRow(series.tz)));
            char buf[32];
            std::snprintf(buf, sizeof buf, ";UNTIL=%04d%02d%02dT%02d%02d%02d", w.year, w.month, w.day,
                          w.hour, w.minute, w.second);
            if (!out.empty()) out += "\n";
            out += kept2 + buf;
        }
        series.rules = out;
        series.exdates.erase(std::lower_bound(series.exdates.begin(), series.exdates.end(), occurrence),
                             series.exdates.end());
        series.seriesEnd = EKSeriesEnd(series);
        return kept;
    }

    bool splitAndSave(const Ref<EKEvent>& e, EKRow series, double occurrence, bool commitNow, NSError* error) {
        EKRow oldSeries = series;
        bool gone = false;
        long kept = endSeriesBefore(series, occurrence, &gone);
        // The new series from this occurrence on.
        EKRow base;
        base.identifier = EKNewIdentifier();
        base.uid = base.identifier;
        EKRow r = rowFromEvent(*e, base);
        keepCountIfUnchanged(oldSeries, r, kept);
        for (double x : oldSeries.exdates)
            if (x >= occurrence) r.exdates.push_back(x + (r.start - occurrence));
        long long id = newRowID();
        stage(id, r, e);
        for (auto& d : detachedOf(oldSeries.id))
            if (d.occurrence >= occurrence) {
                d.seriesID = id;
                d.identifier = r.identifier;
                d.uid = r.uid;
                d.occurrence += r.start - occurrence;
                stage(d.id, d);
            }
        if (gone) {
            stage(series.id, std::nullopt);
        } else {
            stage(series.id, series);
        }
        adopt(*e, id, r, std::nullopt);
        return finish(commitNow, error);
    }

    bool removeEvent(const Ref<EKEvent>& e, EKSpan span, bool commitNow, NSError* error) {
        if (!e) {
            setError(error, EKErrorInternalFailure, "No event.");
            return false;
        }
        if (e->birthdayPersonID_ >= 0) {
            setError(error, EKErrorCalendarReadOnly, "Birthdays cannot be removed here.");
            return false;
        }
        if (!checkItem(*e, EKEntityTypeEvent, error)) return false;
        if (e->rowID == 0) {
            setError(error, EKErrorObjectNotFound, "The event was never saved.");
            return false;
        }
        std::optional<EKRow> current;
        if (!itemIsCurrent(*e, error, current)) return false;
        if (!current) {
            setError(error, EKErrorObjectNotFound, "The event was already removed.");
            return false;
        }
        if (current->seriesID != 0) {
            std::optional<EKRow> series = currentRow(current->seriesID);
            stage(current->id, std::nullopt);
            if (series) {
                if (span == EKSpanThisEvent) {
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
            removeDetached(current->id, -kEKNoEnd);
            return finish(commitNow, error);
        }
        double occurrence = EKStoredFromMoment(e->occurrenceDate(), current->tz);
        if (span == EKSpanThisEvent) {
            addExdate(*current, occurrence);
            stage(current->id, *current, nullptr, current->stamp);
        } else {
            removeFuture(*current, occurrence);
        }
        return finish(commitNow, error);
    }

    void removeDetached(long long seriesID, double from) {
        for (auto& d : detachedOf(seriesID))
            if (d.occurrence >= from) stage(d.id, std::nullopt, nullptr, d.stamp);
    }

    void removeFuture(EKRow series, double occurrence) {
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

    // --- Reminders: save and remove ---

    bool saveReminder(const Ref<EKReminder>& m, bool commitNow, NSError* error) {
        if (!m) {
            setError(error, EKErrorInternalFailure, "No reminder.");
            return false;
        }
        if (!checkItem(*m, EKEntityTypeReminder, error)) return false;
        if (m->priority < 0 || m->priority > 9) {
            setError(error, EKErrorPriorityIsInvalid, "The priority must lie between 0 and 9.");
            return false;
        }
        if (m->hasRecurrenceRules() && !m->dueDateComponents) {
            setError(error, EKErrorRecurringReminderRequiresDueDate, "A repeating reminder must have a due date.");
            return false;
        }
        std::optional<EKRow> current;
        if (m->rowID != 0) {
            if (!itemIsCurrent(*m, error, current)) return false;
            if (!current) {
                setError(error, EKErrorObjectNotFound, "The reminder is no longer in the calendar store.");
                return false;
            }
        }
        EKRow base;
        if (current) base = *current;
        else {
            base.identifier = m->localIdentifier_.empty() ? EKNewIdentifier() : m->localIdentifier_;
            base.uid = m->externalIdentifier_.empty() ? base.identifier : m->externalIdentifier_;
        }
        EKRow r = rowFromItem(*m, base);
        r.kind = EKRowReminder;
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
        if (auto d = r.due ? r.due->date() : std::nullopt) r.start = r.end = d->timeIntervalSinceReferenceDate();
        long long id = current ? current->id : newRowID();
        stage(id, r, m);
        m->store = self->weak_from_this();
        m->rowID = id;
        m->localIdentifier_ = r.identifier;
        m->externalIdentifier_ = r.uid;
        return finish(commitNow, error);
    }

    bool removeReminder(const Ref<EKReminder>& m, bool commitNow, NSError* error) {
        if (!m) {
            setError(error, EKErrorInternalFailure, "No reminder.");
            return false;
        }
        if (!checkItem(*m, EKEntityTypeReminder, error)) return false;
        if (m->rowID == 0) {
            setError(error, EKErrorObjectNotFound, "The reminder was never saved.");
            return false;
        }
        std::optional<EKRow> current;
        if (!itemIsCurrent(*m, error, current)) return false;
        if (!current) {
            setError(error, EKErrorObjectNotFound, "The reminder was already removed.");
            return false;
        }
        stage(m->rowID, std::nullopt, nullptr, current->stamp);
        return finish(commitNow, error);
    }

    // --- Commit ---

    bool bindRow(sqlite3_stmt* s, const EKRow& r, long long stamp) {
        sqlite3_bind_int(s, 1, r.kind);
        bindText(s, 2, r.identifier);
        bindText(s, 3, r.uid);
        sqlite3_bind_int64(s, 4, r.calendarID);
        if (r.seriesID != 0) sqlite3_bind_int64(s, 5, r.seriesID);
        else sqlite3_bind_null(s, 5);
        bindText(s, 6, r.title);
        bindOptionalText(s, 7, r.location);
        bindOptionalText(s, 8, r.notes);
        bindOptionalText(s, 9, r.url);
        sqlite3_bind_double(s, 10, r.start);
        sqlite3_bind_double(s, 11, r.end);
        sqlite3_bind_int(s, 12, r.allDay);
        bindText(s, 13, r.tz);
        if (r.seriesID != 0) sqlite3_bind_double(s, 14, r.occurrence);
        else sqlite3_bind_null(s, 14);
        bindText(s, 15, r.rules);
        bindText(s, 16, EKEncodeDoubles(r.exdates));
        sqlite3_bind_int(s, 17, r.repeating() && r.kind == EKRowEvent);
        sqlite3_bind_double(s, 18, r.seriesEnd);
        sqlite3_bind_int(s, 19, r.availability);
        sqlite3_bind_int(s, 20, r.status);
        sqlite3_bind_double(s, 21, r.created);
        sqlite3_bind_double(s, 22, r.modified);
        sqlite3_bind_int64(s, 23, stamp);
        if (r.due) bindText(s, 24, EKEncodeComponents(*r.due));
        else sqlite3_bind_null(s, 24);
        if (r.startComponents) bindText(s, 25, EKEncodeComponents(*r.startComponents));
        else sqlite3_bind_null(s, 25);
        sqlite3_bind_int(s, 26, r.completed);
        if (r.completion) sqlite3_bind_double(s, 27, *r.completion);
        else sqlite3_bind_null(s, 27);
        sqlite3_bind_int(s, 28, (int)r.priority);
        std::string alarms = EKEncodeAlarms(r.alarms);
        sqlite3_bind_blob64(s, 29, alarms.data(), alarms.size(), SQLITE_TRANSIENT);
        return true;
    }

    bool commitChanges(NSError* error) {
        if (pending.empty()) return true;
        if (refuseChange(error)) return false;
        std::string failure;
        if (!exec(db, "BEGIN IMMEDIATE", &failure)) {
            if (ABStoreFile::isDamage(sqlite3_extended_errcode(db))) {
                storeFoundDamaged(failure);
                setError(error, EKErrorInternalFailure, damagedText());
                return false;
            }
            setError(error, EKErrorInternalFailure, "The calendar store is busy: " + failure);
            return false;
        }
        readFailure.clear();
        long long stamp = metaInteger("stamp") + 1;
        double longest = metaReal("longest_single");
        std::vector<NSError> dropped;
        std::map<long long, long long> realIDs; // new rows: temporary id -> row id
        std::vector<long long> writtenIDs;
        bool ok = setMeta("stamp", (double)stamp);
        static const std::string insertSQL =
            "INSERT INTO items(kind, identifier, uid, calendar_id, series_id, title, location, notes, "
            "url, start, end, all_day, tz, occurrence, rules, exdates, repeating, series_end, "
            "availability, status, created, modified, stamp, due, start_components, completed, "
            "completion, priority, alarms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
            "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29)";
        static const std::string updateSQL =
            "UPDATE items SET kind = ?1, identifier = ?2, uid = ?3, calendar_id = ?4, series_id = ?5, "
            "title = ?6, location = ?7, notes = ?8, url = ?9, start = ?10, end = ?11, all_day = ?12, "
            "tz = ?13, occurrence = ?14, rules = ?15, exdates = ?16, repeating = ?17, series_end = ?18, "
            "availability = ?19, status = ?20, created = ?21, modified = ?22, stamp = ?23, due = ?24, "
            "start_components = ?25, completed = ?26, completion = ?27, priority = ?28, alarms = ?29 "
            "WHERE id = ?30";
        // Series before their detached occurrences, so that new series have their ids first.
        std::vector<long long> order;
        for (auto& [id, p] : pending)
            if (!p.row || p.row->seriesID == 0) order.push_back(id);
        for (auto& [id, p] : pending)
            if (p.row && p.row->seriesID != 0) order.push_back(id);
        for (long long id : order) {
            if (!ok) break;
            Pending& p = pending[id];
            const long long stored = id > 0 ? storedStamp(id) : 0;
            if (!db || !readFailure.empty()) {
                ok = false;
                break;
            }
            if (id > 0 && stored != p.baseStamp) {
                dropped.push_back(NSError::make(EKErrorDomain, EKErrorObjectChangedElsewhere,
                                                "An item was changed or removed by someone else meanwhile."));
                continue;
            }
            if (!p.row) {
                sqlite3_stmt* s = statement("DELETE FROM items WHERE id = ?1");
                ok = s && (sqlite3_bind_int64(s, 1, id), sqlite3_step(s) == SQLITE_DONE);
                if (s) sqlite3_reset(s);
                continue;
            }
            EKRow r = *p.row;
            if (r.seriesID < 0) {
                auto it = realIDs.find(r.seriesID);
                if (it == realIDs.end()) continue; // its series was dropped
                r.seriesID = it->second;
            }
            r.seriesEnd = r.kind == EKRowEvent ? EKSeriesEnd(r) : r.end;
            if (r.kind == EKRowEvent && !r.repeating()) longest = std::max(longest, r.end - r.start);
            sqlite3_stmt* s = statement(id > 0 ? updateSQL : insertSQL);
            ok = s != nullptr;
            if (!ok) break;
            bindRow(s, r, stamp);
            if (id > 0) sqlite3_bind_int64(s, 30, id);
            ok = sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
            if (ok && id < 0) realIDs[id] = sqlite3_last_insert_rowid(db);
            if (ok) writtenIDs.push_back(id);
        }
        if (ok) ok = setMeta("longest_single", longest);
        if (ok) {
            sqlite3_stmt* s = statement("INSERT INTO change_log(process) VALUES(?1)");
            ok = s && (bindText(s, 1, EKChangeWatcher::processToken()), sqlite3_step(s) == SQLITE_DONE);
            if (s) sqlite3_reset(s);
            sqlite3_stmt* trim = statement("DELETE FROM change_log WHERE seq <= (SELECT MAX(seq) FROM change_log) - ?1");
            if (ok && trim) {
                sqlite3_bind_int(trim, 1, kChangeLogKeep);
                ok = sqlite3_step(trim) == SQLITE_DONE;
                sqlite3_reset(trim);
            }
        }
        if (ok) ok = exec(db, "COMMIT", &failure);
        if (!ok) {
            if (failure.empty()) failure = db ? ABStoreFile::failureText(db) : readFailure;
            const bool damaged = db && ABStoreFile::isDamage(sqlite3_extended_errcode(db));
            exec(db, "ROLLBACK", nullptr);
            readFailure.clear();
            if (damaged) storeFoundDamaged(failure);
            if (ABStoreIsKnownDamaged(path)) {
                setError(error, EKErrorInternalFailure, damagedText());
                return false;
            }
            setError(error, EKErrorInternalFailure, "The changes could not be written: " + failure);
            return false;
        }
        // Written: the objects now stand for the stored rows.
        for (long long id : writtenIDs) {
            long long real = id > 0 ? id : realIDs[id];
            ownStamps[real] = stamp;
            for (auto& w : pending[id].objects)
                if (auto item = w.lock()) {
                    if (item->rowID == id) item->rowID = real;
                    item->stamp = stamp;
                    if (auto ev = std::dynamic_pointer_cast<EKEvent>(item); ev && ev->seriesRowID < 0)
                        ev->seriesRowID = realIDs.count(ev->seriesRowID) ? realIDs[ev->seriesRowID] : 0;
                }
        }
        clearPending();
        EKChangeWatcher::committed(path);
        if (!dropped.empty()) {
            setError(error, EKErrorObjectChangedElsewhere,
                     std::to_string(dropped.size()) + " changes were not written: their items were "
                     "changed or removed by someone else meanwhile.");
            if (error) error->detailedErrors = std::move(dropped);
            return false;
        }
        return true;
    }

    // --- Fetch ---

    std::set<long long> calendarRows(const std::optional<std::vector<Ref<EKCalendar>>>& cals, EKEntityType t) {
        std::set<long long> rows;
        if (cals) {
            for (auto& c : *cals)
                if (c && c->store.lock().get() == self && entityOf(*c) == t) rows.insert(c->rowID);
        } else {
            for (auto& c : calendarsFor(t)) rows.insert(c->rowID);
        }
        return rows;
    }

    // False when a read failed: what `each` was given is no whole answer.
    bool fetchEvents(const EventPredicate& p, const std::function<bool(const Ref<EKEvent>&)>& each) {
        if (!accessGranted(EKEntityTypeEvent) || !open(nullptr)) return true;
        readFailure.clear();
        loadCalendars();
        std::set<long long> cals = calendarRows(p.calendars, EKEntityTypeEvent);
        if (cals.empty()) return readFailure.empty();
        double from = p.start.timeIntervalSinceReferenceDate(), to = p.end.timeIntervalSinceReferenceDate();
        if (!(to > from)) return true;
        double longest = metaReal("longest_single");
        bool go = true;
        auto visit = [&](const EKRow& r) {
            if (!go || !cals.count(r.calendarID)) return;
            if (!r.repeating()) {
                double s = EKMomentFromStored(r.start, r.tz).timeIntervalSinceReferenceDate();
                double e = EKMomentFromStored(r.start + storedDuration(r), r.tz).timeIntervalSinceReferenceDate();
                if (s < to && (e > from || (e <= s && s >= from))) go = each(eventFromRow(r, std::nullopt));
                return;
            }
            // Detached occurrences take their own places.
            EKRow series = r;
            for (auto& d : detachedOf(r.id)) series.exdates.push_back(d.occurrence);
            std::sort(series.exdates.begin(), series.exdates.end());
            double duration = storedDuration(r);
            // One event made from the row; each occurrence is a copy of it with its own dates.
            Ref<EKEvent> model;
            EKExpandSeries(series, widenedFrom(from), widenedTo(to), [&](double start) {
                NSDate s = EKMomentFromStored(start, r.tz), e = EKMomentFromStored(start + duration, r.tz);
                double st = s.timeIntervalSinceReferenceDate(), en = e.timeIntervalSinceReferenceDate();
                if (!(st < to && (en > from || (duration <= 0 && st >= from)))) return go;
                if (!model) model = eventFromRow(r, std::nullopt);
                auto one = std::make_shared<EKEvent>(*model);
                one->startDate = s;
                one->endDate = e;
                one->occurrenceDate_ = s;
                go = each(one);
                return go;
            });
        };
        auto notPending = [&](const EKRow& r) { return !pending.count(r.id); };
        const std::vector<EKRow> singles = queryRows("kind = 0 AND repeating = 0 AND start >= ?1 AND start < ?2",
                                                     [&](sqlite3_stmt* s) {
                                                         sqlite3_bind_double(s, 1, widenedFrom(from) - longest);
                                                         sqlite3_bind_double(s, 2, widenedTo(to));
                                                     });
        const std::vector<EKRow> series = queryRows("kind = 0 AND repeating = 1 AND series_end > ?1 AND start < ?2",
                                                    [&](sqlite3_stmt* s) {
                                                        sqlite3_bind_double(s, 1, widenedFrom(from));
                                                        sqlite3_bind_double(s, 2, widenedTo(to));
                                                    });
        if (!readFailure.empty()) return false;
        for (const auto& list : {&singles, &series})
            for (auto& r : *list)
                if (notPending(r)) visit(r);
        for (auto& [id, pc] : pending)
            if (pc.row && pc.row->kind == EKRowEvent) visit(*pc.row);
        if (!readFailure.empty()) return false; // the detached occurrences of a series
        if (go) fetchBirthdays(cals, from, to, each);
        return true;
    }

    void fetchBirthdays(const std::set<long long>& cals, double from, double to,
                        const std::function<bool(const Ref<EKEvent>&)>& each) {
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
                ev->store = self->weak_from_this();
                ev->calendar = birthdays;
                ev->title = person.name + "\xE2\x80\x99s Birthday";
                ev->allDay = true;
                ev->startDate = NSDate::dateWithTimeIntervalSinceReferenceDate(s);
                ev->endDate = NSDate::dateWithTimeIntervalSinceReferenceDate(e);
                ev->localIdentifier_ = "birthday-" + std::to_string(person.recordID);
                ev->externalIdentifier_ = ev->localIdentifier_;
                ev->eventIdentifier_ = ev->localIdentifier_;
                ev->occurrenceDate_ = ev->startDate;
                ev->birthdayPersonID_ = person.recordID;
                ev->availability = EKEventAvailabilityFree;
                ev->rules_.push_back(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyYearly, 1, std::nullopt));
                if (!each(ev)) return;
            }
        }
        (void)utc;
    }

    // Nothing, with the reason in `failure`, when a read failed.
    std::vector<Ref<EKReminder>> fetchReminders(const ReminderPredicate& p, std::string* failure = nullptr) {
        std::vector<Ref<EKReminder>> out;
        std::lock_guard<std::recursive_mutex> g(lock);
        NSError error;
        if (!accessGranted(EKEntityTypeReminder)) return out;
        if (!open(&error)) {
            if (failure) *failure = error.localizedDescription;
            return out;
        }
        readFailure.clear();
        loadCalendars();
        std::set<long long> cals = calendarRows(p.calendars, EKEntityTypeReminder);
        auto consider = [&](const EKRow& r) {
            if (!cals.count(r.calendarID)) return;
            if (p.kind == ReminderPredicate::Incomplete) {
                if (r.completed) return;
                if (p.start || p.end) {
                    auto d = r.due ? r.due->date() : std::nullopt;
                    if (!d) return;
                    if (p.start && *d < *p.start) return;
                    if (p.end && !(*d < *p.end)) return;
                }
            } else if (p.kind == ReminderPredicate::Completed) {
                if (!r.completed) return;
                if (p.start || p.end) {
                    if (!r.completion) return;
                    double c = *r.completion;
                    if (p.start && c < p.start->timeIntervalSinceReferenceDate()) return;
                    if (p.end && !(c < p.end->timeIntervalSinceReferenceDate())) return;
                }
            }
            out.push_back(reminderFromRow(r));
        };
        for (auto& r : queryRows("kind = 1", [](sqlite3_stmt*) {}))
            if (!pending.count(r.id)) consider(r);
        if (!readFailure.empty()) {
            if (failure) *failure = readFailure;
            return {};
        }
        for (auto& [id, pc] : pending)
            if (pc.row && pc.row->kind == EKRowReminder) consider(*pc.row);
        return out;
    }

    // The series' first occurrence, or a single event or reminder, by identifier.
    Ref<EKCalendarItem> itemByIdentifier(const std::string& identifier, bool external, bool remindersToo) {
        if (!open(nullptr)) return nullptr;
        loadCalendars();
        std::optional<EKRow> found;
        for (auto& [id, pc] : pending)
            if (pc.row && pc.row->seriesID == 0 && (external ? pc.row->uid : pc.row->identifier) == identifier)
                found = pc.row;
        if (!found)
            for (auto& r : queryRows(external ? "uid = ?1 AND series_id IS NULL" : "identifier = ?1 AND series_id IS NULL",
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
            if (!first || d.occurrence <= *first) return eventFromRow(d, std::nullopt);
        if (!first) return nullptr;
        return eventFromRow(series, *first);
    }

    // The occurrence that a series has at `when` (its place in the series), from that series'
    // row alone: the detached occurrence when it was changed, null when the series has none.
    Ref<EKEvent> occurrenceOf(const EKEvent& series, NSDate when) {
        std::lock_guard<std::recursive_mutex> g(lock);
        if (!accessGranted(EKEntityTypeEvent) || !open(nullptr)) return nullptr;
        loadCalendars();
        std::optional<EKRow> row = currentRow(series.rowID);
        if (!row || row->seriesID != 0 || !row->repeating() || !calendarForRow(row->calendarID)) return nullptr;
        const double at = EKStoredFromMoment(when, row->tz);
        EKRow undetached = *row;
        for (auto& d : detachedOf(row->id)) {
            if (d.occurrence == at) return eventFromRow(d, std::nullopt);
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

    bool addExceptionDate(const EKEvent& series, NSDate when) {
        std::lock_guard<std::recursive_mutex> g(lock);
        if (!accessGranted(EKEntityTypeEvent) || !open(nullptr)) return false;
        std::optional<EKRow> row = currentRow(series.rowID);
        if (!row || row->seriesID != 0 || !row->repeating()) return false;
        addExdate(*row, EKStoredFromMoment(when, row->tz));
        stage(row->id, *row, nullptr, row->stamp);
        return true;
    }

    bool exportEvents(const std::vector<Ref<EKCalendar>>& cals, EKEventStoreExport& out, NSError* error) {
        std::lock_guard<std::recursive_mutex> g(lock);
        if (!accessGranted(EKEntityTypeEvent)) return true;
        if (!open(error)) return false;
        readFailure.clear();
        loadCalendars();
        std::set<long long> rows = calendarRows(cals, EKEntityTypeEvent);
        std::vector<EKRow> all;
        for (long long cal : rows)
            for (auto& r : queryRows("kind = 0 AND calendar_id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, cal); }))
                if (!pending.count(r.id)) all.push_back(std::move(r));
        if (!readFailure.empty()) {
            setError(error, EKErrorInternalFailure, "The calendar could not be read: " + readFailure);
            return false;
        }
        for (auto& [id, pc] : pending)
            if (pc.row && pc.row->kind == EKRowEvent && rows.count(pc.row->calendarID)) all.push_back(*pc.row);
        std::map<long long, size_t> seriesIndex;
        for (auto& r : all)
            if (r.seriesID == 0 && r.repeating()) {
                seriesIndex[r.id] = out.series.size();
                EKEventStoreExport::Series s;
                s.master = eventFromRow(r, std::nullopt);
                for (double x : r.exdates) s.exdates.push_back(EKMomentFromStored(x, r.tz));
                out.series.push_back(std::move(s));
            }
        for (auto& r : all) {
            if (r.seriesID != 0) {
                auto it = seriesIndex.find(r.seriesID);
                if (it != seriesIndex.end()) out.series[it->second].detached.push_back(eventFromRow(r, std::nullopt));
            } else if (!r.repeating()) {
                out.singles.push_back(eventFromRow(r, std::nullopt));
            }
        }
        return true;
    }

    bool remindersInCalendar(const Ref<EKCalendar>& cal, std::vector<Ref<EKReminder>>& out, NSError* error) {
        ReminderPredicate p;
        p.calendars = std::vector<Ref<EKCalendar>>{cal};
        std::string failure;
        out = fetchReminders(p, &failure);
        if (failure.empty()) return true;
        setError(error, EKErrorInternalFailure, failure);
        return false;
    }

    // refreshItem, without reading the values again when the file's row still has the stamp
    // the item was read with and this store has no change of it pending.
    bool refreshStaleItem(EKCalendarItem& item) {
        std::lock_guard<std::recursive_mutex> g(lock);
        if (item.rowID == 0) return true;
        if (!open(nullptr)) return false;
        if (item.rowID > 0 && pending.find(item.rowID) == pending.end()) {
            const long long stamp = storedStamp(item.rowID);
            if (stamp < 0) return false;
            if (stamp == item.stamp) return true;
        }
        return refreshItem(item);
    }

    bool refreshItem(EKCalendarItem& item) {
        std::lock_guard<std::recursive_mutex> g(lock);
        if (item.rowID == 0) return true;
        if (!open(nullptr)) return false;
        std::optional<EKRow> r;
        if (!itemIsCurrent(item, nullptr, r)) return false;
        if (!r) return false;
        loadCalendars();
        // Values as stored; an occurrence keeps its own dates.
        if (auto* ev = dynamic_cast<EKEvent*>(&item)) {
            auto fresh = eventFromRow(*r, std::nullopt);
            if (r->seriesID != 0) fresh->eventIdentifier_ = ev->eventIdentifier_;
            NSDate start = ev->startDate, end = ev->endDate;
            auto occurrence = ev->occurrenceDate_;
            bool detached = ev->detached_;
            long long seriesRow = ev->seriesRowID;
            *ev = std::move(*fresh); // fresh objects of their own: nothing to copy
            if (r->repeating()) {
                ev->startDate = start;
                ev->endDate = end;
                ev->occurrenceDate_ = occurrence;
            }
            ev->detached_ = detached;
            ev->seriesRowID = seriesRow;
        } else if (auto* rem = dynamic_cast<EKReminder*>(&item)) {
            *rem = std::move(*reminderFromRow(*r));
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------

EKEventStore::EKEventStore() : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    impl_->path = EKEventStoreStorePath();
}

EKEventStore::~EKEventStore() = default;

Ref<EKEventStore> EKEventStore::make() {
    auto s = std::make_shared<EKEventStore>();
    EKChangeWatcher::storeOpened(s, s->impl_->path);
    return s;
}

Ref<EKEventStore> EKEventStoreMakeForReading() {
    auto s = EKEventStore::make();
    s->impl().createsFile = false;
    return s;
}

bool EKEventStoreCheckStoreRead(const Ref<EKEventStore>& store, NSError* error) {
    if (!store) return false;
    std::lock_guard<std::recursive_mutex> g(store->impl().lock);
    auto& m = store->impl();
    if (!m.open(error)) return false;
    m.readFailure.clear();
    m.calendarsLoaded = false;
    m.loadCalendars();
    if (m.readFailure.empty()) return true;
    setError(error, EKErrorInternalFailure, ABStoreIsKnownDamaged(m.path) ? m.damagedText() : m.readFailure);
    return false;
}

Ref<EKEventStore> EKEventStore::initWithAccessToEntityTypes(EKEntityMask) { return make(); }

#define STORE_LOCK std::lock_guard<std::recursive_mutex> storeGuard(impl_->lock)

EKAuthorizationStatus EKEventStore::authorizationStatusForEntityType(EKEntityType entityType) {
    if (!systemAsksForAccess())
        return entityType == EKEntityTypeEvent ? EKAuthorizationStatusAuthorized : EKAuthorizationStatusRestricted;
    return EKAuthorizationStatus(Device::current().accessStatus(serviceOf(entityType)));
}

void EKEventStore::requestAccessToEntityTypeCompletion(EKEntityType entityType,
                                                       EKEventStoreRequestAccessCompletionHandler completion) {
    auto answer = [completion, entityType](bool granted) {
        if (!completion) return;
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
    EKAuthorizationStatus status = authorizationStatusForEntityType(entityType);
    if (status != EKAuthorizationStatusNotDetermined) {
        answer(status == EKAuthorizationStatusAuthorized);
        return;
    }
    performSelectorOnMainThread([answer, entityType] {
        EKAuthorizationStatus now = authorizationStatusForEntityType(entityType);
        if (now != EKAuthorizationStatusNotDetermined) {
            answer(now == EKAuthorizationStatusAuthorized);
            return;
        }
        Device::current().showPrompt(Device::accessQuestionTitle(serviceOf(entityType)), "", {"Don't Allow", "OK"}, [answer, entityType](int button) {
            bool granted = button == 1;
            Device::current().setAccessStatus(serviceOf(entityType),
                                              granted ? AccessStatus::Authorized : AccessStatus::Denied);
            answer(granted);
        });
    }, false);
}

std::string EKEventStore::eventStoreIdentifier() const { return "local:" + impl_->path; }

std::vector<Ref<EKSource>> EKEventStore::sources() {
    STORE_LOCK;
    if (!accessGranted(EKEntityTypeEvent) && !accessGranted(EKEntityTypeReminder)) return {};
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
    for (auto t : {EKEntityTypeEvent, EKEntityTypeReminder})
        for (auto& c : impl_->calendarsFor(t))
            if (c->calendarIdentifier() == identifier) return c;
    return nullptr;
}

Ref<EKCalendar> EKEventStore::defaultCalendarForNewEvents() {
    STORE_LOCK;
    if (!accessGranted(EKEntityTypeEvent)) return nullptr;
    impl_->loadCalendars();
    if (auto c = impl_->calendarForRow(impl_->defaultEvents); c && c->allowsContentModifications()) return c;
    for (auto& c : impl_->calendarsFor(EKEntityTypeEvent))
        if (c->allowsContentModifications()) return c;
    return nullptr;
}

Ref<EKCalendar> EKEventStore::defaultCalendarForNewReminders() {
    STORE_LOCK;
    if (!accessGranted(EKEntityTypeReminder)) return nullptr;
    impl_->loadCalendars();
    if (auto c = impl_->calendarForRow(impl_->defaultReminders); c && c->allowsContentModifications()) return c;
    for (auto& c : impl_->calendarsFor(EKEntityTypeReminder))
        if (c->allowsContentModifications()) return c;
    return nullptr;
}

bool EKEventStore::saveCalendarCommitError(const Ref<EKCalendar>& calendar, bool, NSError* error) {
    STORE_LOCK;
    Impl& m = *impl_;
    if (!calendar) {
        setError(error, EKErrorNoCalendar, "No calendar.");
        return false;
    }
    EKEntityType type = Impl::entityOf(*calendar);
    if (!accessGranted(type)) {
        setError(error, EKErrorEventStoreNotAuthorized, "Access to the calendar store was not granted.");
        return false;
    }
    if (m.refuseChange(error)) return false;
    m.loadCalendars();
    if (calendar->store.lock().get() != this) {
        setError(error, EKErrorObjectBelongsToDifferentStore, "The calendar belongs to another store.");
        return false;
    }
    if (calendar->isImmutable()) {
        setError(error, EKErrorCalendarIsImmutable, "The calendar cannot be changed.");
        return false;
    }
    if (!calendar->source) calendar->source = m.sources.empty() ? nullptr : m.sources.front();
    if (!calendar->source) {
        setError(error, EKErrorCalendarHasNoSource, "The calendar has no source.");
        return false;
    }
    if (!calendar->CGColor) calendar->CGColor = CGColorCreateGenericRGB(0.35, 0.34, 0.84, 1);
    // Calendars are written at once, in a transaction of their own.
    std::string failure;
    if (!exec(m.db, "BEGIN IMMEDIATE", &failure)) {
        setError(error, EKErrorInternalFailure, "The calendar store is busy: " + failure);
        return false;
    }
    bool ok;
    sqlite3_stmt* s;
    if (calendar->rowID == 0) {
        if (calendar->calendarIdentifier_.empty()) calendar->calendarIdentifier_ = EKNewIdentifier();
        s = m.statement("INSERT INTO calendars(identifier, source_id, title, entity, type, color, immutable, "
                        "subscribed) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    } else {
        s = m.statement("UPDATE calendars SET identifier = ?1, source_id = ?2, title = ?3, entity = ?4, "
                        "type = ?5, color = ?6, immutable = ?7, subscribed = ?8 WHERE id = ?9");
    }
    ok = s != nullptr;
    if (ok) {
        bindText(s, 1, calendar->calendarIdentifier_);
        sqlite3_bind_int64(s, 2, calendar->source->rowID);
        bindText(s, 3, calendar->title);
        sqlite3_bind_int(s, 4, (int)type);
        sqlite3_bind_int(s, 5, calendar->type_);
        bindText(s, 6, colorText(calendar->CGColor));
        sqlite3_bind_int(s, 7, calendar->immutable_);
        sqlite3_bind_int(s, 8, calendar->subscribed_);
        if (calendar->rowID != 0) sqlite3_bind_int64(s, 9, calendar->rowID);
        ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
    }
    long long row = ok && calendar->rowID == 0 ? sqlite3_last_insert_rowid(m.db) : calendar->rowID;
    if (ok) {
        sqlite3_stmt* log = m.statement("INSERT INTO change_log(process) VALUES(?1)");
        ok = log && (bindText(log, 1, EKChangeWatcher::processToken()), sqlite3_step(log) == SQLITE_DONE);
        if (log) sqlite3_reset(log);
    }
    if (ok) ok = exec(m.db, "COMMIT", &failure);
    if (!ok) {
        exec(m.db, "ROLLBACK", nullptr);
        setError(error, EKErrorInternalFailure, "The calendar could not be saved.");
        return false;
    }
    calendar->rowID = row;
    m.calendarsLoaded = false;
    m.calendars.push_back(calendar); // keeps the object when the list is read again
    m.loadCalendars();
    EKChangeWatcher::committed(m.path);
    return true;
}

bool EKEventStore::removeCalendarCommitError(const Ref<EKCalendar>& calendar, bool, NSError* error) {
    STORE_LOCK;
    Impl& m = *impl_;
    if (!calendar || calendar->rowID == 0 || calendar->store.lock().get() != this) {
        setError(error, EKErrorObjectNotFound, "The calendar is not in this store.");
        return false;
    }
    if (!accessGranted(Impl::entityOf(*calendar))) {
        setError(error, EKErrorEventStoreNotAuthorized, "Access to the calendar store was not granted.");
        return false;
    }
    if (calendar->isImmutable() || calendar->type() == EKCalendarTypeBirthday) {
        setError(error, EKErrorCalendarIsImmutable, "The calendar cannot be removed.");
        return false;
    }
    if (m.refuseChange(error)) return false;
    std::string failure;
    bool ok = exec(m.db, "BEGIN IMMEDIATE", &failure);
    for (const char* sql : {"DELETE FROM items WHERE calendar_id = ?1", "DELETE FROM calendars WHERE id = ?1"}) {
        sqlite3_stmt* s = ok ? m.statement(sql) : nullptr;
        ok = s && (sqlite3_bind_int64(s, 1, calendar->rowID), sqlite3_step(s) == SQLITE_DONE);
        if (s) sqlite3_reset(s);
    }
    if (ok) {
        sqlite3_stmt* log = m.statement("INSERT INTO change_log(process) VALUES(?1)");
        ok = log && (bindText(log, 1, EKChangeWatcher::processToken()), sqlite3_step(log) == SQLITE_DONE);
        if (log) sqlite3_reset(log);
    }
    if (ok) ok = exec(m.db, "COMMIT", &failure);
    if (!ok) {
        exec(m.db, "ROLLBACK", nullptr);
        setError(error, EKErrorInternalFailure, "The calendar could not be removed.");
        return false;
    }
    for (auto it = m.pending.begin(); it != m.pending.end();) {
        if (it->second.row && it->second.row->calendarID == calendar->rowID) {
            m.unindexPending(it->first, it->second);
            it = m.pending.erase(it);
        } else {
            ++it;
        }
    }
    m.calendarsLoaded = false;
    m.loadCalendars();
    EKChangeWatcher::committed(m.path);
    return true;
}

Ref<EKSource> EKEventStoreEnsureSource(const Ref<EKEventStore>& store, EKSourceType type, const std::string& title) {
    if (!store) return nullptr;
    std::lock_guard<std::recursive_mutex> g(store->impl().lock);
    auto& m = store->impl();
    if (m.refuseChange(nullptr)) return nullptr;
    m.loadCalendars();
    for (auto& s : m.sources)
        if (s->sourceType == type) return s;
    sqlite3_stmt* s = m.statement("INSERT INTO sources(identifier, title, type) VALUES(?1, ?2, ?3)");
    if (!s) return nullptr;
    bindText(s, 1, EKNewIdentifier());
    bindText(s, 2, title);
    sqlite3_bind_int(s, 3, (int)type);
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    if (!ok) return nullptr;
    m.calendarsLoaded = false;
    m.loadCalendars();
    for (auto& x : m.sources)
        if (x->sourceType == type) return x;
    return nullptr;
}

void EKEventStore::refreshSourcesIfNecessary() {
    STORE_LOCK;
    impl_->calendarsLoaded = false;
    impl_->loadCalendars();
}

Ref<EKEvent> EKEventStore::eventWithIdentifier(const std::string& identifier) {
    STORE_LOCK;
    if (!accessGranted(EKEntityTypeEvent)) return nullptr;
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
    if (!m.open(nullptr)) return out;
    m.loadCalendars();
    // Every item with that external identifier (a file imported twice holds it twice), each
    // as calendarItemWithIdentifier would give it.
    std::vector<std::string> locals;
    for (auto& r : m.queryRows("uid = ?1 AND series_id IS NULL", [&](sqlite3_stmt* st) { bindText(st, 1, identifier); }))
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
    auto p = std::make_shared<EventPredicate>();
    p->start = startDate;
    p->end = endDate;
    p->calendars = std::move(calendars);
    return p;
}

std::vector<Ref<EKEvent>> EKEventStore::eventsMatchingPredicate(const Ref<NSPredicate>& predicate) {
    std::vector<Ref<EKEvent>> out;
    enumerateEventsMatchingPredicateUsingBlock(predicate, [&](const Ref<EKEvent>& e, bool*) { out.push_back(e); });
    return out;
}

void EKEventStore::enumerateEventsMatchingPredicateUsingBlock(
    const Ref<NSPredicate>& predicate, const std::function<void(const Ref<EKEvent>&, bool*)>& block) {
    auto* p = dynamic_cast<const EventPredicate*>(predicate.get());
    if (!p) return;
    std::vector<Ref<EKEvent>> found;
    {
        STORE_LOCK;
        if (!impl_->fetchEvents(*p, [&](const Ref<EKEvent>& e) {
                found.push_back(e);
                return true;
            }))
            found.clear(); // never a part of the answer
    }
    // The block runs outside the store's lock, so it may call the store.
    for (auto& e : found) {
        bool stop = false;
        block(e, &stop);
        if (stop) break;
    }
}

Ref<NSPredicate> EKEventStore::predicateForRemindersInCalendars(std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<ReminderPredicate>();
    p->calendars = std::move(calendars);
    return p;
}

Ref<NSPredicate> EKEventStore::predicateForIncompleteRemindersWithDueDateStartingEndingCalendars(
    std::optional<NSDate> startDate, std::optional<NSDate> endDate, std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<ReminderPredicate>();
    p->kind = ReminderPredicate::Incomplete;
    p->start = startDate;
    p->end = endDate;
    p->calendars = std::move(calendars);
    return p;
}

Ref<NSPredicate> EKEventStore::predicateForCompletedRemindersWithCompletionDateStartingEndingCalendars(
    std::optional<NSDate> startDate, std::optional<NSDate> endDate, std::optional<std::vector<Ref<EKCalendar>>> calendars) {
    auto p = std::make_shared<ReminderPredicate>();
    p->kind = ReminderPredicate::Completed;
    p->start = startDate;
    p->end = endDate;
    p->calendars = std::move(calendars);
    return p;
}

EKEventStore::EKFetchRequestID EKEventStore::fetchRemindersMatchingPredicateCompletion(
    const Ref<NSPredicate>& predicate, EKReminderFetchCompletion completion) {
    auto p = std::dynamic_pointer_cast<ReminderPredicate>(predicate);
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
    impl_->clearPending();
    impl_->calendarsLoaded = false;
    impl_->loadCalendars();
}

bool EKEventStore::hasPendingChanges() {
    STORE_LOCK;
    return !impl_->pending.empty();
}

// --- Records made for a store ---

Ref<EKEvent> EKEvent::eventWithEventStore(const Ref<EKEventStore>& eventStore) {
    auto e = std::make_shared<EKEvent>();
    e->store = eventStore;
    e->localIdentifier_ = EKNewIdentifier();
    e->externalIdentifier_ = e->localIdentifier_;
    e->timeZone = NSTimeZone::defaultTimeZone();
    return e;
}

Ref<EKReminder> EKReminder::reminderWithEventStore(const Ref<EKEventStore>& eventStore) {
    auto r = std::make_shared<EKReminder>();
    r->store = eventStore;
    r->localIdentifier_ = EKNewIdentifier();
    r->externalIdentifier_ = r->localIdentifier_;
    return r;
}

Ref<EKCalendar> EKCalendar::calendarForEntityTypeEventStore(EKEntityType entityType, const Ref<EKEventStore>& eventStore) {
    auto c = std::make_shared<EKCalendar>();
    c->store = eventStore;
    c->allowedEntityTypes_ = entityType == EKEntityTypeReminder ? EKEntityMaskReminder : EKEntityMaskEvent;
    c->CGColor = CGColorCreateGenericRGB(0.35, 0.34, 0.84, 1);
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
    return !store.impl().refuseChange(error);
}

void EKSetFillingSubscriptions(EKEventStore& store, bool on) {
    std::lock_guard<std::recursive_mutex> g(store.impl().lock);
    store.impl().fillingSubscriptions = on;
}

namespace {

EKRefresh::Key refreshKey(const EKRow& r) {
    EKRefresh::Key k;
    k.kind = r.kind;
    k.uid = r.uid;
    k.detached = r.seriesID != 0;
    if (k.detached) k.occurrence = r.occurrence;
    return k;
}

std::string encodedComponents(const std::optional<NSDateComponents>& c) { return c ? EKEncodeComponents(*c) : "-"; }

// Whether two rows hold the same item as a file gives it: every column but the row's own
// (id, identifier, stamp), its dates of creation and change, and the series end, which the
// commit works out from the rest.
bool sameItem(const EKRow& a, const EKRow& b) {
    return a.kind == b.kind && a.uid == b.uid && a.calendarID == b.calendarID && a.seriesID == b.seriesID &&
           a.title == b.title && a.location == b.location && a.notes == b.notes && a.url == b.url &&
           a.start == b.start && a.end == b.end && a.allDay == b.allDay && a.tz == b.tz &&
           a.occurrence == b.occurrence && a.rules == b.rules && a.exdates == b.exdates &&
           a.availability == b.availability && a.status == b.status &&
           encodedComponents(a.due) == encodedComponents(b.due) &&
           encodedComponents(a.startComponents) == encodedComponents(b.startComponents) &&
           a.completed == b.completed && a.completion == b.completion && a.priority == b.priority &&
           EKEncodeAlarms(a.alarms) == EKEncodeAlarms(b.alarms);
}

} // namespace

void EKBeginRefresh(EKEventStore& store, const std::vector<Ref<EKCalendar>>& calendars, EKRefresh* refresh) {
    EKEventStore::Impl& m = store.impl();
    std::lock_guard<std::recursive_mutex> g(m.lock);
    if (!m.open(nullptr)) return;
    for (const Ref<EKCalendar>& c : calendars) {
        if (!c || c->rowID == 0 || !refresh->calendarIDs.insert(c->rowID).second) continue;
        // Series before their detached occurrences, each kind in row order.
        for (EKRow& r : m.queryRows("calendar_id = ?1 ORDER BY series_id IS NOT NULL, id",
                                    [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, c->rowID); })) {
            if (m.pending.count(r.id)) continue; // changed here already: not the stored item
            m.stage(r.id, std::nullopt, nullptr, r.stamp);
            refresh->kept[refreshKey(r)].push_back(std::move(r));
        }
    }
}

EKRefresh::Counts EKFinishRefresh(EKEventStore& store, EKRefresh& refresh) {
    EKEventStore::Impl& m = store.impl();
    std::lock_guard<std::recursive_mutex> g(m.lock);
    EKRefresh::Counts counts;
    // The new rows of the calendars in the order they were saved (temporary ids count down),
    // series and single items before detached occurrences.
    std::vector<long long> fresh;
    for (auto& [id, p] : m.pending)
        if (id < 0 && p.row && refresh.calendarIDs.count(p.row->calendarID)) fresh.push_back(id);
    std::sort(fresh.begin(), fresh.end(), [&](long long a, long long b) {
        const bool da = m.pending.at(a).row->seriesID != 0, db = m.pending.at(b).row->seriesID != 0;
        return da != db ? db : a > b;
    });
    std::map<long long, long long> seriesOf; // new series row -> the kept row it became
    std::set<EKRefresh::Key> seen;
    for (long long id : fresh) {
        EKRow row = *m.pending.at(id).row;
        if (row.seriesID < 0)
            if (auto became = seriesOf.find(row.seriesID); became != seriesOf.end()) row.seriesID = became->second;
        const EKRefresh::Key key = refreshKey(row);
        if (!seen.insert(key).second) ++counts.repeated;
        auto kept = refresh.kept.find(key);
        if (kept == refresh.kept.end() || kept->second.empty()) {
            // Added: under its series' kept row when that series was matched.
            if (row.seriesID != m.pending.at(id).row->seriesID) m.stage(id, row);
            ++counts.added;
            continue;
        }
        EKRow old = std::move(kept->second.front());
        kept->second.erase(kept->second.begin());
        if (row.seriesID == 0) seriesOf[id] = old.id;
        m.unindexPending(id, m.pending.at(id));
        m.pending.erase(id);
        if (sameItem(old, row)) {
            // Nothing to write: the kept row's pending removal goes too.
            m.pending.erase(old.id);
            ++counts.unchanged;
            continue;
        }
        row.id = old.id;
        row.identifier = old.identifier;
        row.created = old.created;
        m.stage(old.id, std::move(row));
        ++counts.changed;
    }
    for (auto& [key, rows] : refresh.kept) counts.removed += (long)rows.size();
    refresh.kept.clear();
    return counts;
}

bool EKExportEvents(EKEventStore& store, const std::vector<Ref<EKCalendar>>& calendars, EKEventStoreExport* out,
                    NSError* error) {
    return store.impl().exportEvents(calendars, *out, error);
}

Ref<EKEvent> EKOccurrenceOfSeries(EKEventStore& store, const EKEvent& series, NSDate occurrenceDate) {
    return store.impl().occurrenceOf(series, occurrenceDate);
}

bool EKAddExceptionDate(EKEventStore& store, const EKEvent& series, NSDate date) {
    return store.impl().addExceptionDate(series, date);
}

bool EKRemindersInCalendar(EKEventStore& store, const Ref<EKCalendar>& calendar, std::vector<Ref<EKReminder>>* out,
                           NSError* error) {
    return store.impl().remindersInCalendar(calendar, *out, error);
}

bool EKCalendarItem::refresh() {
    auto s = store.lock();
    if (!s) return rowID == 0;
    return s->impl().refreshItem(*this);
}

bool EKCalendarItem::refreshIfStale() {
    auto s = store.lock();
    if (!s) return rowID == 0;
    return s->impl().refreshStaleItem(*this);
}

bool EKCalendarItem::isCurrent() const {
    auto s = store.lock();
    if (!s) return rowID == 0;
    return s->impl().itemStampIsCurrent(*this);
}
