/*
 * Opens SQLite stores for a model and converts attribute values to and from SQLite columns. Adding
 * a store checks the file, opens it, and then in one transaction either lays out the tables or
 * compares the model with the description saved in Z_METADATA and migrates. The saved description
 * is rewritten in that same transaction, so tables and description change together or not at all.
 * Failures fill the caller's error and give back no store, and a store joins the coordinator's
 * list only after the commit.
 */
#include "coredata/NSPersistentStoreCoordinator.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include "coredata/CoreDataErrors.h"
#include "coredata/CoreDataSQL.h"
#include "coredata/NSManagedObjectModel.h"

namespace coredata_sql {

// Binds by the attribute's declared type, not by what the value happens to hold. A value that does
// not convert to that type falls out of the switch and is bound as NULL. The index counts from 1,
// as SQLite parameters do, while the column in readValue counts from 0.
void bindValue(sqlite3_stmt* statement, int index, NSAttributeType type, const PlistValue& value) {
    switch (type) {
    case NSInteger16AttributeType: case NSInteger32AttributeType: case NSInteger64AttributeType:
        if (auto i = value.integerValue()) { sqlite3_bind_int64(statement, index, *i); return; }
        break;
    case NSBooleanAttributeType:
        if (auto b = value.boolValue()) { sqlite3_bind_int64(statement, index, *b ? 1 : 0); return; }
        break;
    case NSDecimalAttributeType: case NSDoubleAttributeType: case NSFloatAttributeType:
        if (auto d = value.realValue()) { sqlite3_bind_double(statement, index, *d); return; }
        break;
    case NSDateAttributeType:
        // Dates are stored as seconds since the reference date, in a floating-point column value;
        // readValue must use the same origin.
        if (auto d = value.dateValue()) { sqlite3_bind_double(statement, index, d->timeIntervalSinceReferenceDate()); return; }
        break;
    case NSBinaryDataAttributeType:
        if (auto* d = value.dataValue()) {
            sqlite3_bind_blob64(statement, index, d->data(), d->size(), SQLITE_TRANSIENT);
            return;
        }
        break;
    default:
        if (auto s = value.stringValue()) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the
            // local string is gone before the statement is stepped.
            sqlite3_bind_text64(statement, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            return;
        }
        break;
    }
    sqlite3_bind_null(statement, index);
}

PlistValue readValue(sqlite3_stmt* statement, int column, NSAttributeType type) {
    // NULL has to be caught first: the numeric column readers would turn it into 0, and an absent
    // value could no longer be told from a real zero.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return {};
    switch (type) {
    case NSInteger16AttributeType: case NSInteger32AttributeType: case NSInteger64AttributeType:
        return PlistValue((int64_t)sqlite3_column_int64(statement, column));
    case NSBooleanAttributeType: return PlistValue(sqlite3_column_int64(statement, column) != 0);
    case NSDecimalAttributeType: case NSDoubleAttributeType: case NSFloatAttributeType:
        return PlistValue(sqlite3_column_double(statement, column));
    case NSDateAttributeType: return PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(sqlite3_column_double(statement, column)));
    case NSBinaryDataAttributeType: {
        auto* bytes = (const uint8_t*)sqlite3_column_blob(statement, column);
        return PlistValue(PlistValue::Data(bytes, bytes + sqlite3_column_bytes(statement, column)));
    }
    default: {
        auto* text = (const char*)sqlite3_column_text(statement, column);
        // The length is asked for after the text pointer, so it counts the UTF-8 bytes just
        // fetched, and text with a zero byte inside is kept whole.
        return PlistValue(std::string(text ? text : "", sqlite3_column_bytes(statement, column)));
    }
    }
}

long errorCode(int sqliteCode) {
    // The low byte of an extended result code is its primary code. For example 1032 & 0xff is 8,
    // SQLITE_READONLY, so the finer variants map like their plain form.
    switch (sqliteCode & 0xff) {
    case SQLITE_NOTADB: case SQLITE_CORRUPT: return NSFileReadCorruptFileError;
    case SQLITE_CANTOPEN: case SQLITE_READONLY: case SQLITE_PERM: return NSFileWriteNoPermissionError;
    default: return NSPersistentStoreOperationError;
    }
}

} // namespace coredata_sql

using namespace coredata_sql;

NSPersistentStore::NSPersistentStore(std::string type, std::optional<std::string> path)
    : type_(std::move(type)), path_(std::move(path)) {}

NSPersistentStore::~NSPersistentStore() {
    // The handle is null until the coordinator opens the store. Closing with the v2 call lets a
    // statement that is still open keep the connection alive until it is finalized.
    if (db_) sqlite3_close_v2(db_);
}

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(Ref<NSManagedObjectModel> model) : model_(std::move(model)) {}

namespace {

// Returns false so that a caller can report and leave in one statement.
bool fail(NSError* error, long code, const std::string& description) {
    NSErrorSet(error, NSCocoaErrorDomain, code, description);
    return false;
}

bool exec(sqlite3* db, const std::string& sql, NSError* error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    // The message is copied before it is freed, since SQLite allocated it. When there is none, the
    // general text for the result code is used.
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return fail(error, errorCode(rc), "The store could not be read or written: " + text);
}

// The model as the store records it: {entity: {attribute: {"type": n, "optional": b}}}.
PlistValue schemaOf(const NSManagedObjectModel& model) {
    PlistValue entities = PlistValue::Dictionary{};
    for (auto& entity : model.entities) {
        PlistValue attributes = PlistValue::Dictionary{};
        for (auto& a : entity.properties) {
            PlistValue d = PlistValue::Dictionary{};
            // The enum's number goes into the file, so renumbering the attribute types would make
            // existing stores look as if their attributes had changed type.
            d.setObjectForKey("type", (int64_t)a.attributeType);
            d.setObjectForKey("optional", a.optional);
            attributes.setObjectForKey(a.name, d);
        }
        entities.setObjectForKey(entity.name, attributes);
    }
    PlistValue schema = PlistValue::Dictionary{};
    schema.setObjectForKey("format", NSPersistentStoreCoordinator::storeFormatVersion);
    schema.setObjectForKey("entities", entities);
    return schema;
}

// Z_PK as INTEGER PRIMARY KEY is SQLite's own row id. Columns carry no NOT NULL even for required
// attributes, so the table itself does not enforce them.
std::string createTable(const NSEntityDescription& entity) {
    std::string sql = "CREATE TABLE " + tableName(entity.name) + " (Z_PK INTEGER PRIMARY KEY";
    for (auto& a : entity.properties) sql += ", " + columnName(a.name) + " " + columnType(a.attributeType);
    return sql + ")";
}

// Gives the default as SQL text, because a DEFAULT clause in ALTER TABLE cannot take a bound
// parameter. When no accessor yields a value the result is NULL.
std::string sqlLiteral(const NSAttributeDescription& a) {
    const PlistValue& v = a.defaultValue;
    if (auto i = v.integerValue()) return std::to_string(*i);
    if (auto b = v.boolValue()) return *b ? "1" : "0";
    if (auto d = v.realValue()) return std::to_string(*d);
    if (auto s = v.stringValue()) {
        std::string q = "'";
        // A quote is doubled so it cannot end the literal: it's becomes 'it''s'.
        for (char c : *s) q += c == '\'' ? std::string("''") : std::string(1, c);
        return q + "'";
    }
    return "NULL";
}

bool writeSchema(sqlite3* db, const NSManagedObjectModel& model, NSError* error) {
    auto xml = schemaOf(model).toData();
    sqlite3_stmt* st = nullptr;
    // The fixed key 1 with OR REPLACE keeps a single description row, so the same statement serves
    // a new store and a migrated one.
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO Z_METADATA (Z_VERSION, Z_PLIST) VALUES (1, ?)", -1, &st,
                           nullptr) != SQLITE_OK)
        return fail(error, NSPersistentStoreOperationError, sqlite3_errmsg(db));
    sqlite3_bind_text64(st, 1, xml.data(), xml.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(error, errorCode(rc), sqlite3_errmsg(db));
    return true;
}

// Brings the database to the model, inside the caller's transaction.
bool prepareSchema(sqlite3* db, const NSManagedObjectModel& model, bool mayMigrate, NSError* error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(error, errorCode(rc), "The file is not a store: " + std::string(sqlite3_errmsg(db)));
    rc = sqlite3_step(st);
    // Without a result row the count stays -1, so a failed read is never mistaken for an empty
    // database and laid out anew.
    int64_t tables = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail(error, errorCode(rc), "The file is not a store: " + std::string(sqlite3_errmsg(db)));

    if (tables == 0) { // a new file (or an empty one): lay it out
        if (!exec(db, "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_PLIST TEXT)", error)) return false;
        for (auto& entity : model.entities)
            if (!exec(db, createTable(entity), error)) return false;
        return writeSchema(db, model, error);
    }

    // Stays empty when the metadata table, its row or its text is missing. Each of these ends in
    // the refusal below, so a foreign SQLite database is not altered.
    std::optional<PlistValue> stored;
    if (sqlite3_prepare_v2(db, "SELECT Z_PLIST FROM Z_METADATA WHERE Z_VERSION = 1", -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW) {
            auto* text = (const char*)sqlite3_column_text(st, 0);
            if (text) stored = PlistValue::readFromData(std::string(text, sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
    }
    const PlistValue* storedEntities = stored ? stored->objectForKey("entities") : nullptr;
    auto format = stored && stored->objectForKey("format") ? stored->objectForKey("format")->integerValue() : std::nullopt;
    if (!storedEntities || !storedEntities->isDictionary() || !format)
        return fail(error, NSPersistentStoreInvalidTypeError, "The file is not a store of this application.");
    if (*format > NSPersistentStoreCoordinator::storeFormatVersion)
        return fail(error, NSPersistentStoreIncompatibleSchemaError, "The store was written by a newer version.");

    // What the model changes against the store, and whether each change can be inferred.
    std::vector<std::string> steps;
    // Steps are only collected during the comparison and run once every entity has passed and
    // migration is allowed. A change can be true with no steps, as when an attribute becomes
    // optional; then only the saved description is rewritten.
    bool changed = false;
    for (auto& entity : model.entities) {
        const PlistValue* attributes = storedEntities->objectForKey(entity.name);
        if (!attributes) {
            steps.push_back(createTable(entity));
            changed = true;
            continue;
        }
        for (auto& a : entity.properties) {
            const PlistValue* was = attributes->objectForKey(a.name);
            if (!was) {
                // Rows already in the table would have no value for such an attribute, so it
                // cannot be added without a default.
                if (!a.optional && a.defaultValue.isNone())
                    return fail(error, NSMigrationMissingMappingModelError,
                                "The store cannot be migrated: " + entity.name + "." + a.name + " is new and required.");
                // SQLite gives existing rows the DEFAULT value when the column is added, so no
                // separate update is needed.
                steps.push_back("ALTER TABLE " + tableName(entity.name) + " ADD COLUMN " + columnName(a.name) + " " +
                                columnType(a.attributeType) + " DEFAULT " + sqlLiteral(a));
                changed = true;
                continue;
            }
            auto type = was->objectForKey("type") ? was->objectForKey("type")->integerValue() : std::nullopt;
            auto optional = was->objectForKey("optional") ? was->objectForKey("optional")->boolValue() : std::nullopt;
            if (!type || *type != a.attributeType)
                return fail(error, NSMigrationMissingMappingModelError,
                            "The store cannot be migrated: " + entity.name + "." + a.name + " changed its type.");
            // A description without the flag counts as optional. Going from optional to required
            // is refused because old rows may hold NULL; the other direction needs no change to
            // the table.
            if (optional.value_or(true) != a.optional) {
                if (!a.optional)
                    return fail(error, NSMigrationMissingMappingModelError,
                                "The store cannot be migrated: " + entity.name + "." + a.name + " became required.");
                changed = true;
            }
        }
        // A removed attribute counts as a change too, so without the migration options the store
        // is refused even though no SQL step is needed for it.
        for (auto& [name, value] : *attributes->dictionaryValue())
            if (!entity.attributeNamed(name)) changed = true; // the column stays, unread
    }
    for (auto& [name, value] : *storedEntities->dictionaryValue())
        if (!model.entityNamed(name)) changed = true; // the table stays, unread
    if (!changed) return true;
    if (!mayMigrate)
        return fail(error, NSPersistentStoreIncompatibleVersionHashError,
                    "The model used to open the store is incompatible with the one used to create the store.");
    for (auto& sql : steps)
        if (!exec(db, sql, error)) return false;
    return writeSchema(db, model, error);
}

// Accepts either a true boolean or a nonzero integer; a missing key means off.
bool optionIsSet(const PlistValue& options, const char* key) {
    const PlistValue* v = options.objectForKey(key);
    return v && (v->boolValue().value_or(false) || v->integerValue().value_or(0) != 0);
}

} // namespace

Ref<NSPersistentStore> NSPersistentStoreCoordinator::addPersistentStoreWithTypeConfigurationURLOptionsError(
    const std::string& storeType, const std::optional<std::string>&, const std::optional<std::string>& path,
    const PlistValue& options, NSError* error) {
    if (!model_) {
        fail(error, NSCoreDataError, "The coordinator has no model.");
        return nullptr;
    }
    bool inMemory = storeType == NSInMemoryStoreType;
    if (!inMemory && (storeType != NSSQLiteStoreType || !path || path->empty())) {
        fail(error, NSPersistentStoreInvalidTypeError, "Unknown store type or no store file.");
        return nullptr;
    }
    if (!inMemory) {
        // A file that is not a SQLite database is refused before SQLite opens it, so that
        // neither it nor a journal beside it is touched.
        std::ifstream in(*path, std::ios::binary);
        // The signature is 15 characters plus the terminating zero, 16 bytes in all. Reading
        // nothing is accepted, so a missing or empty file goes on to be created as a store, while
        // a file of 1 to 15 bytes is refused.
        char header[16] = {};
        in.read(header, sizeof header);
        if (in.gcount() > 0 && (in.gcount() < (std::streamsize)sizeof header ||
                                std::memcmp(header, "SQLite format 3", 16) != 0)) {
            fail(error, NSFileReadCorruptFileError, "The file is not a store: it is not a database.");
            return nullptr;
        }
    }
    // The store owns the handle before the open is checked, because SQLite usually hands one back
    // even on failure and the destructor must then close it.
    auto store = std::make_shared<NSPersistentStore>(storeType, inMemory ? std::nullopt : path);
    int rc = sqlite3_open_v2(inMemory ? ":memory:" : path->c_str(), &store->db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        fail(error, errorCode(rc), "The store could not be opened: " + std::string(sqlite3_errstr(rc)));
        return nullptr;
    }
    // Waits up to 5 seconds for another connection's lock before reporting the database as busy.
    sqlite3_busy_timeout(store->db_, 5000);
    bool mayMigrate = optionIsSet(options, NSMigratePersistentStoresAutomaticallyOption) &&
                      optionIsSet(options, NSInferMappingModelAutomaticallyOption);
    // IMMEDIATE takes the write lock before the schema is read. Two openers of a new file
    // therefore cannot both see it empty; the second waits and then finds the finished tables.
    if (!exec(store->db_, "BEGIN IMMEDIATE", error)) return nullptr;
    if (!prepareSchema(store->db_, *model_, mayMigrate, error)) {
        // Run directly rather than through exec, so that the error already filled by prepareSchema
        // is not replaced.
        sqlite3_exec(store->db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return nullptr;
    }
    // If the commit fails, the store is released here, and closing the connection rolls back what
    // is still open.
    if (!exec(store->db_, "COMMIT", error)) return nullptr;
    stores_.push_back(store);
    return store;
}
