#pragma once
// The SQLite file under a store of the platform (the address book's and the event store's): the
// damage reading it can meet, the record of the stores this process found damaged, and the ways
// of opening and closing one that leave its file as it is.
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace ABStoreFile {
// SQLITE_CORRUPT or SQLITE_NOTADB, extended codes too: the file is damaged.
bool isDamage(int rc);
// Closes a connection without the checkpoint that the last connection of a WAL store makes, so
// that nothing of the log is copied into the store file.
void closeLeavingStoreAsItIs(sqlite3* db);
// SQLite's text of the connection's last failure, with the system's reason when a system call
// failed ("unable to open database file (Is a directory)").
std::string failureText(sqlite3* db);
// Whether the store at `path` may be read but not written: the device is read-only, or the file
// or its folder is not writable.
bool mayOnlyRead(const std::string& path);
// SQLite's quick check, once per store and process: the verdict when the store is damaged;
// nothing when it is sound, or when the check could not run for another reason (a busy store:
// it runs again at the next open, and reads find any damage meanwhile).
std::optional<std::string> quickCheckOnce(sqlite3* db, const std::string& path);
// Whether quickCheckOnce found the store sound, or this process made it.
bool wasChecked(const std::string& path);
// A store this process made: there is nothing to check.
void markChecked(const std::string& path);
// Records the store as damaged for the rest of the run; true the first time (its alert is due).
bool markDamaged(const std::string& path);
// Tells that the store is damaged: a log line under `logName` ("AddressBook") with the reason,
// and the platform's alert `title` naming the file as "The `what` file PATH".
void tellDamaged(const std::string& path, const std::string& why, const std::string& logName,
                 const std::string& title, const std::string& what);
// True the first time this process reports that the store at `path` cannot be opened.
bool firstOpenFailure(const std::string& path);
// Statements prepared once for a connection, by their SQL.
using StatementCache = std::unordered_map<std::string, sqlite3_stmt*>;
// The statement of `sql` from `cache`, reset and its bindings cleared, or prepared and kept there;
// null when the connection is closed or the statement cannot be prepared (logged under `logName`).
sqlite3_stmt* cachedStatement(sqlite3* db, StatementCache& cache, const std::string& sql,
                              const char* logName);
// Takes a store of version 1 to version 2 in one transaction: `sql` (what version 2 adds), then
// user_version 2, unless another process upgraded it meanwhile. On failure the file stays as it
// was and `failure` says why. Returns the version the store has afterwards (1 on failure).
int upgradeFromVersion1(sqlite3* db, const char* sql, std::string* failure);
} // namespace ABStoreFile

// Opens a store for reading only (immutable where its WAL index cannot be made); null with
// the reason when it cannot be read (`damaged` set when that is damage). `flags`: extra
// SQLITE_OPEN_* flags (the mutex mode).
sqlite3* ABOpenStoreReadOnly(const std::string& path, int flags, std::string* failure,
                             bool* damaged = nullptr);
// True once a store object of this process found the store at `path` damaged.
bool ABStoreIsKnownDamaged(const std::string& path);
