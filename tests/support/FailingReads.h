#pragma once
// A disk that fails one read: SQLite's default file system wrapped, so that the chosen read of one
// file gives SQLITE_IOERR_READ, as a failing sector gives EIO. Every other call passes through.
//
//   FailingReads::failRead(path, 5); // the fifth read of `path` from now on fails, once
//   FailingReads::failedReads();     // how many reads failed so far
#include <atomic>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>

namespace FailingReads {
namespace detail {

struct State {
    std::mutex lock;
    std::string path;
    int readsLeft = 0; // the read that fails, counted down; 0: none
    bool readOnlyConnections = false; // only reads of connections opened read-only count
    std::atomic<int> failed{0};
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
};

inline State& state() {
    static State* s = new State();
    return *s;
}

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool watched;
};

inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

inline int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    if (reinterpret_cast<File*>(f)->watched) {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        if (s.readsLeft > 0 && --s.readsLeft == 0) {
            ++s.failed;
            return SQLITE_IOERR_READ;
        }
    }
    return real(f)->pMethods->xRead(real(f), buf, n, at);
}
inline int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xWrite(real(f), buf, n, at);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
inline int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
inline int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
inline int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
inline int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
}
inline int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
inline void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int xShmUnmap(sqlite3_file* f, int drop) { return real(f)->pMethods->xShmUnmap(real(f), drop); }
// No memory maps: every page comes through xRead.
inline int xFetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;
    return SQLITE_OK;
}
inline int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

inline int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    State& s = state();
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = s.real->xOpen(s.real, name, file->real, flags, outFlags);
    if (file->real->pMethods) file->base.pMethods = &s.methods;
    {
        std::lock_guard<std::mutex> g(s.lock);
        file->watched = name && (flags & SQLITE_OPEN_MAIN_DB) && !s.path.empty() && s.path == name &&
                        (!s.readOnlyConnections || (flags & SQLITE_OPEN_READONLY));
    }
    return rc;
}

inline bool install() {
    State& s = state();
    s.real = sqlite3_vfs_find(nullptr);
    if (!s.real) return false;
    s.vfs = *s.real;
    s.vfs.zName = "failing-reads";
    s.vfs.szOsFile = (int)sizeof(File) + s.real->szOsFile;
    s.vfs.xOpen = xOpen;
    s.vfs.pNext = nullptr;
    s.methods = sqlite3_io_methods{3,        xClose,     xRead,     xWrite,      xTruncate,
                                   xSync,    xFileSize,  xLock,     xUnlock,     xCheckReservedLock,
                                   xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                   xShmBarrier, xShmUnmap, xFetch,   xUnfetch};
    return sqlite3_vfs_register(&s.vfs, 1) == SQLITE_OK;
}

} // namespace detail

// From now on, the `nth` read of the file at `path` (as SQLite opens it) fails, once; with
// `readOnlyConnections`, the nth read of connections opened read-only (a check of its own).
inline void failRead(const std::string& path, int nth, bool readOnlyConnections = false) {
    static const bool installed = detail::install();
    (void)installed;
    detail::State& s = detail::state();
    std::lock_guard<std::mutex> g(s.lock);
    s.path = path;
    s.readsLeft = nth;
    s.readOnlyConnections = readOnlyConnections;
}

inline int failedReads() { return detail::state().failed.load(); }

} // namespace FailingReads
