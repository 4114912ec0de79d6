// The persons' birthdays for the calendar store's birthdays calendar: a read-only connection
// that never creates or changes the file.
#include <sqlite3.h>
#include <filesystem>
#include "addressbook/ABInternal.h"

// Runs one query over a connection opened for this call alone and turns each row into an entry, in
// record-id order. A missing file, a failed open or a failed prepare gives an empty list.
std::vector<ABPersonBirthday> ABAddressBookCopyBirthdaysForCalendarStore() {
    std::vector<ABPersonBirthday> out;
    std::string path = ABAddressBookStorePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and it has to be closed all
        // the same.
        if (db) sqlite3_close_v2(db);
        return out;
    }
    // Waits up to five seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT id, first_name, last_name, organization, birthday FROM people "
                           "WHERE birthday IS NOT NULL ORDER BY id",
                           -1, &s, nullptr) == SQLITE_OK) {
        // A NULL column comes back as a null pointer, which std::string cannot be built from.
        auto text = [&](int col) {
            auto t = (const char*)sqlite3_column_text(s, col);
            return t ? std::string(t) : std::string();
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string first = text(1), last = text(2);
            // "Ann" and "Lee" give "Ann Lee", while "Ann" alone gives "Ann" without a trailing
            // space.
            std::string name = first.empty() ? last : last.empty() ? first : first + " " + last;
            if (name.empty()) name = text(3);
            out.push_back({(ABRecordID)sqlite3_column_int(s, 0), name,
                           NSDate::dateWithTimeIntervalSinceReferenceDate(ABMomentOfStoredDate(sqlite3_column_double(s, 4)))});
        }
    }
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return out;
}
