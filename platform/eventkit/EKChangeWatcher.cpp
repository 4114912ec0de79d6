// The store-changed notification. Every commit writes a row to the store's change log with the
// token of the process that committed. Store objects of this process hear of every commit on
// their file directly after it (the committing one too); commits of other processes are found by
// a poll source on the main run loop that watches PRAGMA data_version (which moves when another
// connection commits) and then reads the change log for rows of other processes. The
// notification is always posted from the main run loop, once per commit and store object.
#include <map>
#include <mutex>
#include <random>
#include <sqlite3.h>
#include <unistd.h>
#include "addressbook/ABStoreFile.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

constexpr double kPollInterval = 0.2;

struct Watch {
    sqlite3* db = nullptr;
    long long dataVersion = -1;
    long long lastSeq = 0;
};

struct Entry {
    WeakRef<EKEventStore> store;
    std::string path;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> stores;
    std::map<std::string, Watch> watches;
    bool pollStarted = false;
};

Registry& registry() {
    static Registry* r = new Registry(); // jobs may still commit while the process exits
    return *r;
}

long long singleInteger(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

void post(const WeakRef<EKEventStore>& weak) {
    NSRunLoop::mainRunLoop().post([weak] {
        if (auto s = weak.lock())
            NSNotificationCenter::defaultCenter().postNotificationName(EKEventStoreChangedNotification, s.get());
    });
}

std::vector<WeakRef<EKEventStore>> storesOf(Registry& reg, const std::string& path) {
    std::vector<WeakRef<EKEventStore>> out;
    for (auto it = reg.stores.begin(); it != reg.stores.end();) {
        if (it->store.expired()) {
            it = reg.stores.erase(it);
            continue;
        }
        if (it->path == path) out.push_back(it->store);
        ++it;
    }
    return out;
}

// Opens the watch connection of a file once it exists and notes where its log stands. Lock held.
void ensureWatch(Registry& reg, const std::string& path) {
    if (reg.watches.count(path)) return;
    // No store to watch: an empty file, or a pipe or device whose opening could wait for ever.
    if (ABStoreFile::oddStoreFile(path)) return;
    Watch w;
    if (sqlite3_open_v2(path.c_str(), &w.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        if (w.db) sqlite3_close_v2(w.db);
        return;
    }
    sqlite3_busy_timeout(w.db, 2000);
    w.lastSeq = singleInteger(w.db, "SELECT COALESCE(MAX(seq), 0) FROM change_log");
    if (w.lastSeq < 0) { // not a store (yet)
        sqlite3_close_v2(w.db);
        return;
    }
    w.dataVersion = singleInteger(w.db, "PRAGMA data_version");
    reg.watches.emplace(path, w);
}

void poll() {
    Registry& reg = registry();
    std::vector<WeakRef<EKEventStore>> toPost;
    {
        std::lock_guard<std::mutex> g(reg.lock);
        std::set<std::string> paths;
        for (auto& e : reg.stores)
            if (!e.store.expired()) paths.insert(e.path);
        for (auto it = reg.watches.begin(); it != reg.watches.end();) {
            if (!paths.count(it->first)) {
                sqlite3_close_v2(it->second.db);
                it = reg.watches.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& path : paths) {
            ensureWatch(reg, path);
            auto wit = reg.watches.find(path);
            if (wit == reg.watches.end()) continue;
            Watch& w = wit->second;
            long long version = singleInteger(w.db, "PRAGMA data_version");
            if (version == w.dataVersion) continue;
            w.dataVersion = version;
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(w.db, "SELECT seq, process FROM change_log WHERE seq > ?1 ORDER BY seq", -1, &s,
                                   nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                continue;
            }
            sqlite3_bind_int64(s, 1, w.lastSeq);
            int outside = 0;
            const std::string& me = EKChangeWatcher::processToken();
            while (sqlite3_step(s) == SQLITE_ROW) {
                w.lastSeq = sqlite3_column_int64(s, 0);
                auto p = (const char*)sqlite3_column_text(s, 1);
                if (!p || me != p) ++outside;
            }
            sqlite3_finalize(s);
            auto stores = storesOf(reg, path);
            for (int i = 0; i < outside; ++i) toPost.insert(toPost.end(), stores.begin(), stores.end());
        }
    }
    for (auto& s : toPost)
        if (auto store = s.lock()) {
            EKEventStoreCalendarsChangedElsewhere(*store);
            NSNotificationCenter::defaultCenter().postNotificationName(EKEventStoreChangedNotification, store.get());
        }
}

} // namespace

namespace EKChangeWatcher {

const std::string& processToken() {
    static std::mutex lock;
    static pid_t pid = 0;
    static std::string token;
    std::lock_guard<std::mutex> g(lock);
    if (pid != getpid()) { // a forked child is another process
        pid = getpid();
        std::random_device rd;
        token = "ek-" + std::to_string(pid) + "-" + std::to_string(((uint64_t)rd() << 32) | rd());
    }
    return token;
}

void storeOpened(const Ref<EKEventStore>& store, const std::string& path) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> g(reg.lock);
    storesOf(reg, path);
    reg.stores.push_back({store, path});
    ensureWatch(reg, path);
    if (!reg.pollStarted) {
        reg.pollStarted = true;
        performSelectorOnMainThread([] { NSRunLoop::mainRunLoop().addPollSource(kPollInterval, poll); }, false);
    }
}

void storeClosing(const std::string& path) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> g(reg.lock);
    if (!storesOf(reg, path).empty()) return;
    auto it = reg.watches.find(path);
    if (it == reg.watches.end()) return;
    ABStoreFile::closeLeavingStoreAsItIs(it->second.db); // it only reads: the store's connection checkpoints
    reg.watches.erase(it);
}

void committed(const std::string& path, const EKEventStore* by) {
    Registry& reg = registry();
    std::vector<WeakRef<EKEventStore>> stores;
    {
        std::lock_guard<std::mutex> g(reg.lock);
        stores = storesOf(reg, path);
    }
    for (auto& s : stores) {
        // At once, so that a read of this thread after the commit sees the calendars it made.
        if (auto store = s.lock(); store && store.get() != by) EKEventStoreCalendarsChangedElsewhere(*store);
        post(s);
    }
}

} // namespace EKChangeWatcher
