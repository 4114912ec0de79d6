// The handle's store: the SQLite file, its schema, reading everything in one pass and writing
// a handle's changes in one transaction.
//
// Why a save is safe: every change of one save runs inside one BEGIN IMMEDIATE ... COMMIT on a
// WAL database, so a process that dies at any point leaves either the whole save (the commit
// record reached the log) or none of it (the log's uncommitted frames are ignored on the next
// open). Record ids come from AUTOINCREMENT keys, which never hand out an id that was used
// before, even after deletes. The in-memory state of the handle is only changed after COMMIT
// succeeded, so a failed save leaves the handle's changes unsaved and intact.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>
#include <sqlite3.h>
#include <unistd.h>
#include "addressbook/ABInternal.h"
#include "addressbook/ABStoreFile.h"
#include "addressbook/ABVCard.h"
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"
#include "foundation/SharedBlocks.h"

// Birthdays and the other dates of a person are days of the calendar, not moments: the store
// keeps them as the wall clock of the device's zone when they were saved (seconds since
// 2001-01-01 00:00 read as if in UTC), and reading turns that wall clock back into a moment of
// the device's zone at the time. A birthday saved at midnight in Berlin reads as midnight of
// the same day in Los Angeles or Auckland, so every reader that takes its day in the device's
// zone sees the same day.
bool ABIsCalendarDateProperty(ABPropertyID p) { return p == kABPersonBirthdayProperty || p == kABPersonDateProperty; }

double ABStoredDateOfMoment(double moment) {
    const Ref<NSTimeZone> zone = NSTimeZone::defaultTimeZone();
    return moment + double(zone->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSinceReferenceDate(moment)));
}

double ABMomentOfStoredDate(double wall) {
    const Ref<NSTimeZone> zone = NSTimeZone::defaultTimeZone();
    auto offsetAt = [&](double m) {
        return double(zone->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSinceReferenceDate(m)));
    };
    const double first = wall - offsetAt(wall);
    // Near a change of the zone's offset the moment's own offset is the one that counts.
    return wall - offsetAt(first);
}

using ABStoreFile::closeLeavingStoreAsItIs;
using ABStoreFile::isDamage;

namespace {

// Version 2 added the people columns vcard_uid and vcard_kept; a version-1 store is upgraded
// in place when opened for writing.
constexpr int kSchemaVersion = 2;

const char* const kSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value);
CREATE TABLE sources(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, type INTEGER NOT NULL);
CREATE TABLE people(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source_id INTEGER NOT NULL,
  link_key INTEGER NOT NULL DEFAULT 0,
  has_image INTEGER NOT NULL DEFAULT 0,
  first_name TEXT, last_name TEXT, middle_name TEXT, prefix TEXT, suffix TEXT, nickname TEXT,
  first_name_phonetic TEXT, last_name_phonetic TEXT, middle_name_phonetic TEXT,
  organization TEXT, department TEXT, job_title TEXT, note TEXT,
  birthday REAL, creation_date REAL, modification_date REAL, kind INTEGER,
  vcard_uid TEXT, vcard_kept TEXT);
CREATE INDEX people_link ON people(link_key) WHERE link_key != 0;
CREATE TABLE multi_values(
  person_id INTEGER NOT NULL, property INTEGER NOT NULL, position INTEGER NOT NULL,
  identifier INTEGER NOT NULL, label TEXT, value,
  PRIMARY KEY(person_id, property, position)) WITHOUT ROWID;
CREATE TABLE images(person_id INTEGER PRIMARY KEY, original BLOB NOT NULL, thumbnail BLOB);
CREATE TABLE groups(id INTEGER PRIMARY KEY AUTOINCREMENT, source_id INTEGER NOT NULL, name TEXT);
CREATE TABLE group_members(
  group_id INTEGER NOT NULL, position INTEGER NOT NULL, person_id INTEGER NOT NULL,
  PRIMARY KEY(group_id, position)) WITHOUT ROWID;
CREATE INDEX group_members_person ON group_members(person_id);
CREATE TABLE name_words(word TEXT NOT NULL, person_id INTEGER NOT NULL,
  PRIMARY KEY(word, person_id)) WITHOUT ROWID;
CREATE INDEX name_words_person ON name_words(person_id);
CREATE TABLE change_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, process TEXT NOT NULL);
INSERT INTO sources(id, name, type) VALUES(0, NULL, 0);
INSERT INTO meta(key, value) VALUES('default_source', 0);
INSERT INTO meta(key, value) VALUES('name_words_version', 2);
INSERT INTO meta(key, value) VALUES('calendar_dates', 1);
)SQL";

// Version 2 of the name words: format characters (zero-width spaces, soft hyphens) no longer
// split a word, and letters fold fully ("Straße" gives "strasse", as "STRASSE" does).
constexpr int kNameWordsVersion = 2;

// How many change-log rows are kept; a watcher that falls further behind sees fewer saves.
constexpr int kChangeLogKeep = 1000;

// Single-valued person properties have a people column each: the platform's, ids 0..16, and
// the vCard extensions after the multi-values.
const std::vector<ABPropertyID>& singleProperties() {
    static const std::vector<ABPropertyID> ids = [] {
        std::vector<ABPropertyID> v;
        for (const auto& info : ABPersonPropertyTable())
            if (info.column) v.push_back(info.id);
        return v;
    }();
    return ids;
}
constexpr int kFirstSingleColumn = 4; // after id, source_id, link_key, has_image

// Columns a version-1 store lacks; read as NULL from a store opened read-only.
bool addedInVersion2(ABPropertyID p) {
    return p == kABPersonVCardUIDProperty || p == kABPersonVCardKeptLinesProperty;
}

std::string selectPeopleColumns(int version) {
    std::string s = "SELECT id, source_id, link_key, has_image";
    for (ABPropertyID p : singleProperties())
        s += std::string(", ") + (version < 2 && addedInVersion2(p) ? "NULL" : ABPersonPropertyTable()[p].column);
    return s + " FROM people";
}

// The people of ids [?1, ?2), a part of a whole read (below). For the store's version: 1 only
// for an old store opened read-only.
const std::string& selectPeopleRangeSQL(int version) {
    static const std::string current = selectPeopleColumns(kSchemaVersion) + " WHERE id >= ?1 AND id < ?2 ORDER BY id",
                             version1 = selectPeopleColumns(1) + " WHERE id >= ?1 AND id < ?2 ORDER BY id";
    return version < 2 ? version1 : current;
}

const std::string& selectPersonSQL(int version) {
    static const std::string current = selectPeopleColumns(kSchemaVersion) + " WHERE id = ?1",
                             version1 = selectPeopleColumns(1) + " WHERE id = ?1";
    return version < 2 ? version1 : current;
}

const std::string& insertPersonSQL() {
    static const std::string sql = [] {
        std::string cols = "source_id, link_key, has_image", params = "?1, ?2, ?3";
        int n = 4;
        for (ABPropertyID p : singleProperties()) {
            cols += std::string(", ") + ABPersonPropertyTable()[p].column;
            params += ", ?" + std::to_string(n++);
        }
        return "INSERT INTO people(" + cols + ") VALUES(" + params + ")";
    }();
    return sql;
}

const std::string& updateColumnSQL(ABPropertyID p) {
    static const std::vector<std::string> sqls = [] {
        std::vector<std::string> v;
        for (const auto& info : ABPersonPropertyTable())
            v.push_back(info.column ? std::string("UPDATE people SET ") + info.column + " = ?1 WHERE id = ?2"
                                    : std::string());
        return v;
    }();
    return sqls[p];
}

std::string columnText(sqlite3_stmt* s, int col) {
    const unsigned char* t = sqlite3_column_text(s, col);
    int n = sqlite3_column_bytes(s, col);
    return t ? std::string((const char*)t, (size_t)n) : std::string();
}

void bindText(sqlite3_stmt* s, int idx, const std::string& text) {
    sqlite3_bind_text64(s, idx, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void bindOptionalText(sqlite3_stmt* s, int idx, const std::optional<std::string>& text) {
    if (text) bindText(s, idx, *text);
    else sqlite3_bind_null(s, idx);
}

// Dictionaries are stored as a blob of (u32 length, bytes) pairs, key then value, so that any
// byte (NUL included) survives.
void appendU32(std::string& out, uint32_t n) {
    for (int i = 0; i < 4; ++i) out += (char)((n >> (8 * i)) & 0xff);
}

std::string encodeDictionary(const ABDictionary& d) {
    std::string out;
    for (const auto& [k, v] : d) {
        appendU32(out, (uint32_t)k.size());
        out += k;
        appendU32(out, (uint32_t)v.size());
        out += v;
    }
    return out;
}

ABDictionary decodeDictionary(const unsigned char* p, size_t n) {
    ABDictionary d;
    size_t i = 0;
    auto readPart = [&](std::string* out) {
        if (n - i < 4) return false;
        uint32_t len = p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | ((uint32_t)p[i + 3] << 24);
        i += 4;
        if (n - i < len) return false;
        out->assign((const char*)p + i, len);
        i += len;
        return true;
    };
    while (i < n) {
        std::string k, v;
        if (!readPart(&k) || !readPart(&v)) break;
        d.emplace(std::move(k), std::move(v));
    }
    return d;
}

// Binds a single value (text, date, integer, real, dictionary) as the store keeps it. The
// string that a dictionary encodes to is parked in `keep` until the statement has run.
void bindValue(sqlite3_stmt* s, int idx, const ABValue* v, std::string* keep, bool calendarDate = false) {
    if (!v) {
        sqlite3_bind_null(s, idx);
        return;
    }
    switch (v->kind()) {
    case ABValue::Kind::String: bindText(s, idx, *v->stringPointer()); break;
    case ABValue::Kind::Date: {
        const double moment = v->dateValue()->timeIntervalSinceReferenceDate();
        sqlite3_bind_double(s, idx, calendarDate ? ABStoredDateOfMoment(moment) : moment);
        break;
    }
    case ABValue::Kind::Integer: sqlite3_bind_int64(s, idx, *v->integerValue()); break;
    case ABValue::Kind::Real: sqlite3_bind_double(s, idx, *v->realValue()); break;
    case ABValue::Kind::Dictionary:
        *keep = encodeDictionary(*v->dictionaryValue());
        sqlite3_bind_blob64(s, idx, keep->data(), keep->size(), SQLITE_STATIC);
        break;
    default: sqlite3_bind_null(s, idx); break;
    }
}

// Reads a stored value as the given single type wants it; none for NULL.
ABValue readValue(sqlite3_stmt* s, int col, ABPropertyType type, bool calendarDate = false) {
    int t = sqlite3_column_type(s, col);
    if (t == SQLITE_NULL) return {};
    switch (type) {
    case kABStringPropertyType: return ABValue(columnText(s, col));
    case kABDateTimePropertyType: {
        const double stored = sqlite3_column_double(s, col);
        return ABValue(NSDate::dateWithTimeIntervalSinceReferenceDate(calendarDate ? ABMomentOfStoredDate(stored) : stored));
    }
    case kABIntegerPropertyType: return ABValue((long long)sqlite3_column_int64(s, col));
    case kABRealPropertyType: return ABValue(sqlite3_column_double(s, col));
    case kABDictionaryPropertyType:
        return ABValue(decodeDictionary((const unsigned char*)sqlite3_column_blob(s, col),
                                        (size_t)sqlite3_column_bytes(s, col)));
    default: return {};
    }
}

void resetRecord(ABRecord& r) {
    r.values.reset();
    r.dirty = 0;
    r.inDirtyList = false;
    r.sourceID = kABRecordInvalidID;
    r.linkKey = 0;
    r.linkDirty = false;
    r.hasImage = false;
    r.imageDirty = false;
    r.image.reset();
    r.thumbnail.reset();
    r.members.clear();
    r.membersDirty = false;
    r.nameWords.reset();
}

// The values a read gave `fresh`, moved into `r` (emptied by resetRecord), which keeps its
// identity.
void takeStoredValues(ABRecord& r, ABRecord& fresh) {
    r.sourceID = fresh.sourceID;
    r.linkKey = fresh.linkKey;
    r.hasImage = fresh.hasImage;
    r.values = std::move(fresh.values);
    r.nameWords = std::move(fresh.nameWords);
}

void detach(ABRecord& r) {
    r.book.reset();
    r.inDirtyList = false;
}

using ABPropertyValues = std::vector<std::pair<ABPropertyID, ABValue>>;

// A statement read one row ahead, its rows in person order with the person's id in column 0:
// the last step's result, and its row (while there is one) not yet taken.
struct PersonRows {
    explicit PersonRows(sqlite3_stmt* statement) : s(statement) {}
    sqlite3_stmt* s;
    int rc = SQLITE_DONE;
    std::string failure; // the connection's text of a failed step, taken at once
    void next() {
        rc = sqlite3_step(s);
        if (failed()) failure = sqlite3_errmsg(sqlite3_db_handle(s));
    }
    bool failed() const { return rc != SQLITE_ROW && rc != SQLITE_DONE; }
    bool at(ABRecordID id) const { return rc == SQLITE_ROW && sqlite3_column_int(s, 0) == id; }
    // Passes over rows of people before `id` (rows of no person read).
    void skipTo(ABRecordID id) {
        while (rc == SQLITE_ROW && sqlite3_column_int(s, 0) < id) next();
    }
    // Passes over the rest, so that a damaged page among them still fails the read.
    int finish() {
        while (rc == SQLITE_ROW) next();
        return rc;
    }
};

// What reading people reuses from one person to the next.
struct PersonScratch {
    ABPropertyValues multiValues;
    std::vector<ABMultiValue::Entry> entries;
    std::vector<std::string> words;
};

// The rows (person_id, property, identifier, label, value) of person `id`, in property and
// position order, as multi-values into `out` in property order; each made at its final size.
void readMultiValuesOf(PersonRows& rows, ABRecordID id, PersonScratch& scratch, ABPropertyValues& out) {
    while (rows.at(id)) {
        const ABPropertyID prop = sqlite3_column_int(rows.s, 1);
        const ABPropertyType type = ABPersonGetTypeOfProperty(prop);
        const bool calendarDate = ABIsCalendarDateProperty(prop);
        scratch.entries.clear();
        for (; rows.at(id) && sqlite3_column_int(rows.s, 1) == prop; rows.next()) {
            if (!(type & kABMultiValueMask)) continue;
            std::optional<std::string> label;
            if (sqlite3_column_type(rows.s, 3) != SQLITE_NULL) label = columnText(rows.s, 3);
            scratch.entries.push_back({sqlite3_column_int(rows.s, 2), std::move(label),
                                       readValue(rows.s, 4, type & ~kABMultiValueMask, calendarDate)});
        }
        if (scratch.entries.empty()) continue;
        auto mv = std::make_shared<ABMultiValue>(type);
        mv->reserve(scratch.entries.size());
        for (ABMultiValue::Entry& e : scratch.entries)
            mv->appendWithIdentifier(std::move(e.value), std::move(e.label), e.identifier);
        if (!mv->entries().empty()) out.emplace_back(prop, ABValue(ABMultiValueRef(std::move(mv))));
    }
}

// The name words of person `id` from rows (person_id, word), into the record's list.
void readNameWordsOf(PersonRows& rows, ABRecordID id, PersonScratch& scratch, ABRecord& r) {
    scratch.words.clear();
    for (; rows.at(id); rows.next()) scratch.words.push_back(columnText(rows.s, 1));
    if (!scratch.words.empty())
        r.nameWords.assign(std::vector<std::string>(std::make_move_iterator(scratch.words.begin()),
                                                    std::make_move_iterator(scratch.words.end())));
}

// A person's own columns, from a row of the people statements, with the multi-values read for
// it (taken), into a record that holds no values yet: one list of its final size, in property
// order.
void readPersonRow(sqlite3_stmt* s, ABRecord& r, ABPropertyValues& multiValues) {
    const auto& table = ABPersonPropertyTable();
    const std::vector<ABPropertyID>& singles = singleProperties();
    r.sourceID = sqlite3_column_int(s, 1);
    r.linkKey = sqlite3_column_int64(s, 2);
    r.hasImage = sqlite3_column_int(s, 3) != 0;
    r.values.edit([&](ABValueList& values) {
        size_t present = multiValues.size();
        for (size_t i = 0; i < singles.size(); ++i)
            if (sqlite3_column_type(s, kFirstSingleColumn + (int)i) != SQLITE_NULL) ++present;
        values.reserve(present);
        auto m = multiValues.begin();
        for (size_t i = 0; i < singles.size(); ++i) {
            const int column = kFirstSingleColumn + (int)i;
            if (sqlite3_column_type(s, column) == SQLITE_NULL) continue;
            const ABPropertyID p = singles[i];
            for (; m != multiValues.end() && m->first < p; ++m) values.push_back(std::move(*m));
            values.emplace_back(p, readValue(s, column, table[p].type, ABIsCalendarDateProperty(p)));
        }
        for (; m != multiValues.end(); ++m) values.push_back(std::move(*m));
    });
    multiValues.clear();
}

// The people of `people` (rows of selectPeopleColumns, in id order) with the rows of their
// multi-values and name words walked alongside, as records made by `make`, handed to `take`.
// Gives the first failed step's result (its text in `failure`), or SQLITE_DONE. `started` runs
// after the first step (the read transaction has taken its snapshot).
template <class Make, class Take, class Started>
int readPeopleRows(sqlite3_stmt* people, sqlite3_stmt* multi, sqlite3_stmt* words, Make make, Take take,
                   Started started, std::string* failure) {
    PersonScratch scratch;
    PersonRows personRows{people}, multiRows{multi}, wordRows{words};
    personRows.next();
    started();
    multiRows.next();
    wordRows.next();
    for (; personRows.rc == SQLITE_ROW && !multiRows.failed() && !wordRows.failed(); personRows.next()) {
        const ABRecordID id = sqlite3_column_int(people, 0);
        multiRows.skipTo(id);
        wordRows.skipTo(id);
        readMultiValuesOf(multiRows, id, scratch, scratch.multiValues);
        ABRecordRef r = make(id);
        readPersonRow(people, *r, scratch.multiValues);
        readNameWordsOf(wordRows, id, scratch, *r);
        take(std::move(r));
    }
    for (PersonRows* rows : {&personRows, &multiRows, &wordRows}) {
        if (rows != &personRows) rows->finish();
        if (rows->failed()) {
            *failure = rows->failure;
            return rows->rc;
        }
    }
    return SQLITE_DONE;
}

std::atomic<long> gWholeBookReads{0};


// Runs one statement to its end; false on an error.
bool run(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
    bool ok = rc == SQLITE_DONE;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
}

bool exec(sqlite3* db, const char* sql, std::string* failure) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (failure) *failure = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
}

std::string damagedText(const std::string& path) {
    return "The address book " + path + " is damaged and was left untouched.";
}

int64_t metaInteger(sqlite3* db, const char* key) {
    sqlite3_stmt* s = nullptr;
    int64_t v = 0;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return v;
}

// A store written before dates were kept as days holds their moments: they become the wall
// clock of the device's zone now (the best guess of the zone they were saved in), once.
bool refreshCalendarDates(sqlite3* db, std::string* failure) {
    if (metaInteger(db, "calendar_dates") >= 1) return true;
    if (!exec(db, "BEGIN IMMEDIATE", failure)) return false;
    bool ok = true;
    if (metaInteger(db, "calendar_dates") < 1) {
        sqlite3_stmt *people = nullptr, *setBirthday = nullptr, *values = nullptr, *setValue = nullptr;
        ok = sqlite3_prepare_v2(db, "SELECT id, birthday FROM people WHERE birthday IS NOT NULL", -1, &people,
                                nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "UPDATE people SET birthday = ?1 WHERE id = ?2", -1, &setBirthday, nullptr) ==
                 SQLITE_OK &&
             sqlite3_prepare_v2(db, "SELECT person_id, position, value FROM multi_values WHERE property = ?1", -1,
                                &values, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "UPDATE multi_values SET value = ?1 WHERE person_id = ?2 AND property = ?3 "
                                    "AND position = ?4", -1, &setValue, nullptr) == SQLITE_OK;
        std::vector<std::pair<int, double>> birthdays;
        while (ok && sqlite3_step(people) == SQLITE_ROW)
            birthdays.emplace_back(sqlite3_column_int(people, 0), sqlite3_column_double(people, 1));
        for (const auto& [id, moment] : birthdays) {
            if (!ok) break;
            sqlite3_bind_double(setBirthday, 1, ABStoredDateOfMoment(moment));
            sqlite3_bind_int(setBirthday, 2, id);
            ok = sqlite3_step(setBirthday) == SQLITE_DONE;
            sqlite3_reset(setBirthday);
        }
        struct Stored { int person, position; double moment; };
        std::vector<Stored> dates;
        if (ok) sqlite3_bind_int(values, 1, kABPersonDateProperty);
        while (ok && sqlite3_step(values) == SQLITE_ROW)
            if (sqlite3_column_type(values, 2) != SQLITE_NULL)
                dates.push_back({sqlite3_column_int(values, 0), sqlite3_column_int(values, 1),
                                 sqlite3_column_double(values, 2)});
        for (const Stored& d : dates) {
            if (!ok) break;
            sqlite3_bind_double(setValue, 1, ABStoredDateOfMoment(d.moment));
            sqlite3_bind_int(setValue, 2, d.person);
            sqlite3_bind_int(setValue, 3, kABPersonDateProperty);
            sqlite3_bind_int(setValue, 4, d.position);
            ok = sqlite3_step(setValue) == SQLITE_DONE;
            sqlite3_reset(setValue);
        }
        sqlite3_finalize(people);
        sqlite3_finalize(setBirthday);
        sqlite3_finalize(values);
        sqlite3_finalize(setValue);
        ok = ok && exec(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('calendar_dates', 1)", failure);
    }
    if (ok) ok = exec(db, "COMMIT", failure);
    if (!ok) exec(db, "ROLLBACK", nullptr);
    return ok;
}

// Makes the name words of a store written with an earlier normalization again, once: only
// names that are not plain ASCII can have changed, so only those people are rewritten.
bool refreshNameWords(sqlite3* db, std::string* failure) {
    if (metaInteger(db, "name_words_version") >= kNameWordsVersion) return true;
    if (!exec(db, "BEGIN IMMEDIATE", failure)) return false;
    bool ok = true;
    if (metaInteger(db, "name_words_version") < kNameWordsVersion) {
        std::string columns;
        for (const auto& info : ABPersonPropertyTable())
            if (info.column && ABIsIndexedNameProperty(info.id)) columns += std::string(", ") + info.column;
        sqlite3_stmt *people = nullptr, *drop = nullptr, *add = nullptr, *mark = nullptr;
        ok = sqlite3_prepare_v2(db, ("SELECT id" + columns + " FROM people").c_str(), -1, &people, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "DELETE FROM name_words WHERE person_id = ?1", -1, &drop, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO name_words(word, person_id) VALUES(?1, ?2)", -1, &add,
                                nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('name_words_version', ?1)", -1,
                                &mark, nullptr) == SQLITE_OK;
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(people)) == SQLITE_ROW) {
            std::vector<std::string> texts;
            bool ascii = true;
            for (int c = 1; c < sqlite3_column_count(people); ++c) {
                texts.push_back(columnText(people, c));
                for (unsigned char ch : texts.back()) ascii = ascii && ch < 0x80;
            }
            if (ascii) continue;
            std::vector<std::string> words;
            for (const auto& t : texts)
                for (auto& w : ABNormalizeNameWords(t)) words.push_back(std::move(w));
            const int id = sqlite3_column_int(people, 0);
            sqlite3_bind_int(drop, 1, id);
            ok = run(drop);
            for (const auto& w : words) {
                if (!ok) break;
                bindText(add, 1, w);
                sqlite3_bind_int(add, 2, id);
                ok = run(add);
            }
        }
        if (ok && rc != SQLITE_DONE) ok = false;
        if (ok) {
            sqlite3_bind_int(mark, 1, kNameWordsVersion);
            ok = run(mark);
        }
        if (!ok && failure) *failure = sqlite3_errmsg(db);
        for (sqlite3_stmt* st : {people, drop, add, mark}) sqlite3_finalize(st);
    }
    if (ok) ok = exec(db, "COMMIT", failure);
    if (!ok) exec(db, "ROLLBACK", nullptr);
    return ok;
}

// The tables and columns a store of `version` (1 or 2) must have to be read: all that the schema
// makes, but for what version 2 added.
const ABStoreFile::Schema& schemaRead(int version) {
    static const ABStoreFile::Schema current = ABStoreFile::schemaOf(kSchema),
                                     version1 = ABStoreFile::schemaOf(kSchema, {"people.vcard_uid", "people.vcard_kept"});
    return version < 2 ? version1 : current;
}

// Whether opening the store writes nothing to it: it is in WAL mode, of this version, with its
// name words and calendar dates current. False as well when any of these cannot be read.
bool opensWithoutWriting(sqlite3* db) {
    std::string mode;
    int version = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        mode = columnText(s, 0);
    sqlite3_finalize(s);
    s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return mode == "wal" && version == kSchemaVersion && metaInteger(db, "name_words_version") >= kNameWordsVersion &&
           metaInteger(db, "calendar_dates") >= 1;
}

// The quick check on a read-only connection of its own; `ran` false when none could be opened.
std::optional<std::string> quickCheckAlone(const std::string& path, bool* ran, std::string* ioError) {
    sqlite3* db = nullptr;
    std::optional<std::string> verdict;
    *ran = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (*ran) verdict = ABStoreFile::quickCheckOnce(db, path, ioError);
    ABStoreFile::closeLeavingStoreAsItIs(db);
    return verdict;
}

// A part of a whole-book read: the people of ids [from, to) with their multi-values and name
// words, read into records of their own (the handle adopts them, or moves their values into
// the records it handed out before). A big book is read as several parts side by side, each
// on a connection of its own.
struct PeoplePart {
    int64_t from = INT64_MIN, to = INT64_MAX;
    std::vector<ABRecordRef> people; // in id order
    bool ok = true, damaged = false;
    std::string failure; // why the read failed
};

// The reference counts of the records one read makes, side by side in blocks of their own in
// the order made (by id), so that handing out many of them touches a few pages, where the
// records themselves (with what they hold) lie spread over the whole book's memory. A block
// is freed when the last count in it is; the records are freed one by one as always.
class RecordCountBlocks {
public:
    // A record as make_shared makes it, its count kept here.
    ABRecordRef make(ABRecordType type, const ABLock& lock) {
        return ABRecordRef(new ABRecord(type, lock), std::default_delete<ABRecord>(),
                           blocks_.allocator<ABRecord>());
    }

private:
    SharedBlocks<16 << 10> blocks_; // what a kept record may hold of a block
};

// The handle's things every record read gets.
struct RecordTies {
    ABLock lock;
    WeakRef<ABAddressBook> book;
    std::shared_ptr<const std::string> storePath;
};

const char* const kMultiValueRangeSQL = "SELECT person_id, property, identifier, label, value FROM multi_values "
                                        "WHERE person_id >= ?1 AND person_id < ?2 "
                                        "ORDER BY person_id, property, position";
const char* const kNameWordRangeSQL = "SELECT person_id, word FROM name_words "
                                      "WHERE person_id >= ?1 AND person_id < ?2 ORDER BY person_id, word";

// Reads `part` on `db`, with the statements `prepare` gives (reset, bindings cleared).
// `started` runs once the read has taken its snapshot (after the first step).
template <class Prepare, class Started>
void readPeoplePart(sqlite3* db, Prepare prepare, int schemaVersion, const RecordTies& ties, PeoplePart& part,
                    Started started) {
    RecordCountBlocks counts;
    sqlite3_stmt* people = prepare(selectPeopleRangeSQL(schemaVersion).c_str());
    sqlite3_stmt* multi = people ? prepare(kMultiValueRangeSQL) : nullptr;
    sqlite3_stmt* words = multi ? prepare(kNameWordRangeSQL) : nullptr;
    int rc = SQLITE_ERROR;
    std::string failure;
    if (words) {
        for (sqlite3_stmt* s : {people, multi, words}) {
            sqlite3_bind_int64(s, 1, part.from);
            sqlite3_bind_int64(s, 2, part.to);
        }
        rc = readPeopleRows(
            people, multi, words,
            [&](ABRecordID id) {
                auto r = counts.make(kABPersonType, ties.lock);
                r->id = id;
                r->book = ties.book;
                r->storePath = ties.storePath;
                return r;
            },
            [&](ABRecordRef r) { part.people.push_back(std::move(r)); },
            started,
            &failure);
    }
    if (rc != SQLITE_DONE) {
        part.ok = false;
        part.failure = failure.empty() ? std::string(sqlite3_errmsg(db)) : failure;
        part.damaged = isDamage(rc) || isDamage(sqlite3_extended_errcode(db));
    }
    for (sqlite3_stmt* s : {people, multi, words})
        if (s) sqlite3_reset(s);
}

// The parts of a whole read, which the readers take in turn, so that a reader the system
// holds back delays the part it has, not a share of the book.
struct PartQueue {
    std::vector<PeoplePart>& parts;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<int> readersStarted{0};
};

// A reader: takes parts from `queue` and reads them on a read-only connection of its own, in
// one read transaction that takes its snapshot while the caller holds the store's write lock;
// counts `ready` down once that snapshot is taken, or once it cannot be (it then takes no part).
void readPeoplePartsAlone(const std::string& path, int schemaVersion, const RecordTies& ties, PartQueue& queue,
                          std::latch& ready) {
    bool counted = false;
    auto signal = [&](bool started) {
        if (counted) return;
        counted = true;
        if (started) ++queue.readersStarted;
        ready.count_down();
    };
    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> made; // by the SQL text, which lives on
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        exec(db, "BEGIN", nullptr)) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 0x7fffffff);
        auto prepare = [&](const char* sql) -> sqlite3_stmt* {
            auto [it, fresh] = made.try_emplace(sql, nullptr);
            if (fresh && sqlite3_prepare_v2(db, sql, -1, &it->second, nullptr) != SQLITE_OK) {
                sqlite3_finalize(it->second);
                it->second = nullptr;
            }
            return it->second;
        };
        // Prepared before a part is taken: a reader that cannot read takes none.
        if (prepare(selectPeopleRangeSQL(schemaVersion).c_str()) && prepare(kMultiValueRangeSQL) &&
            prepare(kNameWordRangeSQL)) {
            for (size_t i; !queue.failed && (i = queue.next++) < queue.parts.size();) {
                readPeoplePart(db, prepare, schemaVersion, ties, queue.parts[i], [&] { signal(true); });
                if (!queue.parts[i].ok) queue.failed = true;
            }
        }
        exec(db, "COMMIT", nullptr);
    }
    signal(false);
    for (auto& [sql, st] : made) sqlite3_finalize(st);
    ABStoreFile::closeLeavingStoreAsItIs(db);
}

// How many readers a whole read of people with ids [lowest, highest] has: one for a small book
// (a connection and a thread cost more than they save), up to one per core for a big one; and
// how many parts they take in turn.
std::pair<int, int> peopleReadersAndParts(ABRecordID lowest, ABRecordID highest) {
    constexpr int64_t kPeoplePerReader = 4000, kPeoplePerPart = 1500;
    constexpr int kMostReaders = 8, kMostParts = 64;
    const int64_t span = (int64_t)highest - lowest + 1;
    const int cores = (int)std::max(1u, std::thread::hardware_concurrency());
    const int readers = (int)std::clamp<int64_t>(span / kPeoplePerReader, 1, std::min(kMostReaders, cores));
    if (readers == 1) return {1, 1};
    return {readers, (int)std::clamp<int64_t>(span / kPeoplePerPart, readers, kMostParts)};
}

} // namespace

ABAddressBook::ABAddressBook() : lock(std::make_shared<std::recursive_mutex>()) {}

ABAddressBook::~ABAddressBook() {
    for (auto& [sql, s] : statements) sqlite3_finalize(s);
    if (db && ABStoreIsKnownDamaged(path)) closeLeavingStoreAsItIs(db);
    else if (db) sqlite3_close_v2(db);
}

bool ABAddressBook::open(NSError* error) {
    std::error_code ec;
    sharedPath = std::make_shared<const std::string>(path);
    if (ABStoreIsKnownDamaged(path)) {
        ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
        return false;
    }
    const bool existed = std::filesystem::exists(path, ec);
    // An empty file, or a device in the store's place, is no store: it is left as it is.
    if (std::optional<std::string> odd = existed ? ABStoreFile::oddStoreFile(path) : std::nullopt) {
        storeFoundDamaged(*odd);
        ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
        return false;
    }
    // A store that may be read but not written is opened read-only: its contacts show and
    // every save fails with the store's own error.
    readOnly = existed && ABStoreFile::mayOnlyRead(path);
    std::string failure;
    int rc = SQLITE_OK;
    bool damaged = false, unreadable = false;
    std::thread checker; // the quick check beside the first read
    std::optional<std::string> verdict;
    std::string checkIOError; // the check met a page the system could not read
    bool checkRan = false;
    if (readOnly) {
        db = ABOpenStoreReadOnly(path, SQLITE_OPEN_NOMUTEX, &failure, &damaged);
        if (!db) rc = SQLITE_CANTOPEN;
    } else {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // A missing store is made whole under another name and put in place; the file is never
        // made by the open below (one that went missing meanwhile fails to open).
        if (!existed && !ABStoreFile::makeNewStore(path, kSchema, kSchemaVersion, &failure)) rc = SQLITE_CANTOPEN;
        if (rc == SQLITE_OK)
            rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK && failure.empty()) failure = ABStoreFile::failureText(db);
        if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) {
            // Write access was refused by the file system after all.
            sqlite3_close_v2(db);
            readOnly = true;
            db = ABOpenStoreReadOnly(path, SQLITE_OPEN_NOMUTEX, &failure, &damaged);
            if (!db) rc = SQLITE_CANTOPEN;
        }
    }
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 0x7fffffff);
        // A store made before is checked once per process before anything is written to it
        // (the journal mode below could write its header) and before a read of it is kept.
        // When opening it writes nothing, the check runs on a connection of its own while this
        // one reads the book (below), and the read is dropped if the check finds damage.
        if (!existed) {
            ABStoreFile::markChecked(path); // made by this process: nothing to check
        } else if (!readOnly && !ABStoreFile::wasChecked(path) && opensWithoutWriting(db)) {
            try {
                checker = std::thread([&] { verdict = quickCheckAlone(path, &checkRan, &checkIOError); });
            } catch (const std::system_error&) {
                checkRan = false;
            }
        }
        if (existed && !checker.joinable() && !checkRan && !quickCheck(&checkIOError)) {
            ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
            return false;
        }
        // A check running beside the read is heard from once it has been joined (below).
        if (!checker.joinable() && !checkIOError.empty()) {
            failure = checkIOError;
            unreadable = true;
        }
    }
    // What the file holds decides before anything is written to it: another program's tables
    // are left alone, and so is a store without a table or column its version is read with.
    int version = -1;
    if (rc == SQLITE_OK && failure.empty()) {
        sqlite3_stmt* s = statement("PRAGMA user_version");
        if (s && sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int(s, 0);
        if (s) sqlite3_reset(s);
        if (version == 0 && ABStoreFile::holdsOtherSchema(db, &failure) && failure.empty()) {
            failure = ABStoreFile::kNotAStoreText;
        } else if (version == 1 || version == kSchemaVersion) {
            if (std::optional<std::string> missing = ABStoreFile::missingFromSchema(db, schemaRead(version))) {
                failure = *missing;
                unreadable = true;
            }
        }
    }
    if (rc == SQLITE_OK && failure.empty() &&
        (readOnly || exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", &failure))) {
        if (version == 0 && !readOnly) {
            // Create the schema once, even when two processes open a new store together.
            if (exec(db, "BEGIN IMMEDIATE", &failure)) {
                sqlite3_stmt* s = statement("PRAGMA user_version");
                version = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
                if (s) sqlite3_reset(s);
                bool ok = true;
                if (version == 0) {
                    ok = exec(db, kSchema, &failure) &&
                         exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(),
                              &failure);
                    version = ok ? kSchemaVersion : -1;
                }
                if (ok) ok = exec(db, "COMMIT", &failure);
                if (!ok) exec(db, "ROLLBACK", nullptr);
            }
        }
        if (version == 1 && !readOnly && failure.empty())
            version = ABStoreFile::upgradeFromVersion1(
                db, "ALTER TABLE people ADD COLUMN vcard_uid TEXT; ALTER TABLE people ADD COLUMN vcard_kept TEXT;",
                &failure);
        // a version-1 store that cannot be written is read as it is
        if (failure.empty() && version != kSchemaVersion && !(readOnly && version == 1))
            failure = "unknown store version " + std::to_string(version);
        schemaVersion = version;
        if (failure.empty() && !readOnly) refreshNameWords(db, &failure);
        if (failure.empty() && !readOnly) refreshCalendarDates(db, &failure);
    }
    if (checker.joinable()) {
        if (failure.empty()) load(false);
        checker.join();
        if (!checkRan && db) verdict = ABStoreFile::quickCheckOnce(db, path, &checkIOError);
        if (verdict) {
            forgetBook();
            storeFoundDamaged(*verdict);
            ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
            return false;
        }
    }
    if (!checkIOError.empty() && failure.empty()) {
        forgetBook(); // read beside a check that could not finish: nothing of it is kept
        failure = checkIOError;
        unreadable = true;
    }
    if (failure.empty()) return true;
    if (damaged || (db && isDamage(sqlite3_extended_errcode(db)))) {
        storeFoundDamaged(failure);
        ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
        return false;
    }
    if (unreadable) {
        // Opened, but not as this version reads it, or a page could not be read: nothing of it
        // is read or written, and the next handle tries again.
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The address book store " + path + " cannot be read: " + failure);
        closeStore();
        ABStoreFile::tellUnreadable(path, failure, "AddressBook", "Address Book Cannot Be Read", "address book");
        return false;
    }
    NSLog("AddressBook: cannot open " + path + ": " + failure);
    ABSetError(error, kABOperationNotPermittedByStoreError,
               "The address book store cannot be opened: " + failure);
    closeStore();
    if (ABStoreFile::firstOpenFailure(path))
        Device::current().showPrompt("Address Book Cannot Be Opened",
                                     "The address book file " + path + " cannot be opened: " + failure + ".",
                                     {"OK"}, nullptr);
    return false;
}

bool ABAddressBook::quickCheck(std::string* ioError) {
    const std::optional<std::string> verdict = ABStoreFile::quickCheckOnce(db, path, ioError);
    if (!verdict) return true;
    storeFoundDamaged(*verdict);
    return false;
}

void ABAddressBook::storeFoundDamaged(const std::string& why) {
    const bool first = ABStoreFile::markDamaged(path);
    closeStore();
    loaded = false;
    if (first) ABStoreFile::tellDamaged(path, why, "AddressBook", "Address Book Damaged", "address book");
}

void ABAddressBook::closeStore() {
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    statements.clear();
    closeLeavingStoreAsItIs(db);
    db = nullptr;
}

sqlite3_stmt* ABAddressBook::statement(const char* sql) {
    std::string why;
    sqlite3_stmt* s = ABStoreFile::cachedStatement(db, statements, sql, "AddressBook", &why);
    // A statement that does not prepare (a table or column gone) is a failed read.
    if (!s) readFailedBecause(why);
    return s;
}

void ABAddressBook::readFailedBecause(const std::string& why) {
    if (readFailure.empty()) readFailure = why;
    if (db && !isDamage(sqlite3_extended_errcode(db)))
        ABStoreFile::tellUnreadable(path, why, "AddressBook", "Address Book Cannot Be Read", "address book");
}

bool ABAddressBook::ensureLoaded() {
    if (!ABAddressBookAccessGranted()) return false;
    if (!loaded) load();
    return loaded;
}

void ABAddressBook::revert() { load(); }

void ABAddressBook::load(bool tellDamage) {
    // Records handed out before keep their identity when the store still holds them.
    std::unordered_map<ABRecordID, ABRecordRef> oldPeople = std::move(people);
    std::unordered_map<ABRecordID, ABRecordRef> oldGroups = std::move(groups);
    std::unordered_map<ABRecordID, ABRecordRef> oldSources = std::move(sources);
    for (auto& r : removedPeople) oldPeople.emplace(r->id, r);
    for (auto& r : removedGroups) oldGroups.emplace(r->id, r);
    for (auto* list : {&newPeople, &newGroups})
        for (auto& r : *list) detach(*r);
    for (auto& r : dirtyRecords) r->inDirtyList = false;
    forgetBook(); // nothing left to detach: the records were moved out above
    readFailure.clear();
    newPeople.clear();
    newGroups.clear();
    removedPeople.clear();
    removedGroups.clear();
    dirtyRecords.clear();

    auto detachLeft = [&] {
        for (auto* m : {&oldPeople, &oldGroups, &oldSources})
            for (auto& [id, r] : *m) detach(*r);
    };
    if (!db || !ABAddressBookAccessGranted()) {
        detachLeft();
        return;
    }

    auto self = weak_from_this();
    RecordCountBlocks snapshotCounts;
    auto reuse = [&](std::unordered_map<ABRecordID, ABRecordRef>& old, ABRecordID id,
                     ABRecordType type) {
        ABRecordRef r;
        auto it = old.find(id);
        if (it != old.end() && it->second->type == type) {
            r = std::move(it->second);
            old.erase(it);
            resetRecord(*r);
        } else {
            r = type == kABPersonType ? snapshotCounts.make(type, lock) : std::make_shared<ABRecord>(type, lock);
        }
        r->id = id;
        r->lock = lock;
        r->book = self;
        r->storePath = sharedPath;
        return r;
    };

    ++gWholeBookReads;
    // The store as another handle of this process read it, when nothing was written since.
    if (std::shared_ptr<const ABReadSnapshot> shot = readOnly ? nullptr : ABReadSnapshot::current(path)) {
        loadFromSnapshot(*shot, [&](ABRecordType type, ABRecordID id) {
            return reuse(type == kABPersonType ? oldPeople : type == kABGroupType ? oldGroups : oldSources, id, type);
        });
        snapshot = std::move(shot);
        detachLeft();
        loaded = true;
        return;
    }
    std::shared_ptr<ABReadSnapshot> pending = readOnly ? nullptr : ABReadSnapshot::begin(path);
    // A big book is read in parts side by side, each on a connection of its own. Their read
    // transactions take their snapshots while this connection holds the write lock, so no save
    // falls between them and all read the same book; the lock is let go once they have. When
    // it is not to be had at once (a save under way, a store that may only be read), the book
    // is read as one part here.
    std::string failure;
    bool holdsWriteLock = false;
    if (!readOnly) {
        sqlite3_busy_timeout(db, 0);
        holdsWriteLock = exec(db, "BEGIN IMMEDIATE", nullptr);
        sqlite3_busy_timeout(db, 10000);
    }
    if (!holdsWriteLock && !exec(db, "BEGIN", &failure)) {
        NSLog("AddressBook: cannot read the store: " + failure);
        detachLeft();
        if (tellDamage && isDamage(sqlite3_extended_errcode(db))) storeFoundDamaged(failure);
        else readFailedBecause(failure);
        return;
    }
    bool ok = true, damaged = false;
    // A statement's end: anything but SQLITE_DONE fails the read, with the reason of the first.
    auto check = [&](int rc) {
        if (rc == SQLITE_DONE) return;
        if (ok) failure = sqlite3_errmsg(db);
        ok = false;
        if (isDamage(rc) || isDamage(sqlite3_extended_errcode(db))) damaged = true;
    };

    ABRecordID lowest = 0, highest = -1;
    if (sqlite3_stmt* s = statement("SELECT min(id), max(id) FROM people")) {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_type(s, 0) != SQLITE_NULL) {
                lowest = sqlite3_column_int(s, 0);
                highest = sqlite3_column_int(s, 1);
            }
            rc = sqlite3_step(s);
        }
        check(rc);
        sqlite3_reset(s);
    } else check(SQLITE_ERROR);
    // Parts of equal id ranges (ids are handed out in order); the first and the last are open
    // ended, so that a single part reads whatever its own snapshot holds.
    const auto [readerCount, partCount] =
        holdsWriteLock && ok ? peopleReadersAndParts(lowest, highest) : std::pair<int, int>{1, 1};
    std::vector<PeoplePart> parts((size_t)partCount);
    const int64_t span = (int64_t)highest - lowest + 1;
    for (int i = 1; i < partCount; ++i) parts[(size_t)i].from = parts[(size_t)i - 1].to = lowest + span * i / partCount;
    const RecordTies ties{lock, self, sharedPath};
    PartQueue queue{parts};
    std::latch ready(readerCount);
    std::vector<std::thread> readers;
    if (readerCount > 1) {
        for (int i = 0; i < readerCount; ++i) {
            try {
                readers.emplace_back(readPeoplePartsAlone, std::cref(path), schemaVersion, std::cref(ties),
                                     std::ref(queue), std::ref(ready));
            } catch (const std::system_error&) {
                ready.count_down(); // one reader fewer
            }
        }
        ready.wait();
    } else if (holdsWriteLock) {
        // One part: read in a plain read transaction, so that saves need not wait for it.
        holdsWriteLock = false;
        if (!exec(db, "COMMIT", nullptr) || !exec(db, "BEGIN", nullptr)) check(SQLITE_ERROR);
    }

    if (sqlite3_stmt* s = statement("SELECT id, name, type FROM sources ORDER BY id")) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ABRecordRef r = reuse(oldSources, sqlite3_column_int(s, 0), kABSourceType);
            if (sqlite3_column_type(s, 1) != SQLITE_NULL)
                r->put(kABSourceNameProperty, ABValue(columnText(s, 1)));
            r->put(kABSourceTypeProperty, ABValue((long long)sqlite3_column_int64(s, 2)));
            sourceOrder.push_back(r);
            sources.emplace(r->id, r);
        }
        check(rc);
        sqlite3_reset(s);
    } else check(SQLITE_ERROR);

    if (sqlite3_stmt* s = statement("SELECT value FROM meta WHERE key = 'default_source'")) {
        defaultSourceID = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        sqlite3_reset(s);
    }

    if (sqlite3_stmt* s = statement("SELECT id, source_id, name FROM groups ORDER BY id")) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ABRecordRef r = reuse(oldGroups, sqlite3_column_int(s, 0), kABGroupType);
            r->sourceID = sqlite3_column_int(s, 1);
            if (sqlite3_column_type(s, 2) != SQLITE_NULL)
                r->put(kABGroupNameProperty, ABValue(columnText(s, 2)));
            groups.emplace(r->id, std::move(r));
        }
        check(rc);
        sqlite3_reset(s);
    } else check(SQLITE_ERROR);

    // (group, person) in each group's order; added once the people are in.
    std::vector<std::pair<ABRecordID, ABRecordID>> memberships;
    if (sqlite3_stmt* s = statement("SELECT group_id, person_id FROM group_members "
                                    "ORDER BY group_id, position")) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            memberships.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1));
        check(rc);
        sqlite3_reset(s);
    } else check(SQLITE_ERROR);

    // The only part, or all when no reader could start: here, in this connection's
    // transaction, which still sees the same book.
    if (queue.readersStarted == 0)
        for (PeoplePart& part : parts)
            readPeoplePart(db, [&](const char* sql) { return statement(sql); }, schemaVersion, ties, part, [] {});
    exec(db, "COMMIT", nullptr); // lets the write lock go: nothing was written
    for (std::thread& t : readers) t.join();

    size_t count = 0;
    for (const PeoplePart& part : parts) {
        count += part.people.size();
        if (part.ok) continue;
        if (ok) failure = part.failure;
        ok = false;
        damaged = damaged || part.damaged;
    }
    if (ok) {
        people.reserve(count);
        if (highest >= 0 && peopleByID.size() <= (size_t)highest) peopleByID.resize((size_t)highest + 1);
        for (PeoplePart& part : parts)
            for (ABRecordRef& fresh : part.people) {
                ABRecordRef r = std::move(fresh);
                if (auto it = oldPeople.find(r->id); it != oldPeople.end() && it->second->type == kABPersonType) {
                    // A record handed out before keeps its identity and takes the values read.
                    ABRecordRef kept = std::move(it->second);
                    oldPeople.erase(it);
                    resetRecord(*kept);
                    takeStoredValues(*kept, *r);
                    kept->lock = lock;
                    kept->book = self;
                    kept->storePath = sharedPath;
                    r = std::move(kept);
                }
                if (r->linkKey != 0) links[r->linkKey].push_back(r.get());
                people.emplace(r->id, r);
                setPersonID(r);
            }
        for (const auto& [groupID, personID] : memberships) {
            auto g = groups.find(groupID);
            ABRecord* p = personID >= 0 && (size_t)personID < peopleByID.size() ? peopleByID[(size_t)personID].get()
                                                                                 : nullptr;
            if (g != groups.end() && p && g->second->members.add(p->shared_from_this())) memberAdded(*g->second, *p);
        }
    }

    detachLeft();
    if (!ok) {
        const std::string why = failure;
        NSLog("AddressBook: reading the store failed: " + why);
        forgetBook();
        // A read that fails as malformed: the store is damaged; it is let alone from now on.
        if (damaged && tellDamage) storeFoundDamaged(why);
        else if (!damaged) readFailedBecause(why);
        return;
    }
    loaded = true;
    snapshot = ABReadSnapshot::publish(std::move(pending), *this);
}

void ABAddressBook::forgetBook() {
    for (auto* m : {&people, &groups, &sources})
        for (auto& [id, r] : *m) detach(*r);
    people.clear();
    peopleByID.clear();
    groups.clear();
    sources.clear();
    sourceOrder.clear();
    nameIndex.clear();
    nameIndexBuilt = false;
    links.clear();
    groupsOfMember.clear();
    peopleListValid = groupListValid = false;
    peopleListCache.clear();
    groupListCache.clear();
    loaded = false;
    snapshot.reset();
}

long ABAddressBook::wholeBookReads() { return gWholeBookReads.load(); }

void ABAddressBook::dropPerson(const ABRecordRef& r) {
    unindexName(*r);
    linkErase(*r);
    if (const std::vector<ABRecord*>* holders = groupsOfMember.find(r.get())) {
        for (ABRecord* grp : *holders) grp->members.remove(r.get());
        groupsOfMember.erase(r.get());
    }
    if (r->inDirtyList) std::erase(dirtyRecords, r);
    people.erase(r->id);
    clearPersonID(r->id);
    std::erase(removedPeople, r);
    detach(*r);
    peopleListValid = false;
}

ABRecordRef ABAddressBook::personReadByID(ABRecordID id) {
    if (ABRecordRef r = personWithID(id)) return r;
    if (!db || !refreshPeople({id}, nullptr)) return nullptr;
    return personWithID(id);
}

bool ABAddressBook::refreshPeople(const std::vector<ABRecordID>& ids, NSError* error) {
    std::string failure;
    bool ok = exec(db, "BEGIN", &failure);
    // The people read, and the ones the store no longer holds; the handle changes only once
    // every read succeeded.
    std::vector<std::pair<ABRecordID, ABRecordRef>> read;
    std::vector<std::vector<ABRecordID>> memberships;
    bool damagedRead = false;
    sqlite3_stmt* row = ok ? statement(selectPersonSQL(schemaVersion).c_str()) : nullptr;
    sqlite3_stmt* multi = ok ? statement("SELECT person_id, property, identifier, label, value FROM multi_values "
                                         "WHERE person_id = ?1 ORDER BY property, position")
                             : nullptr;
    sqlite3_stmt* words = ok ? statement("SELECT person_id, word FROM name_words WHERE person_id = ?1 ORDER BY word")
                             : nullptr;
    sqlite3_stmt* inGroups = ok ? statement("SELECT group_id FROM group_members WHERE person_id = ?1") : nullptr;
    ok = ok && row && multi && words && inGroups;
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        const ABRecordID id = ids[i];
        for (sqlite3_stmt* st : {row, multi, words, inGroups}) {
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, id);
        }
        ABRecordRef fresh;
        int rc = readPeopleRows(
            row, multi, words, [](ABRecordID id) {
                auto r = std::make_shared<ABRecord>(kABPersonType);
                r->id = id;
                return r;
            },
            [&](ABRecordRef r) { fresh = std::move(r); }, [] {}, &failure);
        if (rc != SQLITE_DONE) {
            ok = false;
            damagedRead = isDamage(rc);
            break;
        }
        std::vector<ABRecordID> groupIDs;
        while (fresh && (rc = sqlite3_step(inGroups)) == SQLITE_ROW) groupIDs.push_back(sqlite3_column_int(inGroups, 0));
        if (fresh && rc != SQLITE_DONE) ok = false;
        read.emplace_back(id, std::move(fresh));
        memberships.push_back(std::move(groupIDs));
    }
    for (sqlite3_stmt* st : {row, multi, words, inGroups})
        if (st) sqlite3_reset(st);
    if (!ok) {
        const std::string why = failure.empty() ? std::string(sqlite3_errmsg(db)) : failure;
        const bool damaged = damagedRead || isDamage(sqlite3_extended_errcode(db));
        exec(db, "ROLLBACK", nullptr);
        NSLog("AddressBook: reading people by id failed: " + why);
        if (damaged) {
            storeFoundDamaged(why);
            ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
        } else {
            ABSetError(error, kABOperationNotPermittedByStoreError, "The address book store cannot be read: " + why);
        }
        return false;
    }
    exec(db, "COMMIT", nullptr);

    auto self = weak_from_this();
    for (size_t i = 0; i < read.size(); ++i) {
        const auto& [id, fresh] = read[i];
        ABRecordRef r = personWithID(id);
        if (!r)
            for (const ABRecordRef& gone : removedPeople)
                if (gone->id == id) r = gone;
        if (!fresh) {
            // Deleted by someone else: it leaves this handle as a revert would let it go.
            if (r) dropPerson(r);
            continue;
        }
        if (r) {
            // The record keeps its identity and takes the stored values; its unsaved changes go.
            dropPerson(r);
            resetRecord(*r);
        } else {
            r = std::make_shared<ABRecord>(kABPersonType);
            r->id = id;
        }
        takeStoredValues(*r, *fresh);
        r->lock = lock;
        r->book = self;
        r->storePath = sharedPath;
        people.emplace(id, r);
        setPersonID(r);
        if (nameIndexBuilt)
            for (const auto& w : *r->nameWords) nameIndex.insert(w, r.get());
        linkInsert(*r);
        for (ABRecordID groupID : memberships[i]) {
            auto g = groups.find(groupID);
            if (g != groups.end() && g->second->members.add(r)) memberAdded(*g->second, *r);
        }
    }
    return true;
}

bool ABAddressBook::hasUnsavedChanges() const {
    return !newPeople.empty() || !newGroups.empty() || !removedPeople.empty() ||
           !removedGroups.empty() || !dirtyRecords.empty();
}

void ABAddressBook::markRecordChanged(ABRecord& r) {
    if (r.id == kABRecordInvalidID || r.inDirtyList) return;
    if (r.book.lock().get() != this) return;
    r.inDirtyList = true;
    dirtyRecords.push_back(r.shared_from_this());
}

void ABAddressBook::markDirty(ABRecord& r, ABPropertyID p) {
    if (p >= 0 && p < 64) r.dirty |= 1ull << p;
    if (r.type == kABPersonType && ABIsIndexedNameProperty(p)) indexName(r);
    markRecordChanged(r);
}

void ABAddressBook::unindexName(ABRecord& r) {
    if (nameIndexBuilt)
        for (const auto& w : *r.nameWords) nameIndex.erase(w, &r);
    r.nameWords.reset();
}

void ABAddressBook::indexName(ABRecord& r) {
    unindexName(r);
    r.nameWords.assign(ABNameWordsOfRecord(r));
    if (nameIndexBuilt)
        for (const auto& w : *r.nameWords) nameIndex.insert(w, &r);
}

void ABAddressBook::buildNameIndex() {
    if (nameIndexBuilt) return;
    std::vector<ABRecord*> records;
    records.reserve(people.size() + newPeople.size());
    for (const auto& [id, r] : people) records.push_back(r.get());
    for (const auto& r : newPeople) records.push_back(r.get());
    // A part per reader of a big book: gathering copies every word, sorting compares them.
    // The handle's lock, held here, keeps the records' words as they are while they are read.
    const size_t count = std::min<size_t>({8, std::max(1u, std::thread::hardware_concurrency()), 1 + records.size() / 4000});
    nameIndex.assign(count, [&](size_t k, std::vector<ABNameIndex::Entry>& part) {
        for (size_t i = records.size() * k / count; i < records.size() * (k + 1) / count; ++i)
            for (const auto& w : *records[i]->nameWords) part.emplace_back(w, records[i]);
    });
    nameIndexBuilt = true;
}

namespace {
// Eight bytes of a text from `from` as one number, in the texts' order (the end padded with
// zeros): texts whose numbers differ compare as those do.
uint64_t bytesAt(const std::string& text, size_t from) {
    uint64_t n = 0;
    for (size_t i = from; i < from + 8; ++i) n = (n << 8) | (i < text.size() ? (unsigned char)text[i] : 0u);
    return n;
}

// Sorts entries by numbers made of the words' bytes and the records' addresses: a word of at
// most sixteen bytes without a zero byte is all in its two numbers, so most comparisons touch
// neither the texts nor the records (a book holds each first name many times over). Longer
// words are compared as texts where their numbers are equal.
void sortEntries(std::vector<ABNameIndex::Entry>& entries) {
    struct Key {
        uint64_t head, tail;
        ABRecord* record;
        uint32_t at;
        bool whole; // the two numbers hold the word
    };
    std::vector<Key> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& w = entries[i].first;
        keys[i] = {bytesAt(w, 0), bytesAt(w, 8), entries[i].second, (uint32_t)i,
                   w.size() <= 16 && w.find('\0') == std::string::npos};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.tail != b.tail) return a.tail < b.tail;
        if (a.whole && b.whole) return a.record < b.record;
        return entries[a.at] < entries[b.at];
    });
    std::vector<ABNameIndex::Entry> sorted;
    sorted.reserve(entries.size());
    for (const Key& k : keys) sorted.push_back(std::move(entries[k.at]));
    entries = std::move(sorted);
}
} // namespace

void ABNameIndex::assign(size_t count, const std::function<void(size_t, std::vector<Entry>&)>& fill) {
    std::vector<std::vector<Entry>> parts(std::max<size_t>(count, 1));
    auto onThreads = [](size_t n, const std::function<void(size_t)>& f) {
        std::vector<std::thread> threads;
        for (size_t i = 1; i < n; ++i) threads.emplace_back(f, i);
        if (n > 0) f(0);
        for (std::thread& t : threads) t.join();
    };
    // Each part filled and sorted on a thread, then pairs of parts merged, also on threads.
    onThreads(count, [&](size_t i) {
        fill(i, parts[i]);
        sortEntries(parts[i]);
    });
    while (parts.size() > 1) {
        std::vector<std::vector<Entry>> merged((parts.size() + 1) / 2);
        onThreads(merged.size(), [&](size_t i) {
            if (2 * i + 1 == parts.size()) {
                merged[i] = std::move(parts[2 * i]);
                return;
            }
            auto& a = parts[2 * i];
            auto& b = parts[2 * i + 1];
            merged[i].reserve(a.size() + b.size());
            std::merge(std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()),
                       std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()),
                       std::back_inserter(merged[i]));
        });
        parts = std::move(merged);
    }
    base_ = std::move(parts[0]);
    base_.erase(std::unique(base_.begin(), base_.end()), base_.end());
    erased_.assign(base_.size(), false);
    erasedCount_ = 0;
    added_.clear();
    noteIDs();
}

void ABNameIndex::noteIDs() {
    ids_.resize(base_.size());
    for (size_t i = 0; i < base_.size(); ++i) ids_[i] = base_[i].second->id;
}

void ABNameIndex::insert(const std::string& word, ABRecord* record) {
    Entry e{word, record};
    auto it = std::lower_bound(base_.begin(), base_.end(), e);
    if (it != base_.end() && *it == e) {
        const size_t at = size_t(it - base_.begin());
        if (erased_[at]) {
            erased_[at] = false;
            --erasedCount_;
        }
        ids_[at] = record->id;
        return;
    }
    added_.insert(std::move(e));
    mergeWhenMany();
}

void ABNameIndex::erase(const std::string& word, ABRecord* record) {
    Entry e{word, record};
    if (added_.erase(e)) return;
    auto it = std::lower_bound(base_.begin(), base_.end(), e);
    if (it == base_.end() || *it != e) return;
    const size_t at = size_t(it - base_.begin());
    if (!erased_[at]) {
        erased_[at] = true;
        ++erasedCount_;
    }
    mergeWhenMany();
}

void ABNameIndex::clear() {
    base_.clear();
    ids_.clear();
    erased_.clear();
    erasedCount_ = 0;
    added_.clear();
}

// Changes kept beside the array cost a little on every search: past an eighth of its length
// they are merged in, so that each change pays for about eight entries moved.
void ABNameIndex::mergeWhenMany() {
    if (added_.size() + erasedCount_ <= 256 + base_.size() / 8) return;
    std::vector<Entry> merged;
    merged.reserve(base_.size() - erasedCount_ + added_.size());
    auto a = added_.begin();
    for (size_t i = 0; i < base_.size(); ++i) {
        if (erased_[i]) continue;
        for (; a != added_.end() && *a < base_[i]; ++a) merged.push_back(*a);
        merged.push_back(std::move(base_[i]));
    }
    for (; a != added_.end(); ++a) merged.push_back(*a);
    base_ = std::move(merged);
    erased_.assign(base_.size(), false);
    erasedCount_ = 0;
    added_.clear();
    noteIDs();
}

void ABAddressBook::linkInsert(ABRecord& r) {
    if (r.linkKey != 0) links[r.linkKey].push_back(&r);
}

void ABAddressBook::linkErase(ABRecord& r) {
    if (r.linkKey == 0) return;
    auto it = links.find(r.linkKey);
    if (it == links.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &r), v.end());
    if (v.empty()) links.erase(it);
}

std::vector<ABRecordRef> ABAddressBook::allPeople() {
    if (!peopleListValid) {
        updatePeopleList(peopleListCache);
        peopleListValid = true;
    }
    return peopleListCache;
}

void ABAddressBook::updatePeopleList(std::vector<ABRecordRef>& list) {
    // The list's order: saved people by record id (peopleByID holds them so), then new ones as
    // added. A listed record's rank is its id, or past every id its place among the new ones.
    constexpr int64_t kNew = (int64_t)INT32_MAX + 1;
    std::unordered_map<const ABRecord*, size_t> freshAt; // made only when a new one is asked for
    auto rankOf = [&](const ABRecord* r) -> int64_t {
        if (r->id != kABRecordInvalidID)
            return r->id >= 0 && (size_t)r->id < peopleByID.size() && peopleByID[(size_t)r->id].get() == r ? r->id : -1;
        if (freshAt.empty())
            for (size_t k = 0; k < newPeople.size(); ++k) freshAt.emplace(newPeople[k].get(), k);
        auto at = freshAt.find(r);
        return at == freshAt.end() ? -1 : kNew + (int64_t)at->second;
    };
    // Every listed record goes out once, in order: moved from `list` where it stands there at
    // its place (nothing of the record is touched), copied otherwise. An entry of `list` met
    // before its record's turn is skipped when the handle no longer lists it or lists it
    // earlier (it went out already); only these entries are read, so a list that differs by a
    // few records costs a walk of the two arrays.
    std::vector<ABRecordRef> out;
    out.reserve(people.size() + newPeople.size());
    size_t i = 0;
    auto put = [&](const ABRecordRef& r, int64_t rank) {
        while (i < list.size() && list[i].get() != r.get()) {
            const ABRecord* old = list[i].get();
            if (old && rankOf(old) > rank) break; // listed later: r was not in `list` here
            ++i;
        }
        if (i < list.size() && list[i].get() == r.get()) out.push_back(std::move(list[i++]));
        else out.push_back(r);
    };
    for (size_t id = 0; id < peopleByID.size(); ++id)
        if (peopleByID[id]) put(peopleByID[id], (int64_t)id);
    for (size_t k = 0; k < newPeople.size(); ++k) put(newPeople[k], kNew + (int64_t)k);
    list.swap(out);
}

std::vector<ABRecordRef> ABAddressBook::allGroups() {
    if (!groupListValid) {
        groupListCache.clear();
        for (const auto& [id, r] : groups) groupListCache.push_back(r);
        std::sort(groupListCache.begin(), groupListCache.end(),
                  [](const auto& a, const auto& b) { return a->id < b->id; });
        groupListCache.insert(groupListCache.end(), newGroups.begin(), newGroups.end());
        groupListValid = true;
    }
    return groupListCache;
}

ABRecordRef ABAddressBook::personWithID(ABRecordID id) {
    return id >= 0 && (size_t)id < peopleByID.size() ? peopleByID[id] : nullptr;
}

void ABAddressBook::setPersonID(const ABRecordRef& r) {
    if (r->id < 0) return;
    if ((size_t)r->id >= peopleByID.size()) peopleByID.resize(std::max<size_t>(r->id + 1, peopleByID.size() * 3 / 2));
    peopleByID[r->id] = r;
}

void ABAddressBook::clearPersonID(ABRecordID id) {
    if (id >= 0 && (size_t)id < peopleByID.size()) peopleByID[id].reset();
}

ABRecordRef ABAddressBook::sourceWithID(ABRecordID id) {
    if (!loaded) ensureLoaded(); // a person read by id asks for its source
    auto it = sources.find(id);
    return it == sources.end() ? nullptr : it->second;
}

void ABAddressBook::detachAll() {
    for (auto* m : {&people, &groups, &sources})
        for (auto& [id, r] : *m) detach(*r);
    for (auto* l : {&newPeople, &newGroups, &removedPeople, &removedGroups})
        for (auto& r : *l) detach(*r);
}

std::optional<ABData> ABAddressBook::readImage(ABRecordID person, bool thumbnail) {
    if (!db) return std::nullopt;
    sqlite3_stmt* s = statement("SELECT original, thumbnail FROM images WHERE person_id = ?1");
    if (!s) return std::nullopt;
    sqlite3_bind_int(s, 1, person);
    std::optional<ABData> out;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        int col = thumbnail && sqlite3_column_type(s, 1) != SQLITE_NULL ? 1 : 0;
        auto p = (const uint8_t*)sqlite3_column_blob(s, col);
        int n = sqlite3_column_bytes(s, col);
        out = ABData(p, p + n);
    } else if (rc != SQLITE_DONE) {
        // No photo is not a photo that could not be read: the read failed (a table gone).
        const std::string why = ABStoreFile::failureText(db);
        NSLog("AddressBook: reading a photo failed: " + why);
        if (isDamage(sqlite3_extended_errcode(db))) {
            sqlite3_reset(s);
            storeFoundDamaged(why);
            readFailure = damagedText(path);
            return std::nullopt;
        }
        readFailedBecause(why);
    }
    sqlite3_reset(s);
    return out;
}

namespace {

// The writes of one save, inside its transaction.
class SaveWriter {
public:
    SaveWriter(ABAddressBook& book, NSDate now) : book_(book), now_(now) {}

    std::string failure;
    std::unordered_map<ABRecord*, ABRecordID> newIDs;

    bool fail(const char* what) {
        if (failure.empty()) failure = std::string(what) + ": " + sqlite3_errmsg(book_.db);
        return false;
    }
    sqlite3_stmt* stmt(const char* sql) {
        sqlite3_stmt* s = book_.statement(sql);
        if (!s) fail("prepare");
        return s;
    }

    ABRecordID idOf(ABRecord* r) const {
        if (r->id != kABRecordInvalidID) return r->id;
        auto it = newIDs.find(r);
        return it == newIDs.end() ? kABRecordInvalidID : it->second;
    }

    bool insertPerson(ABRecord& r) {
        sqlite3_stmt* s = stmt(insertPersonSQL().c_str());
        if (!s) return false;
        sqlite3_bind_int(s, 1, r.sourceID);
        sqlite3_bind_int64(s, 2, r.linkKey);
        sqlite3_bind_int(s, 3, r.hasImage ? 1 : 0);
        std::vector<std::string> keep(singleProperties().size());
        ABValue created = ABValue(now_), modified = ABValue(now_);
        int n = 0;
        for (ABPropertyID p : singleProperties()) {
            const ABValue* v = r.find(p);
            if (p == kABPersonCreationDateProperty && !v) v = &created;
            if (p == kABPersonModificationDateProperty) v = &modified;
            bindValue(s, 4 + n, v, &keep[n], ABIsCalendarDateProperty(p));
            ++n;
        }
        if (!run(s)) return fail("insert person");
        ABRecordID id = (ABRecordID)sqlite3_last_insert_rowid(book_.db);
        newIDs[&r] = id;
        for (const auto& [p, v] : *r.values)
            if (v.kind() == ABValue::Kind::MultiValue && !writeMultiValue(id, p, v)) return false;
        if (r.hasImage && !writeImage(id, r)) return false;
        return writeNameWords(id, r, false);
    }

    // Returns false only on a store error; a person removed by someone else is skipped.
    bool updatePerson(ABRecord& r) {
        sqlite3_stmt* s = stmt("UPDATE people SET modification_date = ?1 WHERE id = ?2");
        if (!s) return false;
        sqlite3_bind_double(s, 1, now_.timeIntervalSinceReferenceDate());
        sqlite3_bind_int(s, 2, r.id);
        if (!run(s)) return fail("update person");
        if (sqlite3_changes(book_.db) == 0) return true; // gone from the store
        bool names = false;
        const int properties = int(ABPersonPropertyTable().size());
        for (int p = 0; p < properties; ++p) {
            if (!(r.dirty & (1ull << p))) continue;
            if (ABIsIndexedNameProperty(p)) names = true;
            if (p == kABPersonModificationDateProperty) continue;
            const ABValue* v = r.find(p);
            if (ABPersonPropertyTable()[p].column) {
                sqlite3_stmt* u = stmt(updateColumnSQL(p).c_str());
                if (!u) return false;
                std::string keep;
                bindValue(u, 1, v, &keep, ABIsCalendarDateProperty(p));
                sqlite3_bind_int(u, 2, r.id);
                if (!run(u)) return fail("update person value");
            } else {
                sqlite3_stmt* d = stmt("DELETE FROM multi_values WHERE person_id = ?1 AND property = ?2");
                if (!d) return false;
                sqlite3_bind_int(d, 1, r.id);
                sqlite3_bind_int(d, 2, p);
                if (!run(d)) return fail("delete values");
                if (v && !writeMultiValue(r.id, p, *v)) return false;
            }
        }
        if (r.linkDirty) {
            sqlite3_stmt* u = stmt("UPDATE people SET link_key = ?1 WHERE id = ?2");
            if (!u) return false;
            sqlite3_bind_int64(u, 1, r.linkKey);
            sqlite3_bind_int(u, 2, r.id);
            if (!run(u)) return fail("update link");
        }
        if (r.imageDirty) {
            sqlite3_stmt* d = stmt("DELETE FROM images WHERE person_id = ?1");
            if (!d) return false;
            sqlite3_bind_int(d, 1, r.id);
            if (!run(d)) return fail("delete image");
            sqlite3_stmt* u = stmt("UPDATE people SET has_image = ?1 WHERE id = ?2");
            if (!u) return false;
            sqlite3_bind_int(u, 1, r.hasImage ? 1 : 0);
            sqlite3_bind_int(u, 2, r.id);
            if (!run(u)) return fail("update image flag");
            if (r.hasImage && !writeImage(r.id, r)) return false;
        }
        return !names || writeNameWords(r.id, r, true);
    }

    bool writeMultiValue(ABRecordID person, ABPropertyID p, const ABValue& v) {
        ABMultiValueRef mv = v.multiValue();
        if (!mv) return true;
        sqlite3_stmt* s = stmt("INSERT INTO multi_values(person_id, property, position, "
                               "identifier, label, value) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        if (!s) return false;
        int position = 0;
        for (const auto& e : mv->entries()) {
            sqlite3_bind_int(s, 1, person);
            sqlite3_bind_int(s, 2, p);
            sqlite3_bind_int(s, 3, position++);
            sqlite3_bind_int(s, 4, e.identifier);
            bindOptionalText(s, 5, e.label);
            std::string keep;
            bindValue(s, 6, &e.value, &keep, ABIsCalendarDateProperty(p));
            if (!run(s)) return fail("insert value");
        }
        return true;
    }

    bool writeImage(ABRecordID person, const ABRecord& r) {
        if (!r.image) return true; // stored already and not changed
        sqlite3_stmt* s = stmt("INSERT INTO images(person_id, original, thumbnail) VALUES(?1, ?2, ?3)");
        if (!s) return false;
        sqlite3_bind_int(s, 1, person);
        sqlite3_bind_blob64(s, 2, r.image->data(), r.image->size(), SQLITE_STATIC);
        if (r.thumbnail)
            sqlite3_bind_blob64(s, 3, r.thumbnail->data(), r.thumbnail->size(), SQLITE_STATIC);
        else
            sqlite3_bind_null(s, 3);
        return run(s) || fail("insert image");
    }

    bool writeNameWords(ABRecordID person, const ABRecord& r, bool replace) {
        if (replace) {
            sqlite3_stmt* d = stmt("DELETE FROM name_words WHERE person_id = ?1");
            if (!d) return false;
            sqlite3_bind_int(d, 1, person);
            if (!run(d)) return fail("delete name words");
        }
        sqlite3_stmt* s = stmt("INSERT OR IGNORE INTO name_words(word, person_id) VALUES(?1, ?2)");
        if (!s) return false;
        for (const auto& w : *r.nameWords) {
            bindText(s, 1, w);
            sqlite3_bind_int(s, 2, person);
            if (!run(s)) return fail("insert name word");
        }
        return true;
    }

    bool insertGroup(ABRecord& g) {
        sqlite3_stmt* s = stmt("INSERT INTO groups(source_id, name) VALUES(?1, ?2)");
        if (!s) return false;
        sqlite3_bind_int(s, 1, g.sourceID);
        std::string keep;
        bindValue(s, 2, g.find(kABGroupNameProperty), &keep);
        if (!run(s)) return fail("insert group");
        ABRecordID id = (ABRecordID)sqlite3_last_insert_rowid(book_.db);
        newIDs[&g] = id;
        return writeMembers(id, g, false);
    }

    bool updateGroup(ABRecord& g) {
        sqlite3_stmt* e = stmt("SELECT 1 FROM groups WHERE id = ?1");
        if (!e) return false;
        sqlite3_bind_int(e, 1, g.id);
        bool exists = sqlite3_step(e) == SQLITE_ROW;
        sqlite3_reset(e);
        if (!exists) return true;
        if (g.dirty & (1ull << kABGroupNameProperty)) {
            sqlite3_stmt* s = stmt("UPDATE groups SET name = ?1 WHERE id = ?2");
            if (!s) return false;
            std::string keep;
            bindValue(s, 1, g.find(kABGroupNameProperty), &keep);
            sqlite3_bind_int(s, 2, g.id);
            if (!run(s)) return fail("update group");
        }
        return !g.membersDirty || writeMembers(g.id, g, true);
    }

    // A changed group keeps the stored rows that still hold its members in their order and
    // loses the rows of those who left; from the first member out of order on, and for the
    // members added at the end, rows are written anew (only the positions' order matters). So
    // a save that adds or drops a few members of a big group writes a few rows, not the group.
    bool writeMembers(ABRecordID group, const ABRecord& g, bool replace) {
        std::vector<ABRecordID> ids;
        ids.reserve(g.members.size());
        g.members.forEach([&](const ABRecordRef& m) {
            if (ABRecordID id = idOf(m.get()); id != kABRecordInvalidID) ids.push_back(id);
        });
        size_t next = 0;  // the first member without a stored row in place
        int position = 0; // where it goes
        if (replace) {
            // Whether a stored row's person is still a member, asked only of the rows that do not
            // hold the next member in place (a few): the handle's saved person of that id in the
            // group's own list. People new in this save have no stored rows yet.
            auto wanted = [&](ABRecordID person) {
                const auto& byID = book_.peopleByID;
                return person >= 0 && (size_t)person < byID.size() && byID[(size_t)person] &&
                       g.members.contains(byID[(size_t)person].get());
            };
            std::vector<int> left;
            std::optional<int> rewriteFrom;
            sqlite3_stmt* q = stmt("SELECT position, person_id FROM group_members WHERE group_id = ?1 "
                                   "ORDER BY position");
            if (!q) return false;
            sqlite3_bind_int(q, 1, group);
            int rc;
            while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
                const int at = sqlite3_column_int(q, 0);
                const ABRecordID person = sqlite3_column_int(q, 1);
                if (next < ids.size() && person == ids[next]) {
                    ++next;
                    position = at + 1;
                } else if (!wanted(person)) {
                    left.push_back(at);
                } else {
                    rewriteFrom = at;
                    break;
                }
            }
            const bool readOK = rc == SQLITE_ROW || rc == SQLITE_DONE;
            sqlite3_reset(q);
            if (!readOK) return fail("read members");
            sqlite3_stmt* d = stmt("DELETE FROM group_members WHERE group_id = ?1 AND position = ?2");
            if (!d) return false;
            for (int at : left) {
                sqlite3_bind_int(d, 1, group);
                sqlite3_bind_int(d, 2, at);
                if (!run(d)) return fail("delete member");
            }
            if (rewriteFrom) {
                sqlite3_stmt* r = stmt("DELETE FROM group_members WHERE group_id = ?1 AND position >= ?2");
                if (!r) return false;
                sqlite3_bind_int(r, 1, group);
                sqlite3_bind_int(r, 2, *rewriteFrom);
                if (!run(r)) return fail("delete members");
            }
        }
        // A member that someone else removed from the store meanwhile is left out.
        sqlite3_stmt* s = stmt("INSERT INTO group_members(group_id, position, person_id) "
                               "SELECT ?1, ?2, ?3 WHERE EXISTS (SELECT 1 FROM people WHERE id = ?3)");
        if (!s) return false;
        for (size_t i = next; i < ids.size(); ++i) {
            sqlite3_bind_int(s, 1, group);
            sqlite3_bind_int(s, 2, position++);
            sqlite3_bind_int(s, 3, ids[i]);
            if (!run(s)) return fail("insert member");
        }
        return true;
    }

    bool deletePerson(ABRecordID id) {
        for (const char* sql : {"DELETE FROM people WHERE id = ?1",
                                "DELETE FROM multi_values WHERE person_id = ?1",
                                "DELETE FROM images WHERE person_id = ?1",
                                "DELETE FROM group_members WHERE person_id = ?1",
                                "DELETE FROM name_words WHERE person_id = ?1"}) {
            sqlite3_stmt* s = stmt(sql);
            if (!s) return false;
            sqlite3_bind_int(s, 1, id);
            if (!run(s)) return fail("delete person");
        }
        return true;
    }

    bool deleteGroup(ABRecordID id) {
        for (const char* sql : {"DELETE FROM groups WHERE id = ?1",
                                "DELETE FROM group_members WHERE group_id = ?1"}) {
            sqlite3_stmt* s = stmt(sql);
            if (!s) return false;
            sqlite3_bind_int(s, 1, id);
            if (!run(s)) return fail("delete group");
        }
        return true;
    }

    bool logChange() {
        sqlite3_stmt* s = stmt("INSERT INTO change_log(process) VALUES(?1)");
        if (!s) return false;
        bindText(s, 1, ABChangeWatcher::processToken());
        if (!run(s)) return fail("log change");
        sqlite3_int64 seq = sqlite3_last_insert_rowid(book_.db);
        sqlite3_stmt* d = stmt("DELETE FROM change_log WHERE seq <= ?1");
        if (!d) return false;
        sqlite3_bind_int64(d, 1, seq - kChangeLogKeep);
        return run(d) || fail("trim change log");
    }

private:
    ABAddressBook& book_;
    NSDate now_;
};

} // namespace

// A person saved with a vCard UID that another person of the handle holds (as the cards
// compare them: VCardNormalizedUID) gets a fresh one; the people whose UID is unchanged keep
// theirs. Costs one pass over the people only when a save sets a UID.
void ABAddressBook::giveUniqueVCardUIDs() {
    constexpr uint64_t bit = 1ull << kABPersonVCardUIDProperty;
    std::vector<ABRecord*> setting;
    for (const auto& r : newPeople)
        if (r->find(kABPersonVCardUIDProperty)) setting.push_back(r.get());
    for (const auto& r : dirtyRecords)
        if (r->type == kABPersonType && (r->dirty & bit) && r->find(kABPersonVCardUIDProperty))
            setting.push_back(r.get());
    if (setting.empty()) return;
    std::unordered_set<std::string> held;
    for (const auto& [id, r] : people)
        if (!(r->dirty & bit))
            if (const std::string* uid = r->text(kABPersonVCardUIDProperty)) held.insert(VCardNormalizedUID(*uid));
    for (ABRecord* r : setting) {
        std::string uid = VCardNormalizedUID(*r->text(kABPersonVCardUIDProperty));
        if (!uid.empty() && held.insert(uid).second) continue;
        std::string fresh = ABVCardCreateUID();
        held.insert(VCardNormalizedUID(fresh));
        r->put(kABPersonVCardUIDProperty, ABValue(fresh));
        markDirty(*r, kABPersonVCardUIDProperty);
    }
}

bool ABAddressBook::save(NSError* error) {
    if (!hasUnsavedChanges()) return true;
    if (!ABAddressBookAccessGranted()) {
        ABSetError(error, kABOperationNotPermittedByUserError, "No access to contacts.");
        return false;
    }
    if (ABStoreIsKnownDamaged(path)) {
        ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
        return false;
    }
    if (!db) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "The store is not open.");
        return false;
    }
    giveUniqueVCardUIDs();
    std::string failure;
    if (!exec(db, "BEGIN IMMEDIATE", &failure)) {
        if (isDamage(sqlite3_extended_errcode(db))) {
            storeFoundDamaged(failure);
            ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
            return false;
        }
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The address book could not be saved: " + failure);
        return false;
    }
    NSDate now = NSDate::date();
    SaveWriter w(*this, now);
    bool ok = true;
    for (auto& r : newPeople)
        if (ok) ok = w.insertPerson(*r);
    for (auto& r : dirtyRecords) {
        if (!ok || r->book.lock().get() != this) continue; // removed since
        ok = r->type == kABPersonType ? w.updatePerson(*r) : w.updateGroup(*r);
    }
    for (auto& r : newGroups)
        if (ok) ok = w.insertGroup(*r);
    for (auto& r : removedPeople)
        if (ok) ok = w.deletePerson(r->id);
    for (auto& r : removedGroups)
        if (ok) ok = w.deleteGroup(r->id);
    if (ok) ok = w.logChange();
    if (ok && !exec(db, "COMMIT", &failure)) {
        ok = false;
        w.failure = failure;
    }
    if (!ok) {
        const bool damaged = isDamage(sqlite3_extended_errcode(db));
        exec(db, "ROLLBACK", nullptr);
        if (damaged) {
            storeFoundDamaged(w.failure);
            ABSetError(error, kABOperationNotPermittedByStoreError, damagedText(path));
            return false;
        }
        NSLog("AddressBook: save failed: " + w.failure);
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The address book could not be saved: " + w.failure);
        return false;
    }

    // Committed: the handle now matches what it wrote.
    for (auto& r : newPeople) {
        r->id = w.newIDs[r.get()];
        if (!r->find(kABPersonCreationDateProperty)) r->put(kABPersonCreationDateProperty, ABValue(now));
        r->put(kABPersonModificationDateProperty, ABValue(now));
        r->storePath = sharedPath;
        people.emplace(r->id, r);
        setPersonID(r);
    }
    for (auto& r : newGroups) {
        r->id = w.newIDs[r.get()];
        r->storePath = sharedPath;
        groups.emplace(r->id, r);
    }
    for (auto* list : {&newPeople, &newGroups, &dirtyRecords}) {
        for (auto& r : *list) {
            if (list == &dirtyRecords && r->type == kABPersonType && r->book.lock().get() == this)
                r->put(kABPersonModificationDateProperty, ABValue(now));
            r->dirty = 0;
            r->inDirtyList = false;
            r->linkDirty = r->imageDirty = r->membersDirty = false;
        }
    }
    newPeople.clear();
    newGroups.clear();
    dirtyRecords.clear();
    removedPeople.clear();
    removedGroups.clear();
    peopleListValid = groupListValid = false;
    ABReadSnapshot::storeChanged(path);
    snapshot.reset();
    ABChangeWatcher::savedByHandle(this, path);
    return true;
}
