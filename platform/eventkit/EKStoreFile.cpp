// The store file and its rows (see EKStoreFile.h).
#include "eventkit/EKStoreFile.h"
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include "addressbook/ABStoreFile.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSLog.h"

using namespace EKStoreSQL;

namespace {

// Version 2 added the columns items.kept and calendars.kept (NULL when nothing is kept);
// version 3 added items.rdates, a series' extra occurrences, and items.dates, which dates of
// record the store set itself (0 in older rows: as their files gave them); version 4 added
// alarm_lists, the distinct coded lists of alarms (found by a hash of the coding), which a
// row's alarms name by id (its alarms column holds that integer; rows written before hold
// their coded list itself, and are read as they are). An older store is upgraded in place, one
// transaction a version, when opened for writing, and read as it is when it can only be read.
constexpr int kSchemaVersion = 4;

// The distinct coded lists of alarms, each with the number of rows naming it: the triggers
// count the rows changed or removed, whichever statement does it, and a commit counts the rows
// it adds (the only statement adding rows; a trigger there would cost each row of an import a
// statement of its own). A list no row names is removed at the end of a commit. Ids are never handed out again, so an id read once names that list for
// as long as it is stored.
#define EK_ALARM_LISTS_SQL \
    "CREATE TABLE IF NOT EXISTS alarm_lists(id INTEGER PRIMARY KEY AUTOINCREMENT, hash INTEGER NOT NULL, coded BLOB NOT NULL, " \
    "named_by INTEGER NOT NULL DEFAULT 0);\n" \
    "CREATE INDEX IF NOT EXISTS alarm_lists_hash ON alarm_lists(hash);\n" \
    "CREATE INDEX IF NOT EXISTS alarm_lists_unnamed ON alarm_lists(id) WHERE named_by = 0;\n" \
    "CREATE TRIGGER IF NOT EXISTS alarm_list_left AFTER DELETE ON items WHEN typeof(OLD.alarms) = 'integer' BEGIN\n" \
    "  UPDATE alarm_lists SET named_by = named_by - 1 WHERE id = OLD.alarms; END;\n" \
    "CREATE TRIGGER IF NOT EXISTS alarm_list_renamed AFTER UPDATE OF alarms ON items WHEN OLD.alarms IS NOT NEW.alarms BEGIN\n" \
    "  UPDATE alarm_lists SET named_by = named_by - 1 WHERE typeof(OLD.alarms) = 'integer' AND id = OLD.alarms;\n" \
    "  UPDATE alarm_lists SET named_by = named_by + 1 WHERE typeof(NEW.alarms) = 'integer' AND id = NEW.alarms; END;\n"

const char* const kSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value);
CREATE TABLE sources(id INTEGER PRIMARY KEY AUTOINCREMENT, identifier TEXT UNIQUE NOT NULL,
  title TEXT NOT NULL, type INTEGER NOT NULL);
CREATE TABLE calendars(id INTEGER PRIMARY KEY AUTOINCREMENT, identifier TEXT UNIQUE NOT NULL,
  source_id INTEGER NOT NULL, title TEXT NOT NULL, entity INTEGER NOT NULL, type INTEGER NOT NULL,
  color TEXT NOT NULL, immutable INTEGER NOT NULL, subscribed INTEGER NOT NULL, kept TEXT);
CREATE TABLE items(id INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL,
  identifier TEXT NOT NULL, uid TEXT NOT NULL, calendar_id INTEGER NOT NULL, series_id INTEGER,
  title TEXT NOT NULL, location TEXT, notes TEXT, url TEXT, start REAL NOT NULL, end REAL NOT NULL,
  all_day INTEGER NOT NULL, tz TEXT NOT NULL, occurrence REAL, rules TEXT NOT NULL,
  exdates TEXT NOT NULL, repeating INTEGER NOT NULL, series_end REAL NOT NULL,
  availability INTEGER NOT NULL, status INTEGER NOT NULL, created REAL, modified REAL,
  stamp INTEGER NOT NULL, due TEXT, start_components TEXT, completed INTEGER NOT NULL,
  completion REAL, priority INTEGER NOT NULL, alarms BLOB NOT NULL, kept TEXT,
  rdates TEXT NOT NULL DEFAULT '', dates INTEGER NOT NULL DEFAULT 0);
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
)SQL" EK_ALARM_LISTS_SQL;

// FNV-1a over a coded list of alarms: stored beside it, so it must never change with the
// compiler or the library.
uint64_t codingHash(std::string_view coded) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : coded) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The schema without the table alarm_lists, which stores before version 4 have none of.
ABStoreFile::Schema withoutAlarmLists(ABStoreFile::Schema schema) {
    auto& t = schema.tables;
    t.erase(std::remove_if(t.begin(), t.end(), [](const auto& table) { return table.first == "alarm_lists"; }), t.end());
    return schema;
}

// The tables and columns a store of `version` (1 to 4) must have to be read: all that the
// schema makes, but for what later versions added. items.dates came after the first stores of
// version 3 were made; whether one has it is asked apart (datesColumnOf).
const ABStoreFile::Schema& schemaRead(int version) {
    static const ABStoreFile::Schema
        current = ABStoreFile::schemaOf(kSchema),
        version3 = withoutAlarmLists(ABStoreFile::schemaOf(kSchema, {"items.dates"})),
        version2 = withoutAlarmLists(ABStoreFile::schemaOf(kSchema, {"items.rdates", "items.dates"})),
        version1 = withoutAlarmLists(
            ABStoreFile::schemaOf(kSchema, {"items.kept", "calendars.kept", "items.rdates", "items.dates"}));
    return version < 2 ? version1 : version < 3 ? version2 : version < 4 ? version3 : current;
}

// Whether items has the column dates: 1 or 0, or -1 with SQLite's reason in `failure`.
int datesColumnOf(sqlite3* db, std::string* failure) {
    sqlite3_stmt* s = nullptr;
    int found = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('items', 'main') WHERE name = 'dates'", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        found = sqlite3_column_int(s, 0) > 0;
    else
        *failure = ABStoreFile::failureText(db);
    sqlite3_finalize(s);
    return found;
}

// Adds items.dates to a version-3 store made before it, in one transaction (another process may
// have added it meanwhile). Its rows read 0: their dates of record are as their files gave them.
bool addDatesColumn(sqlite3* db, std::string* failure) {
    std::string why;
    bool ok = exec(db, "BEGIN IMMEDIATE", &why);
    if (ok) {
        const int found = datesColumnOf(db, &why);
        ok = found >= 0 && (found == 1 || exec(db, "ALTER TABLE items ADD COLUMN dates INTEGER NOT NULL DEFAULT 0", &why)) &&
             exec(db, "COMMIT", &why);
        if (!ok) exec(db, "ROLLBACK", nullptr);
    }
    if (!ok) *failure = "cannot add the dates of record to the store: " + why;
    return ok;
}

const char* const kItemColumns =
    "id, kind, identifier, uid, calendar_id, series_id, title, location, notes, url, start, end, "
    "all_day, tz, occurrence, rules, exdates, series_end, availability, status, created, modified, "
    "stamp, due, start_components, completed, completion, priority, alarms";
// Column 29 of a row query: a series' extra dates, which stores before version 3 have none of.
const char* const kExtraDatesColumn = ", rdates";
const char* const kNoExtraDates = ", ''";
// Column 30: the item's kept lines, which fetches do not read.
const char* const kKeptColumn = ", kept";
const char* const kKeptNotRead = ", NULL";
// Column 31: which dates of record the store set, which stores before version 3 have none of.
const char* const kDatesColumn = ", dates";
const char* const kNoDates = ", 0";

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

// Earlier imports made each extra date of a series an event of its own under the UID
// "<series UID>-<UTC instant>". Each that is still as the import made it (in the series'
// calendar, with its title, place, notes, link, zone, alarms, status, and its dates of creation
// and change, which an edit of either would have moved), starts at the instant its UID names, and
// is no occurrence the series already has or an exception date takes away, joins the series
// again as an extra date. Any other is left as it is. The series may be an event without a rule
// whose extra dates came in so: it becomes a series of its start and those dates, as an import
// makes it now. An event that receives extra dates is itself joined to nothing, and one joined
// receives none.
bool joinExtraDateEvents(sqlite3* db, std::string* why) {
    sqlite3_stmt* events = nullptr;
    sqlite3_stmt* series = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "SELECT id, uid, start, end, tz FROM items WHERE kind = 0 AND repeating = 0 AND "
                                 "series_id IS NULL AND occurrence IS NULL AND uid GLOB "
                                 "'?*-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]T[0-9][0-9][0-9][0-9][0-9][0-9]Z'",
                                 -1, &events, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "SELECT s.id, s.start, s.end, s.tz, s.rules, s.exdates, s.rdates FROM items s, items e "
                                 "WHERE e.id = ?1 AND s.uid = ?2 AND s.calendar_id = e.calendar_id AND s.kind = 0 AND "
                                 "(s.repeating = 1 OR (s.rules = '' AND s.occurrence IS NULL)) AND s.series_id IS NULL AND "
                                 "s.title IS e.title AND "
                                 "s.location IS e.location AND s.notes IS e.notes AND s.url IS e.url AND "
                                 "s.all_day = e.all_day AND s.tz = e.tz AND s.availability = e.availability AND "
                                 "s.status = e.status AND s.created = e.created AND s.modified = e.modified AND "
                                 "s.alarms = e.alarms",
                                 -1, &series, nullptr) == SQLITE_OK;
    std::map<long long, EKRow> joined; // series by id, with the extra dates joined
    std::vector<long long> gone;
    std::set<long long> goneIDs;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(events)) == SQLITE_ROW) {
        const long long id = sqlite3_column_int64(events, 0);
        if (joined.count(id)) continue;
        const std::string uid = columnText(events, 1);
        const double start = sqlite3_column_double(events, 2), length = sqlite3_column_double(events, 3) - start;
        const std::string tz = columnText(events, 4);
        const EKWall w = EKWallFromStored(EKMomentFromStored(start, tz).timeIntervalSinceReferenceDate());
        char instant[24];
        std::snprintf(instant, sizeof instant, "%04d%02d%02dT%02d%02d%02dZ", w.year, w.month, w.day, w.hour, w.minute,
                      w.second);
        if (uid.compare(uid.size() - 16, 16, instant) != 0) continue;
        sqlite3_reset(series);
        sqlite3_bind_int64(series, 1, id);
        bindText(series, 2, uid.substr(0, uid.size() - 17));
        std::vector<EKRow> found;
        while ((rc = sqlite3_step(series)) == SQLITE_ROW && found.size() < 2) {
            EKRow s;
            s.id = sqlite3_column_int64(series, 0);
            s.start = sqlite3_column_double(series, 1);
            s.end = sqlite3_column_double(series, 2);
            s.tz = columnText(series, 3);
            s.rules = columnText(series, 4);
            s.exdates = EKDecodeDoubles(columnText(series, 5));
            s.extraDates = EKDecodeExtraDates(columnText(series, 6));
            found.push_back(std::move(s));
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            ok = false;
            break;
        }
        rc = SQLITE_DONE;
        if (found.size() != 1) continue; // none, or no one series it belongs to
        if (goneIDs.count(found[0].id)) continue;
        EKRow& s = joined.emplace(found[0].id, found[0]).first->second;
        if (std::binary_search(s.exdates.begin(), s.exdates.end(), start)) continue;
        bool given = start == s.start;
        EKExpandSeries(s, start - 1, start + 1, [&](double at) {
            given = given || at == start;
            return at < start;
        });
        if (given) continue;
        const EKExtraDate x{start, length == s.end - s.start ? -1 : std::max(length, 0.0)};
        s.extraDates.insert(std::upper_bound(s.extraDates.begin(), s.extraDates.end(), x), x);
        gone.push_back(id);
        goneIDs.insert(id);
    }
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(events);
    sqlite3_finalize(series);
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* remove = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "UPDATE items SET rdates = ?1, repeating = 1 WHERE id = ?2", -1, &write, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "DELETE FROM items WHERE id = ?1", -1, &remove, nullptr) == SQLITE_OK;
    for (auto it = joined.begin(); ok && it != joined.end(); ++it) {
        bindText(write, 1, EKEncodeExtraDates(it->second.extraDates));
        sqlite3_bind_int64(write, 2, it->first);
        ok = sqlite3_step(write) == SQLITE_DONE;
        sqlite3_reset(write);
    }
    for (size_t k = 0; ok && k < gone.size(); ++k) {
        sqlite3_bind_int64(remove, 1, gone[k]);
        ok = sqlite3_step(remove) == SQLITE_DONE;
        sqlite3_reset(remove);
    }
    if (!ok) *why = ABStoreFile::failureText(db);
    sqlite3_finalize(write);
    sqlite3_finalize(remove);
    return ok;
}

// Upgrades a version-2 store to version 3 in one transaction: the columns of extra dates and of
// the dates of record set here (none in the rows there are), the extra dates earlier imports
// made events of joined to their series, and each series' series_end worked out anew. Stores
// before version 3 kept the end of a series ended by a count from a reckoning that could fall
// short of its last occurrence, and a range between the two ends missed the occurrences there.
// Returns the version the store is at.
int upgradeFromVersion2(sqlite3* db, std::string* failure) {
    std::string why;
    auto run = [&](const char* sql) {
        if (exec(db, sql, &why)) return true;
        return false;
    };
    int version = -1;
    bool ok = run("BEGIN IMMEDIATE");
    if (ok) {
        sqlite3_stmt* s = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
        if (ok) version = sqlite3_column_int(s, 0);
        else why = ABStoreFile::failureText(db);
        sqlite3_finalize(s);
        // Another process may have upgraded it meanwhile.
        if (ok && version == 2)
            ok = run("ALTER TABLE items ADD COLUMN rdates TEXT NOT NULL DEFAULT ''; "
                     "ALTER TABLE items ADD COLUMN dates INTEGER NOT NULL DEFAULT 0");
        if (ok && version == 2) {
            // The zones of kept blocks that series may be stored in, for their walk.
            sqlite3_stmt* zones = nullptr;
            ok = sqlite3_prepare_v2(db, "SELECT kept FROM calendars WHERE kept IS NOT NULL", -1, &zones, nullptr) == SQLITE_OK;
            int rc = SQLITE_DONE;
            while (ok && (rc = sqlite3_step(zones)) == SQLITE_ROW) EKRegisterKeptZones(columnText(zones, 0));
            ok = ok && rc == SQLITE_DONE;
            sqlite3_finalize(zones);
            if (ok) ok = joinExtraDateEvents(db, &why);
            sqlite3_stmt* read = nullptr;
            sqlite3_stmt* write = nullptr;
            ok = ok &&
                 sqlite3_prepare_v2(db,
                                    "SELECT id, start, end, tz, rules, series_end, rdates FROM items "
                                    "WHERE kind = 0 AND repeating = 1",
                                    -1, &read, nullptr) == SQLITE_OK &&
                 sqlite3_prepare_v2(db, "UPDATE items SET series_end = ?1 WHERE id = ?2", -1, &write, nullptr) == SQLITE_OK;
            while (ok && (rc = sqlite3_step(read)) == SQLITE_ROW) {
                EKRow r;
                r.kind = EKRowEvent;
                r.start = sqlite3_column_double(read, 1);
                r.end = sqlite3_column_double(read, 2);
                r.tz = columnText(read, 3);
                r.rules = columnText(read, 4);
                r.extraDates = EKDecodeExtraDates(columnText(read, 6));
                const double end = EKSeriesEnd(r);
                if (end == sqlite3_column_double(read, 5)) continue;
                sqlite3_bind_double(write, 1, end);
                sqlite3_bind_int64(write, 2, sqlite3_column_int64(read, 0));
                ok = sqlite3_step(write) == SQLITE_DONE;
                sqlite3_reset(write);
            }
            ok = ok && rc == SQLITE_DONE;
            if (!ok && why.empty()) why = ABStoreFile::failureText(db);
            sqlite3_finalize(read);
            sqlite3_finalize(write);
        }
        ok = ok && (version != 2 || run("PRAGMA user_version=3")) && run("COMMIT");
        if (!ok) exec(db, "ROLLBACK", nullptr);
    }
    if (!ok) {
        *failure = "cannot upgrade the store from version 2: " + why;
        return 2;
    }
    return version == 2 ? 3 : version;
}

} // namespace

void EKSetError(NSError* error, EKErrorCode code, const std::string& text) {
    NSErrorSet(error, EKErrorDomain, code, text);
}

namespace EKStoreSQL {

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

} // namespace EKStoreSQL

EKStoreFile::~EKStoreFile() {
    if (checker.joinable()) {
        // A check the store never waited for is of no use now: it is stopped, and proves nothing.
        {
            std::lock_guard<std::mutex> g(checkerLock);
            if (checkerDB) sqlite3_interrupt(checkerDB);
        }
        checker.join();
    }
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    if (db && ABStoreIsKnownDamaged(path)) ABStoreFile::closeLeavingStoreAsItIs(db);
    else if (db) sqlite3_close_v2(db);
}

bool EKStoreFile::refuseChange(NSError* error) {
    if (!open(error)) return true;
    if (!readOnly) return false;
    EKSetError(error, EKErrorInternalFailure, kReadOnlyText);
    return true;
}

void EKStoreFile::checkBeside() {
    if (db || checker.joinable() || checkerRan || path == ":memory:" || !openFailure.empty() ||
        ABStoreIsKnownDamaged(path) || ABStoreFile::wasChecked(path))
        return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ABStoreFile::oddStoreFile(path)) return;
    try {
        checker = std::thread([this, where = path] {
            // Read only, on a connection of its own: nothing of the file is written.
            sqlite3* c = nullptr;
            const bool opened = sqlite3_open_v2(where.c_str(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
            if (opened) {
                {
                    std::lock_guard<std::mutex> g(checkerLock);
                    checkerDB = c;
                }
                checkerVerdict = ABStoreFile::quickCheckOnce(c, where, &checkerIOError);
                std::lock_guard<std::mutex> g(checkerLock);
                checkerDB = nullptr;
            }
            ABStoreFile::closeLeavingStoreAsItIs(c);
            checkerRan = opened;
        });
    } catch (const std::system_error&) {
        // No thread: the open checks the store itself.
    }
}

void EKStoreFile::joinChecker() {
    if (checker.joinable()) checker.join();
}

bool EKStoreFile::open(NSError* error) {
    // A check running beside ends before anything else of the store is done.
    joinChecker();
    if (db) return true;
    if (ABStoreIsKnownDamaged(path)) {
        EKSetError(error, EKErrorInternalFailure, damagedText());
        return false;
    }
    if (!openFailure.empty()) {
        EKSetError(error, EKErrorInternalFailure, openFailure);
        return false;
    }
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    readOnly = !createsFile || ABStoreFile::mayOnlyRead(path);
    std::string failure;
    bool damaged = false;
    openUnreadable = false;
    if (readOnly) {
        damaged = !openForReading(existed, &failure);
    } else {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        damaged = !openForWriting(existed, &failure);
    }
    if (failure.empty()) {
        if (!readOnly) sqlite3_wal_hook(db, walCommitted, &path);
        // Reminders are read in the order of their due dates, which is not the rows' order in
        // the file: with SQLite's default cache (2 MB) a store larger than it read every page
        // again for each reminder on it. Up to 64 MiB of pages stay; only pages read take memory.
        exec(db, "PRAGMA cache_size=-65536", nullptr);
        return true;
    }
    if (damaged || (db && ABStoreFile::isDamage(sqlite3_extended_errcode(db)))) {
        storeFoundDamaged(failure);
        EKSetError(error, EKErrorInternalFailure, damagedText());
        return false;
    }
    const bool busy = db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY;
    const bool unreadable = openUnreadable;
    closeStore();
    if (busy) {
        // Tried again at the next use.
        EKSetError(error, EKErrorInternalFailure, "The calendar store is busy: " + failure);
        return false;
    }
    if (unreadable) {
        // Opened, but not as this version reads it, or a page could not be read: nothing of it
        // is read or written, and the next use tries again (a restore may have mended it).
        EKSetError(error, EKErrorInternalFailure, "The calendar store " + path + " cannot be read: " + failure);
        ABStoreFile::tellUnreadable(path, failure, "EventKit", "Calendar Cannot Be Read", "calendar");
        return false;
    }
    NSLog("EventKit: cannot open " + path + ": " + failure);
    openFailure = "The calendar store " + path + " cannot be opened: " + failure;
    EKSetError(error, EKErrorInternalFailure, openFailure);
    if (ABStoreFile::firstOpenFailure(path))
        Device::current().showPrompt("Calendar Cannot Be Opened",
                                     "The calendar file " + path + " cannot be opened: " + failure + ".", {"OK"},
                                     nullptr);
    return false;
}

int EKStoreFile::userVersion(std::string* failure) {
    int version = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    else if (failure)
        *failure = ABStoreFile::failureText(db);
    sqlite3_finalize(s);
    return version;
}

bool EKStoreFile::checkOnce(std::string* failure) {
    std::string ioError;
    std::optional<std::string> verdict;
    if (checkerRan) {
        // The check that ran beside (joined by the open): its verdict, or its I/O error. When
        // it found the store sound the check below is done at once; when it could not tell (a
        // busy store), the check runs here.
        checkerRan = false;
        verdict = std::exchange(checkerVerdict, std::nullopt);
        ioError = std::exchange(checkerIOError, std::string());
    }
    if (!verdict && ioError.empty()) verdict = ABStoreFile::quickCheckOnce(db, path, &ioError);
    if (verdict) {
        *failure = *verdict;
        return false;
    }
    if (!ioError.empty()) {
        *failure = ioError;
        openUnreadable = true;
    }
    return true;
}

int EKStoreFile::checkedVersion(std::string* failure) {
    const int version = userVersion(failure);
    if (!failure->empty()) return version;
    if (version == 0) {
        // Tables of another program's database are no store of this one: it is left alone.
        if (ABStoreFile::holdsOtherSchema(db, failure) && failure->empty()) *failure = ABStoreFile::kNotAStoreText;
    } else if (version >= 1 && version <= kSchemaVersion) {
        if (auto missing = ABStoreFile::missingFromSchema(db, schemaRead(version))) {
            *failure = *missing;
            openUnreadable = true;
        } else if (version == 3) {
            const int found = datesColumnOf(db, failure);
            if (found < 0) openUnreadable = true;
            hasDatesColumn = found == 1;
        } else if (version == kSchemaVersion) {
            hasDatesColumn = true;
        }
    }
    return version;
}

bool EKStoreFile::openForReading(bool existed, std::string* failure) {
    bool damaged = false;
    if (existed) {
        if (auto odd = ABStoreFile::oddStoreFile(path)) {
            *failure = *odd;
            return false;
        }
        db = ABOpenStoreReadOnly(path, SQLITE_OPEN_NOMUTEX, failure, &damaged);
        if (!db) return !damaged;
        sqlite3_busy_timeout(db, 10000);
        if (!checkOnce(failure)) return false;
        if (!failure->empty()) return true;
        const int version = checkedVersion(failure);
        if (version == kSchemaVersion || !failure->empty()) return true;
        if (version >= 1 && version <= 3) {
            // Read as it is: its rows hold their coded alarms; before version 3 it has no extra
            // dates and no dates of record set here (version 1 no kept lines either).
            schemaVersion = version;
            if (version < 3) hasDatesColumn = false;
            return true;
        }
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

bool EKStoreFile::openForWriting(bool existed, std::string* failure) {
    if (existed) {
        if (auto odd = ABStoreFile::oddStoreFile(path)) {
            *failure = *odd;
            return false;
        }
    } else if (path != ":memory:") { // a store object's own store in memory has no file
        if (!ABStoreFile::makeNewStore(path, kSchema, kSchemaVersion, failure)) return true;
        existed = true;
    }
    // Two connections making a new store at the same moment can be told at once that the
    // file is locked (SQLite's answer where waiting could deadlock); the opening is then tried
    // again, for as long as a busy store is waited for anyway. The file is never made here:
    // one that went missing meanwhile fails to open.
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        failure->clear();
        openUnreadable = false;
        hasDatesColumn = true;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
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
        if (!checkOnce(failure)) return false;
        // An unreadable file, another program's database or a store without what this version
        // reads fails here, before anything is written to it.
        int version = failure->empty() ? checkedVersion(failure) : -1;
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
        if (failure->empty() && version == 1)
            version = ABStoreFile::upgradeFromVersion1(
                db, "ALTER TABLE items ADD COLUMN kept TEXT; ALTER TABLE calendars ADD COLUMN kept TEXT;", failure);
        if (failure->empty() && version == 2) version = upgradeFromVersion2(db, failure);
        else if (failure->empty() && version == 3 && !hasDatesColumn) addDatesColumn(db, failure);
        hasDatesColumn = true;
        // Its rows keep their coded alarms; a row written again names its list in alarm_lists.
        if (failure->empty() && version == 3)
            version = ABStoreFile::upgradeFrom(
                db, 3, EK_ALARM_LISTS_SQL, failure);
        if (failure->empty() && version != kSchemaVersion)
            *failure = "unknown store version " + std::to_string(version);
        const bool busy = !failure->empty() && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY;
        if (!busy || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return true;
        sqlite3_close_v2(db);
        db = nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 * attempt, 50)));
    }
}

void EKStoreFile::closeStore() {
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    statements.clear();
    rowQueries.clear();
    listsByID_.clear(); // the ids of the file's lists
    ABStoreFile::closeLeavingStoreAsItIs(db);
    db = nullptr;
}

void EKStoreFile::storeFoundDamaged(const std::string& why) {
    const bool first = ABStoreFile::markDamaged(path);
    closeStore();
    if (onDamaged) onDamaged();
    if (first) ABStoreFile::tellDamaged(path, why, "EventKit", "Calendar Damaged", "calendar");
}

void EKStoreFile::readFailed() {
    if (!db) {
        if (readFailure.empty()) readFailure = ABStoreIsKnownDamaged(path) ? damagedText() : "the store is closed";
        return;
    }
    readFailedWith(ABStoreFile::failureText(db), sqlite3_extended_errcode(db));
}

void EKStoreFile::readFailedWith(const std::string& why, int code) {
    if (readFailure.empty()) readFailure = why;
    NSLog("EventKit: reading " + path + " failed: " + why);
    if (ABStoreFile::isDamage(code)) {
        storeFoundDamaged(why);
        readFailure = damagedText();
    } else {
        ABStoreFile::tellUnreadable(path, why, "EventKit", "Calendar Cannot Be Read", "calendar");
    }
}

sqlite3_stmt* EKStoreFile::statement(const std::string& sql) {
    sqlite3_stmt* s = ABStoreFile::cachedStatement(db, statements, sql, "EventKit");
    // A statement that does not prepare (a table or column gone) fails the read as a failed step does.
    if (!s) readFailed();
    return s;
}

bool EKStoreFile::run(const std::string& sql, const Binder& bind) {
    sqlite3_stmt* s = statement(sql);
    if (!s) return false;
    if (bind) bind(s);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
}

int EKStoreFile::readFirst(const std::string& sql, const Binder& bind, const Binder& read) {
    sqlite3_stmt* s = statement(sql);
    if (!s) return -1;
    if (bind) bind(s);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) read(s);
    sqlite3_reset(s);
    return rc;
}

bool EKStoreFile::logChange() {
    return run("INSERT INTO change_log(process) VALUES(?1)",
               [](sqlite3_stmt* s) { bindText(s, 1, EKChangeWatcher::processToken()); });
}

long long EKStoreFile::metaInteger(const char* key) {
    long long v = 0;
    readMeta(key, [&](sqlite3_stmt* s) { v = sqlite3_column_int64(s, 0); });
    return v;
}

double EKStoreFile::metaReal(const char* key) {
    double v = 0;
    readMeta(key, [&](sqlite3_stmt* s) { v = sqlite3_column_double(s, 0); });
    return v;
}

void EKStoreFile::readMeta(const char* key, const Binder& read) {
    const int rc = readFirst("SELECT value FROM meta WHERE key = ?1",
                             [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC); }, read);
    // Not preparing was told already (statement).
    if (rc != -1 && rc != SQLITE_ROW && rc != SQLITE_DONE) readFailed();
}

bool EKStoreFile::setMeta(const char* key, double value) {
    return run("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)", [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_double(s, 2, value);
    });
}

std::vector<Ref<EKAlarm>> EKStoreFile::decodedAlarms(std::string_view coded) { return decodedAlarmList(coded); }

const std::vector<Ref<EKAlarm>>& EKStoreFile::decodedAlarmList(std::string_view coded) {
    static const std::vector<Ref<EKAlarm>> none;
    if (coded.empty()) return none;
    // The entry found becomes the latest.
    auto latest = [&](const std::pair<const std::string, std::vector<Ref<EKAlarm>>>* entry, size_t at) {
        std::move_backward(recentDecoded_, recentDecoded_ + at, recentDecoded_ + at + 1);
        recentDecoded_[0] = entry;
        return entry;
    };
    for (size_t k = 0; k < kRecentDecoded && recentDecoded_[k]; ++k)
        if (recentDecoded_[k]->first == coded) return latest(recentDecoded_[k], k)->second;
    if (auto known = decodedAlarms_.find(coded); known != decodedAlarms_.end())
        return latest(&*known, kRecentDecoded - 1)->second;
    if (decodedAlarms_.size() >= 256) {
        decodedAlarms_.clear();
        std::fill(std::begin(recentDecoded_), std::end(recentDecoded_), nullptr);
    }
    return latest(&*decodedAlarms_.emplace(std::string(coded), EKDecodeAlarms(std::string(coded))).first, kRecentDecoded - 1)
        ->second;
}

const std::vector<Ref<EKAlarm>>& EKStoreFile::storedAlarmList(long long id) {
    static const std::vector<Ref<EKAlarm>> none;
    if (auto known = listsByID_.find(id); known != listsByID_.end()) return known->second;
    // Read beside the row query, which is stepping: a failure is told once it is reset.
    std::string why;
    sqlite3_stmt* q = ABStoreFile::cachedStatement(db, statements, "SELECT coded FROM alarm_lists WHERE id = ?1",
                                                   "EventKit", &why);
    int rc = SQLITE_ERROR;
    std::vector<Ref<EKAlarm>> list;
    if (q) {
        sqlite3_bind_int64(q, 1, id);
        rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) {
            const char* coded = (const char*)sqlite3_column_blob(q, 0);
            list = EKDecodeAlarms(std::string(coded ? coded : "", (size_t)sqlite3_column_bytes(q, 0)));
        } else if (rc == SQLITE_DONE) {
            why = "the list of alarms " + std::to_string(id) + " an item names is missing";
        } else {
            why = ABStoreFile::failureText(db);
        }
    }
    if (rc != SQLITE_ROW) {
        listUnread_ = why;
        listUnreadCode_ = rc == SQLITE_DONE || !q ? 0 : sqlite3_extended_errcode(db);
    }
    if (q) sqlite3_reset(q);
    if (rc != SQLITE_ROW) return none;
    if (listsByID_.size() >= 256) listsByID_.clear();
    return listsByID_.emplace(id, std::move(list)).first->second;
}

EKRow EKStoreFile::readRow(sqlite3_stmt* s, bool keptRead) {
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
    r.placeKept = r.seriesID == 0 && sqlite3_column_type(s, 14) != SQLITE_NULL;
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
    rowAlarms = nullptr;
    // The id of the row's list in alarm_lists, or (rows written before there were lists) the
    // coded list itself.
    const std::vector<Ref<EKAlarm>>* list = nullptr;
    if (sqlite3_column_type(s, 28) == SQLITE_INTEGER)
        list = &storedAlarmList(sqlite3_column_int64(s, 28));
    else if (const char* alarms = (const char*)sqlite3_column_blob(s, 28))
        list = &decodedAlarmList(std::string_view(alarms, (size_t)sqlite3_column_bytes(s, 28)));
    if (list && !alarmsLeftDecoded) r.alarms = *list;
    else if (list && !list->empty()) rowAlarms = list;
    if (sqlite3_column_bytes(s, 29) > 0) r.extraDates = EKDecodeExtraDates(columnText(s, 29));
    if (keptRead) r.kept = columnText(s, 30);
    r.datesSet = sqlite3_column_int(s, 31);
    if (!olderZoneNames.empty()) {
        if (auto cal = olderZoneNames.find(r.calendarID); cal != olderZoneNames.end()) {
            auto name = [&](const std::string& zone) {
                auto hit = cal->second.find(zone);
                return hit == cal->second.end() ? nullptr : EKZoneNamed(hit->second);
            };
            if (auto z = name(r.tz)) r.tz = z->name();
            for (auto* c : {&r.due, &r.startComponents})
                if (*c && c->value().timeZone)
                    if (auto z = name(c->value().timeZone->name())) (*c)->timeZone = z;
        }
    }
    return r;
}

std::vector<EKRow> EKStoreFile::queryRows(const std::string& where, const std::function<void(sqlite3_stmt*)>& bind,
                                          bool withKept) {
    std::vector<EKRow> out;
    // Rows are large: a list grown row by row moves each one several times.
    size_t& last = lastRows[withKept ? where : where + "\n-kept"];
    out.reserve(last);
    // Never a part of the rows: a reader told of the failure gets none.
    if (!forEachRow(where, bind, withKept, [&](EKRow&& r) { out.push_back(std::move(r)); })) out.clear();
    last = out.size();
    return out;
}

bool EKStoreFile::forEachRow(const std::string& where, const std::function<void(sqlite3_stmt*)>& bind, bool withKept,
                             const std::function<void(EKRow&&)>& each) {
    // By the condition alone: a row read per refreshed item must not build and hash the whole
    // query text each time.
    sqlite3_stmt* s = nullptr;
    const std::string key = withKept ? where : where + "\n-kept";
    if (auto known = rowQueries.find(key); known != rowQueries.end()) {
        s = known->second;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    } else {
        const bool column = withKept && schemaVersion >= 2;
        s = statement(std::string("SELECT ") + kItemColumns + (schemaVersion >= 3 ? kExtraDatesColumn : kNoExtraDates) +
                      (column ? kKeptColumn : kKeptNotRead) + (hasDatesColumn ? kDatesColumn : kNoDates) +
                      " FROM items WHERE " + where);
        if (!s) return false;
        rowQueries.emplace(key, s);
    }
    bind(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        EKRow r = readRow(s, withKept);
        if (!listUnread_.empty()) break;
        each(std::move(r));
    }
    sqlite3_reset(s);
    if (!listUnread_.empty()) {
        readFailedWith(std::exchange(listUnread_, std::string()), listUnreadCode_);
        return false;
    }
    if (rc != SQLITE_DONE) {
        readFailed();
        return false;
    }
    return true;
}

std::optional<EKRow> EKStoreFile::storedRow(long long id) {
    auto rows = queryRows("id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

long long EKStoreFile::storedStamp(long long id) {
    long long v = -1;
    const int rc = readFirst("SELECT stamp FROM items WHERE id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); },
                             [&](sqlite3_stmt* s) { v = sqlite3_column_int64(s, 0); });
    if (rc != -1 && rc != SQLITE_ROW && rc != SQLITE_DONE) readFailed();
    return v;
}

bool EKStoreFile::bindRow(sqlite3_stmt* s, const EKRow& r, long long stamp) {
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
    if (r.seriesID != 0 || r.placeKept) sqlite3_bind_double(s, 14, r.occurrence);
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
    if (alarmsBoundID != 0) sqlite3_bind_int64(s, 29, alarmsBoundID);
    else sqlite3_bind_zeroblob(s, 29, 0);
    // Nothing kept is no text: NULL. Kept lines not read stay as they are.
    if (r.kept && !r.kept->empty()) bindText(s, 30, *r.kept);
    else sqlite3_bind_null(s, 30);
    sqlite3_bind_int(s, 31, r.kept.has_value());
    bindText(s, 33, r.repeating() ? EKEncodeExtraDates(r.extraDates) : std::string());
    sqlite3_bind_int(s, 34, r.datesSet);
    return true;
}

bool EKStoreFile::settleAlarmLists() {
    bool ok = true;
    for (const auto& added : rowsAdded_)
        ok = ok && run("UPDATE alarm_lists SET named_by = named_by + ?2 WHERE id = ?1", [&](sqlite3_stmt* s) {
                 sqlite3_bind_int64(s, 1, added.first);
                 sqlite3_bind_int64(s, 2, added.second);
             });
    rowsAdded_.clear();
    return ok && run("DELETE FROM alarm_lists WHERE named_by = 0");
}

void EKStoreFile::startRowsOfOneCommit() {
    rowsAdded_.clear();
    rowsOfOneCommit = true;
    for (auto& b : recentBound_) b = BoundList();
    listIDs_.clear();
    listsAdded_.clear();
}

void EKStoreFile::endRowsOfOneCommit() {
    rowsOfOneCommit = false;
    rowsAdded_.clear();
    for (auto& b : recentBound_) b = BoundList();
    listIDs_.clear();
    // Whether the commit ended is not known here: the lists it added are read again.
    for (long long id : listsAdded_) listsByID_.erase(id);
    listsAdded_.clear();
}

bool EKStoreFile::storeAlarmsOf(const EKRow& r) {
    alarmsBoundID = 0;
    if (r.alarms.empty()) return true;
    auto sameObjects = [&](const BoundList& b) {
        return b.of.size() == r.alarms.size() &&
               std::equal(r.alarms.begin(), r.alarms.end(), b.of.begin(),
                          [](const Ref<EKAlarm>& a, const EKAlarm* o) { return a.get() == o; });
    };
    size_t at = 0;
    if (rowsOfOneCommit) {
        while (at < kRecentBound && recentBound_[at].id != 0 && !sameObjects(recentBound_[at])) ++at;
        if (at < kRecentBound && recentBound_[at].id != 0) {
            alarmsBoundID = recentBound_[at].id;
            std::rotate(recentBound_, recentBound_ + at, recentBound_ + at + 1);
            return true;
        }
    }
    EKEncodeAlarmsInto(r.alarms, &alarmsCoded);
    if (auto known = listIDs_.find(alarmsCoded); known != listIDs_.end()) {
        alarmsBoundID = known->second;
    } else {
        // Found by a hash of the coding, which is compared whole: the index holds 8 bytes a list,
        // not a copy of its coding (lists of alarms with identifiers of their own, or texts
        // naming their item, are one to a row).
        const long long hash = (long long)codingHash(alarmsCoded);
        auto bindCoded = [&](sqlite3_stmt* q) {
            sqlite3_bind_int64(q, 1, hash);
            sqlite3_bind_blob64(q, 2, alarmsCoded.data(), alarmsCoded.size(), SQLITE_STATIC);
        };
        long long id = 0;
        const int rc = readFirst("SELECT id FROM alarm_lists WHERE hash = ?1 AND coded = ?2", bindCoded,
                                 [&](sqlite3_stmt* q) { id = sqlite3_column_int64(q, 0); });
        if (rc == SQLITE_DONE) {
            if (!run("INSERT INTO alarm_lists(hash, coded) VALUES(?1, ?2)", bindCoded)) return false;
            id = sqlite3_last_insert_rowid(db);
            listsAdded_.push_back(id);
        } else if (rc != SQLITE_ROW) {
            return false;
        }
        alarmsBoundID = id;
        if (rowsOfOneCommit) listIDs_.emplace(alarmsCoded, id);
    }
    if (rowsOfOneCommit) {
        // The oldest gives way.
        BoundList& b = recentBound_[kRecentBound - 1];
        b.of.clear();
        for (const auto& a : r.alarms) b.of.push_back(a.get());
        b.id = alarmsBoundID;
        std::rotate(recentBound_, recentBound_ + kRecentBound - 1, recentBound_ + kRecentBound);
    }
    return true;
}
