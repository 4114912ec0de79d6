#include "addressbook/ABStoreFile.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <unistd.h>
#include "foundation/Device.h"
#include "foundation/NSLog.h"

namespace {

// Stores of this process found damaged, stores whose quick check ran, and stores reported as
// unopenable, by path. A damaged store is never opened or written again in the run, and its
// alert is shown once.
struct StoreHealth {
    std::mutex lock;
    std::set<std::string> checked, damaged, unopenable;
};

StoreHealth& health() {
    static StoreHealth* h = new StoreHealth(); // jobs may still open stores while the process exits
    return *h;
}

bool insertOnce(std::set<std::string> StoreHealth::*set, const std::string& path) {
    std::lock_guard<std::mutex> g(health().lock);
    return (health().*set).insert(path).second;
}

// A "file:" address of `path` for sqlite3_open_v2 with SQLITE_OPEN_URI.
std::string fileURI(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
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

bool readsSchema(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
              sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return ok;
}

} // namespace

namespace ABStoreFile {

bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

void closeLeavingStoreAsItIs(sqlite3* db) {
    if (!db) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

std::string failureText(sqlite3* db) {
    if (!db) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    if (const int e = sqlite3_system_errno(db); e != 0 && !isDamage(sqlite3_extended_errcode(db)))
        text += std::string(" (") + std::strerror(e) + ")";
    return text;
}

bool mayOnlyRead(const std::string& path) {
    if (Device::current().isReadOnly()) return true;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!std::filesystem::exists(path, ec)) return std::filesystem::exists(folder, ec) && access(folder.c_str(), W_OK) != 0;
    // A folder in the store's place is no store to read: opening it tells why.
    if (std::filesystem::is_directory(path, ec)) return false;
    return access(path.c_str(), W_OK) != 0 || access(folder.c_str(), W_OK) != 0;
}

std::optional<std::string> quickCheckOnce(sqlite3* db, const std::string& path) {
    {
        std::lock_guard<std::mutex> g(health().lock);
        if (health().checked.count(path)) return std::nullopt;
    }
    std::optional<std::string> verdict;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        verdict = t ? (const char*)t : "";
    } else if (isDamage(sqlite3_extended_errcode(db))) {
        verdict = sqlite3_errmsg(db); // not even the check could read it
    }
    sqlite3_finalize(s);
    if (!verdict) return std::nullopt;
    // One line for the log: the check's lines joined.
    std::replace(verdict->begin(), verdict->end(), '\n', ' ');
    if (*verdict == "ok") {
        markChecked(path);
        return std::nullopt;
    }
    return verdict;
}

bool wasChecked(const std::string& path) {
    std::lock_guard<std::mutex> g(health().lock);
    return health().checked.count(path) != 0;
}

void markChecked(const std::string& path) { insertOnce(&StoreHealth::checked, path); }

bool markDamaged(const std::string& path) { return insertOnce(&StoreHealth::damaged, path); }

bool firstOpenFailure(const std::string& path) { return insertOnce(&StoreHealth::unopenable, path); }

sqlite3_stmt* cachedStatement(sqlite3* db, StatementCache& cache, const std::string& sql,
                              const char* logName) {
    if (!db) return nullptr;
    auto it = cache.find(sql);
    if (it != cache.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        NSLog(std::string(logName) + ": cannot prepare statement: " + sqlite3_errmsg(db));
        return nullptr;
    }
    cache.emplace(sql, s);
    return s;
}

int upgradeFromVersion1(sqlite3* db, const char* sql, std::string* failure) {
    std::string why;
    auto run = [&](const char* statements) {
        char* msg = nullptr;
        const bool done = sqlite3_exec(db, statements, nullptr, nullptr, &msg) == SQLITE_OK;
        if (!done) why = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        return done;
    };
    int version = -1;
    bool ok = run("BEGIN IMMEDIATE");
    if (ok) {
        sqlite3_stmt* s = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
             sqlite3_step(s) == SQLITE_ROW;
        if (ok) version = sqlite3_column_int(s, 0);
        else why = failureText(db);
        sqlite3_finalize(s);
        ok = ok && (version != 1 || (run(sql) && run("PRAGMA user_version=2"))) && run("COMMIT");
        if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!ok) {
        *failure = "cannot upgrade the store from version 1: " + why;
        return 1;
    }
    return version == 1 ? 2 : version;
}

void tellDamaged(const std::string& path, const std::string& why, const std::string& logName,
                 const std::string& title, const std::string& what) {
    NSLog(logName + ": " + path + " is damaged (" + why + "); it is left untouched");
    Device::current().showPrompt(title,
                                 "The " + what + " file " + path +
                                     " is damaged and was left untouched. Nothing will be saved to it.",
                                 {"OK"}, nullptr);
}

} // namespace ABStoreFile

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
