#pragma once
// The SQLite file under a store of the platform (the address book's and the event store's): the
// damage reading it can meet, the record of the stores this process found damaged, and the ways
// of opening and closing one that leave its file as it is.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
// or its folder is not writable. A file that grants no one write access (mode 444) is taken as
// its owner's wish to keep it as it is, even by a user whom the system lets write anyway.
bool mayOnlyRead(const std::string& path);
// Why the existing entry at `path` cannot be a store, for a file that is empty ("the file is
// empty": a store always holds its header) or not a regular file (a device such as /dev/zero, a
// pipe, through links too); nothing for a regular file that holds bytes, or a folder (opening
// it tells the system's reason).
std::optional<std::string> oddStoreFile(const std::string& path);
// SQLite's quick check, once per store and process: the verdict when the store is damaged;
// nothing when it is sound, or when the check could not run for another reason (a busy store:
// it runs again at the next open, and reads find any damage meanwhile). A page the system could
// not read (an I/O error) is no verdict on the store: `ioError` (when given) then says "an I/O
// error reading PATH", and the check runs again at the next open.
std::optional<std::string> quickCheckOnce(sqlite3* db, const std::string& path, std::string* ioError = nullptr);
// The tables and columns a version of a store reads, as its schema makes them.
struct Schema {
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
};
// The tables and columns that `sql` (a store's CREATE statements) makes, without `later`
// ("table.column": what an upgrade adds, which an older store lacks).
Schema schemaOf(const char* sql, const std::vector<std::string>& later = {});
// What of `schema` the store on `db` lacks ("no such table: images", "no such column: items.kept"),
// or nothing; SQLite's reason when the store's schema cannot be read.
std::optional<std::string> missingFromSchema(sqlite3* db, const Schema& schema);
// Whether the store on `db` (user_version 0) holds tables or other schema objects: it is then
// another program's database, not a new store.
bool holdsOtherSchema(sqlite3* db, std::string* failure);
// The text an open of another program's database fails with.
constexpr const char* kNotAStoreText = "not a Quillbook store (it holds another program's tables)";
// Makes a missing store at `path`: its schema `sql` and user_version `version` are committed in a
// file of a temporary name beside it, which is then linked into place without replacing anything
// there, so that no process ever sees a store without its schema (a first start killed leaves
// no empty file). A store another process put there first is kept. True when the store is
// there; false with the reason. Temporary files of processes gone are removed.
bool makeNewStore(const std::string& path, const char* sql, int version, std::string* failure);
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
// True the first time this process reports that the store at `path` cannot be read.
bool firstReadFailure(const std::string& path);
// Tells that the store opened but cannot be read (a table or column missing, an I/O error): a log
// line under `logName` and the platform's alert `title` ("Calendar Cannot Be Read"), once per
// store and run, with the reason.
void tellUnreadable(const std::string& path, const std::string& why, const std::string& logName,
                    const std::string& title, const std::string& what);
// Statements prepared once for a connection, by their SQL.
using StatementCache = std::unordered_map<std::string, sqlite3_stmt*>;
// The statement of `sql` from `cache`, reset and its bindings cleared, or prepared and kept there;
// null when the connection is closed or the statement cannot be prepared (logged under `logName`),
// SQLite's reason then in `failure` ("no such column: nickname"; "the store is closed").
sqlite3_stmt* cachedStatement(sqlite3* db, StatementCache& cache, const std::string& sql,
                              const char* logName, std::string* failure = nullptr);
// Takes a store of version 1 to version 2 in one transaction: `sql` (what version 2 adds), then
// user_version 2, unless another process upgraded it meanwhile. On failure the file stays as it
// was and `failure` says why. Returns the version the store has afterwards (1 on failure).
int upgradeFromVersion1(sqlite3* db, const char* sql, std::string* failure);
// The same from version `from` to the next.
int upgradeFrom(sqlite3* db, int from, const char* sql, std::string* failure);
} // namespace ABStoreFile

// Opens a store for reading only (immutable where its WAL index cannot be made); null with
// the reason when it cannot be read (`damaged` set when that is damage). `flags`: extra
// SQLITE_OPEN_* flags (the mutex mode).
sqlite3* ABOpenStoreReadOnly(const std::string& path, int flags, std::string* failure,
                             bool* damaged = nullptr);
// True once a store object of this process found the store at `path` damaged.
bool ABStoreIsKnownDamaged(const std::string& path);
