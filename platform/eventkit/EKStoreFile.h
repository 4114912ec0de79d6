#pragma once
// EKStoreFile: the SQLite file under a store object (Platform/Calendar.sqlite) and the rows of
// its items table. It makes a missing store (its schema once, even when two processes make it
// together), opens a read-only device, file or folder for reading only, checks a store made
// before once per process, refuses a file that is not its store, and tells damage: one log
// line and one alert for the run, the connection closed without a checkpoint, and every later
// use refused. A store that opens but cannot be read as this version reads it is told too. It keeps the store's
// statements prepared and reads and binds rows; what is staged and committed is the store's.
//
// Checkpoints run on a queue of their own, after commits have grown the log (see the source).
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>
#include "addressbook/ABStoreFile.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSError.h"

struct sqlite3;
struct sqlite3_stmt;

class EKStoreFile {
public:
    EKStoreFile() = default;
    ~EKStoreFile();
    EKStoreFile(const EKStoreFile&) = delete;
    EKStoreFile& operator=(const EKStoreFile&) = delete;

    std::string path;
    sqlite3* db = nullptr;
    // A missing store file is made at the first open, unless the store object only reads (then
    // it is opened for reading only).
    bool createsFile = true;
    // Opened for reading only (a read-only device, file or folder): every change is refused.
    bool readOnly = false;
    // The version of the file's schema: below 4 only for an older store opened for reading,
    // whose rows all hold their coded alarms; below 3 it has no extra dates either (version 1 no
    // kept lines either).
    int schemaVersion = 4;
    // Whether items has the column of the dates of record set here: not before version 3, nor in
    // a version-3 store made before the column was, opened for reading (an open for writing adds it).
    bool hasDatesColumn = true;
    // Why the store cannot be opened, kept for every later error of this object.
    std::string openFailure;
    // The reason a read of the current fetch failed; such a fetch gives nothing.
    std::string readFailure;
    // Called when the store is found damaged, after the connection closed: the owner forgets
    // what it read of the store.
    std::function<void()> onDamaged;

    // --- The file ---

    std::string damagedText() const { return "The calendar " + path + " is damaged and was left untouched."; }
    static constexpr const char* kReadOnlyText = "The calendar cannot be changed: the device is read-only.";

    // Why the store cannot be written now (damaged, unopenable, read-only), or nothing.
    bool refuseChange(NSError* error);
    bool open(NSError* error);
    // Starts the check of a store made before, which its first open makes, on a connection of
    // its own, so that it runs beside what the caller does before it uses the store (an import
    // reading its file). The open waits for it and takes its verdict as that of its own check,
    // before anything reads or writes the store: a damaged store is refused untouched as ever.
    // Nothing is started when the store is open, missing, found damaged or checked already.
    void checkBeside();
    void closeStore();
    // The store is damaged: the connection is closed without touching the file, the store is
    // refused for the rest of the run, and the platform's alert says so once.
    void storeFoundDamaged(const std::string& why);
    // After a step that did not end with SQLITE_DONE, or a statement that did not prepare: the
    // read failed (readFailure), and damage is told; any other reason is told once as the store
    // that cannot be read.
    void readFailed();

    // --- Statements ---

    // Prepared once per connection and kept; reset and unbound when handed out again. Null when
    // the store is closed or the text does not prepare, which fails the read (readFailed).
    sqlite3_stmt* statement(const std::string& sql);
    using Binder = std::function<void(sqlite3_stmt*)>;
    // A statement that gives no rows: bound by `bind`, stepped to its end and reset. False when
    // it cannot be prepared or does not end with SQLITE_DONE.
    bool run(const std::string& sql, const Binder& bind = nullptr);
    // The statement's first row, handed to `read`: SQLITE_ROW, SQLITE_DONE when it has none, the
    // step's failure, or -1 when it cannot be prepared (the store is closed).
    int readFirst(const std::string& sql, const Binder& bind, const Binder& read);
    // A line of this process in the change log, which other processes poll.
    bool logChange();
    // 0 when the key is missing; a failed read is readFailure.
    long long metaInteger(const char* key);
    double metaReal(const char* key);
    bool setMeta(const char* key, double value);

    // --- Rows ---

    // By calendar: a zone its items were stored in before they named their kept block's zone
    // -> that zone's name, which rows read name instead (EKRegisterKeptZones).
    std::map<long long, std::map<std::string, std::string>> olderZoneNames;
    // `keptRead`: the query's column 29 holds the kept lines.
    EKRow readRow(sqlite3_stmt* s, bool keptRead);
    // The alarms of a row's column: rows of equal alarms (most alarms are alike) share the
    // alarms decoded once, which the rows only read (an item read from a row gets copies).
    std::vector<Ref<EKAlarm>> decodedAlarms(std::string_view coded);
    // The same decoded list itself, valid until another list is decoded.
    const std::vector<Ref<EKAlarm>>& decodedAlarmList(std::string_view coded);
    // While set, a row read leaves EKRow::alarms empty and names its alarms in rowAlarms instead
    // (null: none): the decoded list itself, valid until the next row is read. An export, which
    // hands rows of the same alarms one list, reads so.
    bool alarmsLeftDecoded = false;
    const std::vector<Ref<EKAlarm>>* rowAlarms = nullptr;
    // The rows of the items table meeting `where`; none when the read failed (readFailed).
    // `withKept`: the rows' kept lines are read too; without, they stay as stored when a row
    // read so is saved again (fetches, which never need them, do not read them).
    std::vector<EKRow> queryRows(const std::string& where, const std::function<void(sqlite3_stmt*)>& bind,
                                 bool withKept = true);
    // The same rows handed to `each` one by one as they are read, so that a large answer is never
    // held whole; false when the read failed (readFailed), perhaps after some rows. `each` may
    // read the store, but not by the same condition.
    bool forEachRow(const std::string& where, const std::function<void(sqlite3_stmt*)>& bind, bool withKept,
                    const std::function<void(EKRow&&)>& each);
    std::optional<EKRow> storedRow(long long id);
    // -1 when the row is gone or the read failed.
    long long storedStamp(long long id);
    // Finds the row's alarms in alarm_lists by their coding, or adds them there, inside the
    // caller's transaction, for the bindRow of the row that follows: every row of the same
    // alarms names one stored list. A list is never changed: a row whose alarms change names
    // another, so a row's alarms stay its own. Lists no row names any more are left where they
    // are. False when the table could not be read or written (SQLite's reason on the connection).
    bool storeAlarmsOf(const EKRow& r);
    // A row was added naming the list storeAlarmsOf found for it (none: nothing to count).
    void countRowAdded() {
        if (alarmsBoundID != 0) ++rowsAdded_[alarmsBoundID];
    }
    // Counts the rows added to their lists and removes the lists no row names any more (a
    // commit's last step).
    bool settleAlarmLists();
    // Binds the row's columns as ?1 ... ?29 of an insert or update, in the order of the table
    // (its alarms as the id storeAlarmsOf found for it, no bytes when it has none), its kept
    // lines as ?30 and as ?31 whether they were read (else they stay as stored), a series' extra
    // dates as ?33 and the dates of record set here as ?34.
    bool bindRow(sqlite3_stmt* s, const EKRow& r, long long stamp);
    // The rows bound while this is held are those of one commit, which holds them all until it
    // is let go: a row whose alarms are the very alarm objects of a row bound shortly before
    // (alike alarms read from a file, or fetched, share them; none is changed in place) names
    // that row's list without coding its alarms again, and each list is looked up once.
    struct RowsOfOneCommit {
        explicit RowsOfOneCommit(EKStoreFile& f) : file(f) { file.startRowsOfOneCommit(); }
        ~RowsOfOneCommit() { file.endRowsOfOneCommit(); }
        RowsOfOneCommit(const RowsOfOneCommit&) = delete;
        RowsOfOneCommit& operator=(const RowsOfOneCommit&) = delete;
        EKStoreFile& file;
    };

private:
    int userVersion(std::string* failure);
    // The store is checked once per process before anything else reads or writes it (switching
    // the journal mode could write its header). False when it is damaged; an I/O error is a
    // failure that leaves it unread (openUnreadable).
    bool checkOnce(std::string* failure);
    // The store's user_version, after what its tables must be for it: another program's tables
    // in a file of version 0 fail ("not a Quillbook store"), and so does a store of a known
    // version without a table or column that version reads (openUnreadable).
    int checkedVersion(std::string* failure);
    // A read-only store, or none: a missing file reads as a new store holding nothing, kept in
    // memory, and no file is made. False when the file is damaged (empty or not a regular file
    // too).
    bool openForReading(bool existed, std::string* failure);
    // A missing file is made whole under another name and put in place. False when the file is
    // damaged (empty or not a regular file too).
    bool openForWriting(bool existed, std::string* failure);
    void readMeta(const char* key, const Binder& read);
    // The open's failure is that the store cannot be read (not damage): told, not kept.
    bool openUnreadable = false;

    // The check started by checkBeside. Its results are written by its thread alone until it is
    // joined (joinChecker), and read only after that.
    std::thread checker;
    std::mutex checkerLock;             // guards checkerDB
    sqlite3* checkerDB = nullptr;        // the check's connection while it is open
    bool checkerRan = false; // it opened the store and ran
    std::optional<std::string> checkerVerdict;
    std::string checkerIOError;
    void joinChecker();

    // The stored list of the alarms storeAlarmsOf found last (0: none), and the buffer it codes
    // alarms in.
    long long alarmsBoundID = 0;
    std::map<long long, long long> rowsAdded_; // by list: the rows a commit added naming it
    std::string alarmsCoded;
    // While the rows of one commit are bound: the lists of the last few rows by their alarm
    // objects, the latest first, the lists found or added by their coding, and the ids added.
    void startRowsOfOneCommit();
    void endRowsOfOneCommit();
    bool rowsOfOneCommit = false;
    struct BoundList {
        std::vector<const EKAlarm*> of;
        long long id = 0;
    };
    static constexpr size_t kRecentBound = 4;
    BoundList recentBound_[kRecentBound];

    ABStoreFile::StatementCache statements;
    std::unordered_map<std::string, sqlite3_stmt*> rowQueries; // item queries by condition (in statements)
    struct CodedHash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    // Alarms decoded by their coded text, of the latest rows read (at most 256 texts).
    std::unordered_map<std::string, std::vector<Ref<EKAlarm>>, CodedHash, std::equal_to<>> decodedAlarms_;
    // The entries the last rows with alarms had, the latest first: rows in a row mostly have
    // one of a few lists of alarms, which are found by comparing, without hashing the text.
    static constexpr size_t kRecentDecoded = 4;
    const std::pair<const std::string, std::vector<Ref<EKAlarm>>>* recentDecoded_[kRecentDecoded] = {};
    // Alarms decoded by the id of their list in alarm_lists (at most 256 lists). A stored list
    // never changes; one added by a commit that did not end is forgotten (its id may come again).
    std::unordered_map<long long, std::vector<Ref<EKAlarm>>> listsByID_;
    const std::vector<Ref<EKAlarm>>& storedAlarmList(long long id);
    std::unordered_map<std::string, long long, CodedHash, std::equal_to<>> listIDs_;
    std::vector<long long> listsAdded_;
    // Why a row's stored list could not be read (with SQLite's code, 0 for a list missing), told
    // once the row query is reset.
    std::string listUnread_;
    int listUnreadCode_ = 0;
    void readFailedWith(const std::string& why, int code);
    // The number of rows each query by condition gave last, which its next list is made for.
    std::unordered_map<std::string, size_t> lastRows;
};

// Small helpers over SQLite, for the store's sources.
namespace EKStoreSQL {
// False with SQLite's text in `failure` (when given); "the store is closed" without a connection.
bool exec(sqlite3* db, const char* sql, std::string* failure);
std::string columnText(sqlite3_stmt* s, int col);
std::optional<std::string> columnOptionalText(sqlite3_stmt* s, int col);
void bindText(sqlite3_stmt* s, int idx, const std::string& t);
void bindOptionalText(sqlite3_stmt* s, int idx, const std::optional<std::string>& t);
} // namespace EKStoreSQL
