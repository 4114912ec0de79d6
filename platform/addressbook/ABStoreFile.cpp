/*
 * Creates, checks, opens read-only and upgrades SQLite store files, and reports those it cannot
 * use. A new store is built under a temporary name and moved into place only once complete, so no
 * half-made file appears at its path. Checks of an open store return an empty optional when they
 * have nothing to report and a one-line reason otherwise. What has been learnt about each path is
 * kept in one process-wide record behind a mutex, which lets checks and alerts happen once per
 * path. Failure texts are taken from the connection before it is closed, since they live in its
 * handle.
 */
#include "addressbook/ABStoreFile.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include "foundation/Device.h"
#include "foundation/NSLog.h"

namespace {

// Stores of this process found damaged, stores whose quick check ran, and stores reported as
// unopenable, by path. A damaged store is never opened or written again in the run, and its
// alert is shown once.
struct StoreHealth {
    std::mutex lock;
    std::set<std::string> checked, damaged, unopenable, unreadable;
};

StoreHealth& health() {
    static StoreHealth* h = new StoreHealth(); // jobs may still open stores while the process exits
    return *h;
}

// The pointer to member picks which of the four sets to use. The result is true just for the first
// insertion of a path, so callers can use it as a "not yet reported" test that is atomic under the
// lock.
bool insertOnce(std::set<std::string> StoreHealth::*set, const std::string& path) {
    std::lock_guard<std::mutex> g(health().lock);
    return (health().*set).insert(path).second;
}

// A "file:" address of `path` for sqlite3_open_v2 with SQLITE_OPEN_URI.
std::string fileURI(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        // In a URI '?' would begin the query, '#' the fragment and '%' an escape, so a path such
        // as "a?b" must become "file:a%3Fb?mode=ro". Bytes from 0x80 up pass unchanged, which
        // keeps UTF-8 names as they are.
        if (c == '?' || c == '#' || c == '%' || c < 0x20) {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += (char)c;
        }
    }
    return uri + "?" + query;
}

// SQLite's code of an I/O error, in the check's own words for a page it could not get
// ("unable to get the page. error code=266"): the system failed the read, not the store.
bool namesAnIOError(const std::string& verdict) {
    static const std::string mark = "error code=";
    // The low byte of an extended code is its primary code: 266 & 0xff is 10, SQLITE_IOERR. Each
    // mark is looked at, since a verdict may name other codes before the one that matters.
    for (size_t at = verdict.find(mark); at != std::string::npos; at = verdict.find(mark, at + 1))
        if ((std::atoi(verdict.c_str() + at + mark.size()) & 0xff) == SQLITE_IOERR) return true;
    return false;
}

// The prefix of the temporary files a new store at `path` is made in: ".NAME.new-".
std::string newStorePrefix(const std::filesystem::path& path) { return "." + path.filename().string() + ".new-"; }

// Removes the temporary files of new stores beside `path` whose process is gone (a first start
// killed while making its store); those of running processes are theirs.
void removeLeftNewStores(const std::filesystem::path& path) {
    const std::string prefix = newStorePrefix(path);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // Names go on with the process id and a counter, as in ".Book.db.new-4242-1"; atol stops
        // at the '-' and gives 4242. The "-journal" files share the prefix and are cleared by the
        // same rule.
        const long pid = std::atol(name.c_str() + prefix.size());
        // Zero or a negative number would make kill address a process group instead of one
        // process. Files of this process may belong to a store another thread is making right now.
        if (pid <= 0 || pid == (long)getpid()) continue;
        // Signal 0 delivers nothing and just tests for existence. EPERM means the process exists
        // but belongs to another user, so its file stays.
        if (kill((pid_t)pid, 0) == 0 || errno == EPERM) continue;
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
}

// Puts `from` at `to` unless something is there already; errno set on failure (EEXIST when
// something is). A file system without hard links moves the file without replacing.
bool placeWithoutReplacing(const std::string& from, const std::string& to) {
    // link fails if the target exists, in one atomic step, so two processes making the same store
    // cannot overwrite each other. A separate existence test before a rename would leave a gap
    // between the two.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Also used on a folder, with O_DIRECTORY, because a new file's name is made durable by syncing
// the folder that holds it.
bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// sqlite3_open_v2 succeeds without reading the file's content; this first query makes SQLite read
// the header and schema, so damage or a missing permission shows here.
bool readsSchema(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
              sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return ok;
}

} // namespace

namespace ABStoreFile {

// Accepts primary and extended codes alike: 267 & 0xff is 11, SQLITE_CORRUPT.
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

void closeLeavingStoreAsItIs(sqlite3* db) {
    if (!db) return;
    // Without this, closing the last connection to a WAL store would copy the log into the store
    // file and delete the log, which changes a store that must stay untouched.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

std::string failureText(sqlite3* db) {
    if (!db) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    // The system's reason, such as a full disk, is added to SQLite's message. For damage it is
    // left out, since the file's content is the cause and not a system call.
    if (const int e = sqlite3_system_errno(db); e != 0 && !isDamage(sqlite3_extended_errcode(db)))
        text += std::string(" (") + std::strerror(e) + ")";
    return text;
}

bool mayOnlyRead(const std::string& path) {
    if (Device::current().isReadOnly()) return true;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A store that doesn't exist yet counts as read-only when its folder exists but refuses
    // writing. With the folder missing too, the answer is false.
    if (!std::filesystem::exists(path, ec)) return std::filesystem::exists(folder, ec) && access(folder.c_str(), W_OK) != 0;
    // A folder in the store's place is no store to read: opening it tells why.
    if (std::filesystem::is_directory(path, ec)) return false;
    struct stat st {};
    // The mode bits are looked at separately because access() succeeds for root even on a file
    // with no write bit set.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // The folder matters as well as the file: SQLite makes its journal or log beside the store
    // when writing.
    return access(path.c_str(), W_OK) != 0 || access(folder.c_str(), W_OK) != 0;
}

std::optional<std::string> oddStoreFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::string("it is not a regular file");
    // SQLite takes a zero-length file for a valid new database, so opening it would not reveal
    // that the content is gone.
    if (st.st_size == 0) return std::string("the file is empty");
    return std::nullopt;
}

// An empty result means the store passed, was checked before, or could not be checked; ioError
// tells the I/O case apart. Only an "ok" is recorded, so a store with a bad verdict is checked
// again unless the caller acts on it.
std::optional<std::string> quickCheckOnce(sqlite3* db, const std::string& path, std::string* ioError) {
    {
        // Held for the lookup alone: markChecked below takes the same mutex, which is not
        // recursive, and the check itself may take long on a large store.
        std::lock_guard<std::mutex> g(health().lock);
        if (health().checked.count(path)) return std::nullopt;
    }
    std::optional<std::string> verdict;
    bool failedIO = false;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        verdict = t ? (const char*)t : "";
        failedIO = namesAnIOError(*verdict);
    } else if (isDamage(sqlite3_extended_errcode(db))) {
        verdict = sqlite3_errmsg(db); // not even the check could read it
    } else {
        failedIO = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_IOERR;
    }
    sqlite3_finalize(s);
    if (failedIO) {
        // Nothing is known of the store: it is checked again at its next open.
        NSLog("Store: an I/O error reading " + path + " during its check: " + verdict.value_or(sqlite3_errmsg(db)));
        if (ioError) *ioError = "an I/O error reading " + path;
        return std::nullopt;
    }
    // Neither a verdict nor an I/O error, for example when the store is locked by another
    // connection. The path stays unchecked, so the next open tries again.
    if (!verdict) return std::nullopt;
    // One line for the log: the check's lines joined.
    std::replace(verdict->begin(), verdict->end(), '\n', ' ');
    if (*verdict == "ok") {
        markChecked(path);
        return std::nullopt;
    }
    return verdict;
}

// Runs the schema's SQL in a memory database and reads the names back, so the expected tables and
// columns need no second list. Entries of `later` have the form "table.column", as in
// "people.note", and are left out of the result. If a step before the reading fails, the result
// has no tables.
Schema schemaOf(const char* sql, const std::vector<std::string>& later) {
    Schema out;
    sqlite3* db = nullptr;
    sqlite3_stmt* tables = nullptr;
    sqlite3_stmt* columns = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                               "ORDER BY name", -1, &tables, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &columns, nullptr) == SQLITE_OK) {
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const std::string table = (const char*)sqlite3_column_text(tables, 0);
            std::vector<std::string> names;
            sqlite3_bind_text(columns, 1, table.c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(columns) == SQLITE_ROW) {
                const std::string column = (const char*)sqlite3_column_text(columns, 0);
                if (std::find(later.begin(), later.end(), table + "." + column) == later.end()) names.push_back(column);
            }
            // A statement that has been stepped must be reset before it takes a new binding;
            // otherwise the next table's name would be refused.
            sqlite3_reset(columns);
            out.tables.emplace_back(table, std::move(names));
        }
    }
    sqlite3_finalize(tables);
    sqlite3_finalize(columns);
    sqlite3_close(db);
    return out;
}

// Returns the first thing missing, or the error that stopped the search. Extra tables and columns
// are not reported, so a store with additions still matches. Column names are compared exactly,
// including case.
std::optional<std::string> missingFromSchema(sqlite3* db, const Schema& schema) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1, 'main')", -1, &s, nullptr) != SQLITE_OK)
        return failureText(db);
    std::optional<std::string> missing;
    std::vector<std::string> found;
    for (const auto& [table, columns] : schema.tables) {
        found.clear();
        sqlite3_bind_text(s, 1, table.c_str(), (int)table.size(), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) found.emplace_back((const char*)sqlite3_column_text(s, 0));
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            missing = failureText(db);
            break;
        }
        if (found.empty()) {
            missing = "no such table: " + table;
            break;
        }
        for (const std::string& c : columns)
            if (std::find(found.begin(), found.end(), c) == found.end()) {
                missing = "no such column: " + table + "." + c;
                break;
            }
        if (missing) break;
    }
    sqlite3_finalize(s);
    return missing;
}

// False means either an empty schema or a failed read; `failure` is written only in the second
// case, so it should be empty before the call.
bool holdsOtherSchema(sqlite3* db, std::string* failure) {
    sqlite3_stmt* s = nullptr;
    bool holds = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &s, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(s);
        holds = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && failure) *failure = failureText(db);
    } else if (failure) {
        *failure = failureText(db);
    }
    sqlite3_finalize(s);
    return holds;
}

// True means that a store stands at `path`, not that this call made it: when another process was
// first, its store is kept and the temporary one dropped. `sql` runs inside a transaction opened
// here, so it must not begin or commit one itself.
bool makeNewStore(const std::string& path, const char* sql, int version, std::string* failure) {
    // Tells apart the temporary files of several threads of this process; the process id tells
    // apart those of different processes.
    static std::atomic<int> made{0};
    const std::filesystem::path target(path);
    removeLeftNewStores(target);
    const std::string temp = (target.parent_path() / (newStorePrefix(target) + std::to_string(getpid()) + "-" +
                                                      std::to_string(++made)))
                                 .string();
    std::error_code ec;
    // An earlier process with the same id may have left this very name, and removeLeftNewStores
    // skips files that carry the current id.
    std::filesystem::remove(temp, ec);
    std::filesystem::remove(temp + "-journal", ec);
    // Its schema committed in a rollback journal's file of its own: once closed, the file holds
    // everything (no log beside it to lose in the move). Synced once, before it is put in place.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    std::string why;
    auto run = [&](const std::string& statements) {
        char* msg = nullptr;
        const bool done = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &msg) == SQLITE_OK;
        if (!done) why = msg ? msg : failureText(db);
        sqlite3_free(msg);
        return done;
    };
    if (!ok) why = failureText(db);
    // The synchronous setting cannot be changed inside a transaction, so it comes before BEGIN.
    // The version is set in the same transaction as the schema, so neither is committed without
    // the other.
    ok = ok && run("PRAGMA synchronous=OFF; BEGIN") && run(sql) &&
         run("PRAGMA user_version=" + std::to_string(version) + "; COMMIT");
    sqlite3_close_v2(db);
    if (ok && !syncPath(temp, O_RDWR)) {
        ok = false;
        why = std::string("cannot write ") + temp + ": " + std::strerror(errno);
    }
    if (ok && !placeWithoutReplacing(temp, path)) {
        // Saved at once, because building the message can change errno.
        const int e = errno;
        if (e != EEXIST) {
            ok = false;
            why = std::string("cannot make ") + path + ": " + std::strerror(e);
        }
    }
    std::filesystem::remove(temp, ec); // left only when another store was there first, or on failure
    std::filesystem::remove(temp + "-journal", ec);
    if (!ok) {
        if (failure) *failure = why;
        return false;
    }
    // Makes the new name survive a power cut. The store is already in place, so a failure here
    // does not fail the call.
    syncPath(target.parent_path().string(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool wasChecked(const std::string& path) {
    std::lock_guard<std::mutex> g(health().lock);
    return health().checked.count(path) != 0;
}

void markChecked(const std::string& path) { insertOnce(&StoreHealth::checked, path); }

// True for the first report of a path, which tells the caller whether the alert is still due.
bool markDamaged(const std::string& path) { return insertOnce(&StoreHealth::damaged, path); }

bool firstOpenFailure(const std::string& path) { return insertOnce(&StoreHealth::unopenable, path); }

bool firstReadFailure(const std::string& path) { return insertOnce(&StoreHealth::unreadable, path); }

void tellUnreadable(const std::string& path, const std::string& why, const std::string& logName,
                    const std::string& title, const std::string& what) {
    if (!firstReadFailure(path)) return;
    NSLog(logName + ": " + path + " cannot be read (" + why + "); it is left untouched");
    Device::current().showPrompt(title,
                                 "The " + what + " file " + path + " cannot be read: " + why +
                                     ". It was left untouched.",
                                 {"OK"}, nullptr);
}

// The cache is keyed by the SQL text alone, so each cache must serve a single connection. The
// cache keeps the statement, so callers must not finalize what they get. Asking for the same SQL
// again resets it, which ends a row loop still running on it.
sqlite3_stmt* cachedStatement(sqlite3* db, StatementCache& cache, const std::string& sql,
                              const char* logName, std::string* failure) {
    if (!db) {
        if (failure) *failure = "the store is closed";
        return nullptr;
    }
    auto it = cache.find(sql);
    if (it != cache.end()) {
        sqlite3_reset(it->second);
        // A reset keeps the old bindings; clearing them makes a parameter the caller forgets read
        // as NULL instead of the previous call's value.
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        const std::string why = failureText(db);
        NSLog(std::string(logName) + ": cannot prepare statement: " + why);
        if (failure) *failure = why;
        return nullptr;
    }
    cache.emplace(sql, s);
    return s;
}

int upgradeFromVersion1(sqlite3* db, const char* sql, std::string* failure) { return upgradeFrom(db, 1, sql, failure); }

// Returns the version the store has afterwards. With from = 1, a store at 1 gets `sql` and
// user_version 2, and 2 is returned; a store that another process has already brought to 3 is left
// alone and 3 is returned. On failure the result is `from` and the reason goes to `failure`, which
// must not be null.
int upgradeFrom(sqlite3* db, int from, const char* sql, std::string* failure) {
    std::string why;
    auto run = [&](const char* statements) {
        char* msg = nullptr;
        const bool done = sqlite3_exec(db, statements, nullptr, nullptr, &msg) == SQLITE_OK;
        if (!done) why = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        return done;
    };
    int version = -1;
    // Takes the write lock before the version is read, so no other connection can upgrade the
    // store between the reading and the change.
    bool ok = run("BEGIN IMMEDIATE");
    if (ok) {
        sqlite3_stmt* s = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
             sqlite3_step(s) == SQLITE_ROW;
        if (ok) version = sqlite3_column_int(s, 0);
        else why = failureText(db);
        sqlite3_finalize(s);
        const std::string next = "PRAGMA user_version=" + std::to_string(from + 1);
        ok = ok && (version != from || (run(sql) && run(next.c_str()))) && run("COMMIT");
        // Undoes a partly run upgrade and frees the lock. Its result is ignored because SQLite may
        // already have rolled back by itself after some errors.
        if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!ok) {
        *failure = "cannot upgrade the store from version " + std::to_string(from) + ": " + why;
        return from;
    }
    return version == from ? from + 1 : version;
}

// Unlike tellUnreadable, this does not hold back repeats; markDamaged's result is what tells a
// first report.
void tellDamaged(const std::string& path, const std::string& why, const std::string& logName,
                 const std::string& title, const std::string& what) {
    NSLog(logName + ": " + path + " is damaged (" + why + "); it is left untouched");
    Device::current().showPrompt(title,
                                 "The " + what + " file " + path +
                                     " is damaged and was left untouched. Nothing will be saved to it.",
                                 {"OK"}, nullptr);
}

} // namespace ABStoreFile

// `damaged` is only ever set to true, so the caller must start it at false. On success `failure`
// is cleared, which drops the text of a failed first try. The caller owns the returned connection.
sqlite3* ABOpenStoreReadOnly(const std::string& path, int flags, std::string* failure, bool* damaged) {
    // A WAL store needs its shared-memory file even to be read; where that file cannot be made
    // (a folder without write access) the store is opened as immutable: read as it stands.
    for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(fileURI(path, query).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | flags, nullptr);
        if (rc == SQLITE_OK && readsSchema(db)) {
            if (failure) failure->clear();
            return db;
        }
        if (failure) *failure = ABStoreFile::failureText(db);
        // Read before the close below, which invalidates the handle. Damage ends the loop, since
        // opening the same content as immutable would not mend it.
        const bool bad = db && ABStoreFile::isDamage(sqlite3_extended_errcode(db));
        ABStoreFile::closeLeavingStoreAsItIs(db);
        if (bad) {
            if (damaged) *damaged = true;
            break;
        }
    }
    return nullptr;
}

bool ABStoreIsKnownDamaged(const std::string& path) {
    std::lock_guard<std::mutex> g(health().lock);
    return health().damaged.count(path) != 0;
}
