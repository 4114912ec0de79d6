// External-change callbacks. Every save writes a row to the store's change log with the token
// of the process that saved. Handles of this process hear of each other's saves directly after
// the commit; saves of other processes are found by a poll source on the main run loop that
// watches PRAGMA data_version (which moves when another connection commits) and then reads the
// change log for rows of other processes. Callbacks always run from the main queue.
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <sqlite3.h>
#include <unistd.h>
#include "addressbook/ABInternal.h"
#include "addressbook/ABStoreFile.h"
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

constexpr double kPollInterval = 0.2;

struct Watch {
    sqlite3* db = nullptr;
    int64_t dataVersion = -1;
    int64_t lastSeq = 0;
};

struct Registry {
    std::mutex lock;
    std::vector<WeakRef<ABAddressBook>> books; // handles with callbacks
    std::map<std::string, Watch> watches;      // by store path
    bool pollStarted = false;
};

Registry& registry() {
    static Registry* r = new Registry(); // jobs may still save while the process exits
    return *r;
}

int64_t singleInteger(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

// Opens the watch connection of a store and notes where its change log stands now. Lock held.
void ensureWatch(Registry& reg, const std::string& path) {
    if (reg.watches.count(path)) return;
    // No store to watch: an empty file, or a pipe or device whose opening could wait for ever.
    if (ABStoreFile::oddStoreFile(path)) return;
    Watch w;
    if (sqlite3_open_v2(path.c_str(), &w.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_db_readonly(w.db, "main") == 1 || Device::current().isReadOnly()) {
        // A store without write access is watched through a read-only connection.
        if (w.db) sqlite3_close_v2(w.db);
        w.db = ABOpenStoreReadOnly(path, SQLITE_OPEN_FULLMUTEX, nullptr);
    }
    if (!w.db) {
        NSLog("AddressBook: cannot watch " + path);
        return;
    }
    sqlite3_busy_timeout(w.db, 2000);
    w.dataVersion = singleInteger(w.db, "PRAGMA data_version");
    w.lastSeq = std::max<int64_t>(0, singleInteger(w.db, "SELECT COALESCE(MAX(seq), 0) FROM change_log"));
    reg.watches.emplace(path, w);
}

// Calls the callbacks of a live handle, as registered at the time of the call.
void fire(const WeakRef<ABAddressBook>& weak) {
    ABAddressBookRef book = weak.lock();
    if (!book) return;
    std::vector<std::pair<ABExternalChangeCallback, void*>> callbacks;
    {
        std::lock_guard<std::recursive_mutex> g(*book->lock);
        callbacks = book->callbacks;
    }
    for (auto& [cb, ctx] : callbacks) cb(book, nullptr, ctx);
}

// Live handles with callbacks on `path` (or every path when empty), pruning dead ones.
std::vector<WeakRef<ABAddressBook>> listeners(Registry& reg, const std::string& path,
                                              const ABAddressBook* except) {
    std::vector<WeakRef<ABAddressBook>> out;
    auto& books = reg.books;
    for (auto it = books.begin(); it != books.end();) {
        ABAddressBookRef b = it->lock();
        if (!b) {
            it = books.erase(it);
            continue;
        }
        if (b.get() != except && (path.empty() || b->path == path)) out.push_back(*it);
        ++it;
    }
    return out;
}

void poll() {
    Registry& reg = registry();
    std::vector<WeakRef<ABAddressBook>> toFire;
    {
        std::lock_guard<std::mutex> g(reg.lock);
        for (auto wit = reg.watches.begin(); wit != reg.watches.end();) {
            auto& path = wit->first;
            auto& w = wit->second;
            // A store nobody listens to any more (another device folder) is let go.
            if (listeners(reg, path, nullptr).empty()) {
                // A damaged store's log is not copied into it on the way out.
                if (ABStoreIsKnownDamaged(path))
                    sqlite3_db_config(w.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                sqlite3_close_v2(w.db);
                wit = reg.watches.erase(wit);
                continue;
            }
            ++wit;
            int64_t version = singleInteger(w.db, "PRAGMA data_version");
            if (version == w.dataVersion) continue;
            w.dataVersion = version;
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(w.db, "SELECT seq, process FROM change_log WHERE seq > ?1 ORDER BY seq",
                                   -1, &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                continue;
            }
            sqlite3_bind_int64(s, 1, w.lastSeq);
            int outside = 0;
            const std::string& me = ABChangeWatcher::processToken();
            while (sqlite3_step(s) == SQLITE_ROW) {
                w.lastSeq = sqlite3_column_int64(s, 0);
                auto p = (const char*)sqlite3_column_text(s, 1);
                if (!p || me != p) ++outside;
            }
            sqlite3_finalize(s);
            if (outside == 0) continue;
            auto books = listeners(reg, path, nullptr);
            for (int i = 0; i < outside; ++i) toFire.insert(toFire.end(), books.begin(), books.end());
        }
    }
    for (auto& b : toFire) fire(b);
}

void startPolling(Registry& reg) {
    if (reg.pollStarted) return;
    reg.pollStarted = true;
    performSelectorOnMainThread([] { NSRunLoop::mainRunLoop().addPollSource(kPollInterval, poll); },
                                false);
}

} // namespace

namespace ABChangeWatcher {

const std::string& processToken() {
    static std::mutex lock;
    static pid_t pid = 0;
    static std::string token;
    std::lock_guard<std::mutex> g(lock);
    // A forked child is another process: it gets a token of its own.
    if (pid != getpid()) {
        pid = getpid();
        std::random_device rd;
        token = std::to_string(pid) + "-" + std::to_string(((uint64_t)rd() << 32) | rd());
    }
    return token;
}

void callbacksChanged(const ABAddressBookRef& book) {
    Registry& reg = registry();
    bool has;
    {
        std::lock_guard<std::recursive_mutex> g(*book->lock);
        has = !book->callbacks.empty();
    }
    std::lock_guard<std::mutex> g(reg.lock);
    bool listed = false;
    for (auto& w : reg.books)
        if (w.lock() == book) listed = true;
    if (has && !listed) reg.books.push_back(book);
    if (!has && listed)
        reg.books.erase(std::remove_if(reg.books.begin(), reg.books.end(),
                                       [&](const auto& w) { return w.lock() == book; }),
                        reg.books.end());
    if (has) {
        ensureWatch(reg, book->path);
        startPolling(reg);
    }
}

void savedByHandle(const ABAddressBook* saver, const std::string& path) {
    Registry& reg = registry();
    std::vector<WeakRef<ABAddressBook>> books;
    {
        std::lock_guard<std::mutex> g(reg.lock);
        books = listeners(reg, path, saver);
    }
    for (auto& b : books) NSRunLoop::mainRunLoop().post([b] { fire(b); });
}

} // namespace ABChangeWatcher

void ABAddressBookPostSettingsChange() {
    Registry& reg = registry();
    std::vector<WeakRef<ABAddressBook>> books;
    {
        std::lock_guard<std::mutex> g(reg.lock);
        books = listeners(reg, "", nullptr);
    }
    for (auto& b : books) NSRunLoop::mainRunLoop().post([b] { fire(b); });
}
