/*
 * Tracks the records of a context and moves them between memory and SQLite. New, changed and
 * deleted records wait in three collections that own them, while stored records are also found by
 * entity and row number through weak references, so fetching a row again gives the object still in
 * use. A fetch combines the stored rows with the unsaved records. Save checks required values,
 * writes all changes in one transaction and empties the three collections only after the commit.
 */
#include "coredata/NSManagedObjectContext.h"

#include <algorithm>
#include "coredata/CoreDataErrors.h"
#include "coredata/CoreDataSQL.h"
#include "coredata/NSManagedObject.h"
#include "coredata/NSManagedObjectModel.h"
#include "coredata/NSPersistentStoreCoordinator.h"

using namespace coredata_sql;

namespace {

// Negative, zero or positive as a sorts before, with or after b. None sorts first; texts by
// UTF-8 bytes, which is code-point order.
int compareValues(const PlistValue& a, const PlistValue& b) {
    // Two None values are equal, and a single one sorts first: None against 5 gives -1, 5 against
    // None gives 1.
    if (a.isNone() || b.isNone()) return a.isNone() == b.isNone() ? 0 : a.isNone() ? -1 : 1;
    if (const std::string* sa = a.stringPointer()) {
        const std::string* sb = b.stringPointer();
        if (!sb) return 1;
        int c = sa->compare(*sb);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (auto da = a.dateValue()) {
        auto db = b.dateValue();
        if (!db) return 1;
        double x = da->timeIntervalSinceReferenceDate(), y = db->timeIntervalSinceReferenceDate();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (auto ba = a.boolValue()) {
        auto bb = b.boolValue();
        return !bb ? 1 : (int)*ba - (int)*bb;
    }
    auto ra = a.realValue(), rb = b.realValue();
    if (ra && rb) return *ra < *rb ? -1 : *ra > *rb ? 1 : 0;
    return 0;
}

// Finalizes its statement on every way out of a scope; sqlite3_finalize accepts null, so one that
// was never prepared needs no special case. A copy would finalize the same handle twice, so
// instances are made in place.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// Always returns false, so a caller can fill in the error and return in one statement.
bool failWith(NSError* error, long code, const std::string& text) {
    NSErrorSet(error, NSCocoaErrorDomain, code, text);
    return false;
}

} // namespace

// Callers may hold records longer than the context lives. Their back pointers are cleared here so
// that later changes do not reach a destroyed context, and so that records freed together with the
// collections do not call back into registered_ while it is being torn down.
NSManagedObjectContext::~NSManagedObjectContext() {
    for (auto& o : inserted_) o->context_ = nullptr;
    for (auto& [p, o] : updated_) o->context_ = nullptr;
    for (auto& [p, o] : deleted_) o->context_ = nullptr;
    for (auto& [entity, rows] : registered_)
        for (auto& [pk, weak] : rows)
            if (auto o = weak.lock()) o->context_ = nullptr;
}

// Makes an unsaved record whose row number stays 0 until save. Defaults go straight into values_,
// and the record waits in inserted_, which keeps it alive even if the caller drops it. Without a
// coordinator, a model or the entity the result is null.
Ref<NSManagedObject> NSManagedObjectContext::insertNewObjectForEntityName(const std::string& entityName) {
    if (!coordinator_ || !coordinator_->managedObjectModel()) return nullptr;
    const NSEntityDescription* entity = coordinator_->managedObjectModel()->entityNamed(entityName);
    if (!entity) return nullptr;
    Ref<NSManagedObject> object = NSManagedObjectClassRegistration::make(entity->managedObjectClassName);
    object->model_ = coordinator_->managedObjectModel();
    object->entity_ = entity;
    object->context_ = this;
    for (auto& a : entity->properties)
        if (!a.defaultValue.isNone()) object->values_[a.name] = a.defaultValue;
    object->inserted_ = true;
    inserted_.push_back(object);
    return object;
}

// A record that was never saved has no row, so it is just dropped from inserted_ and detached. A
// stored one moves from updated_ to deleted_, so save does not update a row it is about to delete.
// Null, a record of another context and one already deleted are ignored.
void NSManagedObjectContext::deleteObject(const Ref<NSManagedObject>& object) {
    if (!object || object->context_ != this || object->deleted_) return;
    if (object->inserted_) {
        inserted_.erase(std::remove(inserted_.begin(), inserted_.end(), object), inserted_.end());
        object->inserted_ = false;
        object->context_ = nullptr;
        return;
    }
    updated_.erase(object.get());
    object->updated_ = false;
    object->deleted_ = true;
    deleted_[object.get()] = object;
}

// The strong reference in updated_ keeps a changed record alive until save; registered_ holds it
// only weakly, and the change would be lost with the caller's last reference.
void NSManagedObjectContext::objectDidChange(NSManagedObject& object) {
    if (object.inserted_ || object.deleted_ || object.updated_) return;
    object.updated_ = true;
    updated_[&object] = object.shared_from_this();
}

// Called from the record's destructor, when weak references to it have already expired.
void NSManagedObjectContext::objectWillGoAway(NSManagedObject& object) {
    auto rows = registered_.find(object.entity_->name);
    if (rows == registered_.end()) return;
    // The row may already hold a newer object made for it; only an expired entry is this one.
    auto it = rows->second.find(object.pk_);
    if (it != rows->second.end() && it->second.expired()) rows->second.erase(it);
}

std::optional<std::vector<Ref<NSManagedObject>>> NSManagedObjectContext::executeFetchRequestError(
    const NSFetchRequest& request, NSError* error) {
    const auto& model = coordinator_ ? coordinator_->managedObjectModel() : nullptr;
    const NSEntityDescription* entity = model ? model->entityNamed(request.entityName) : nullptr;
    if (!entity) {
        failWith(error, NSCoreDataError, "The model has no entity named " + request.entityName + ".");
        return std::nullopt;
    }
    std::vector<Ref<NSManagedObject>> objects;
    // Without a store the fetch still succeeds and gives only the inserted records.
    if (!coordinator_->persistentStores().empty()) {
        sqlite3* db = coordinator_->persistentStores().front()->database();
        std::string sql = "SELECT Z_PK";
        for (auto& a : entity->properties) sql += ", " + columnName(a.name);
        sql += " FROM " + tableName(entity->name);
        // The store sorts what it holds (BINARY collation: code-point order, NULL first when
        // ascending, as compareValues); the context sorts again only when it holds changes.
        std::string order;
        for (auto& d : request.sortDescriptors) {
            // A sort key that is no attribute has no column, and naming it would make the whole
            // query fail.
            if (!entity->attributeNamed(d.key)) continue;
            order += (order.empty() ? " ORDER BY " : ", ") + columnName(d.key) + (d.ascending ? " ASC" : " DESC");
        }
        // The row number breaks ties, so equal keys come in a fixed order. Sorting by name
        // ascending and age descending gives ORDER BY "Zname" ASC, "Zage" DESC, Z_PK.
        sql += order.empty() ? " ORDER BY Z_PK" : order + ", Z_PK";
        Statement s;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s.st, nullptr);
        auto& rows = registered_[entity->name];
        // Only live objects are registered and a query gives each row once, so when none is
        // held at the start no row needs looking up.
        const bool anyHeld = !rows.empty();
        std::vector<size_t> made; // places in `objects` of the objects made here
        const NSManagedObjectFactory factory = NSManagedObjectClassRegistration::factoryFor(entity->managedObjectClassName);
        // A failed prepare leaves rc at an error code, so the loop is skipped and the check for
        // SQLITE_DONE below reports it, as it does a failure in the middle of reading.
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(s.st)) != SQLITE_ROW) break;
            int64_t pk = sqlite3_column_int64(s.st, 0);
            Ref<NSManagedObject> object;
            if (anyHeld)
                if (auto it = rows.find(pk); it != rows.end()) object = it->second.lock();
            if (object) {
                // A live object is used as it is, so its unsaved values are not overwritten by the
                // row. One waiting for deletion is left out, though its row is still in the store.
                if (object->deleted_) continue;
                objects.push_back(std::move(object));
                continue;
            }
            object = factory();
            object->model_ = model;
            object->entity_ = entity;
            object->context_ = this;
            object->pk_ = pk;
            // Column 0 is Z_PK, so attribute i is read from column i + 1. Values are stored
            // directly because setValueForKey would mark the fresh record as changed. A NULL
            // leaves the key absent, which is how an unset value is kept.
            for (size_t i = 0; i < entity->properties.size(); ++i) {
                PlistValue v = readValue(s.st, (int)i + 1, entity->properties[i].attributeType);
                if (!v.isNone()) object->values_.emplace(entity->properties[i].name, std::move(v));
            }
            objects.push_back(std::move(object));
            made.push_back(objects.size() - 1);
        }
        // The new objects are registered together, with room made once.
        rows.reserve(rows.size() + made.size());
        for (size_t i : made) rows.insert_or_assign(objects[i]->pk_, objects[i]);
        if (rc != SQLITE_DONE) {
            failWith(error, errorCode(rc), "The store could not be read: " + std::string(sqlite3_errmsg(db)));
            return std::nullopt;
        }
    }
    bool changed = false;
    for (auto& o : inserted_)
        if (o->entity_ == entity) {
            objects.push_back(o);
            changed = true;
        }
    // The store ordered its rows by the saved values, so an unsaved update of this entity can
    // leave a record in the wrong place.
    for (auto& [p, o] : updated_) changed = changed || o->entity_ == entity;
    // Without sort descriptors the stored rows stay in row order, followed by the inserted records
    // in the order they were made.
    if (request.sortDescriptors.empty() || !changed) return objects;
    // Unsaved values take part: sort by keys taken out once.
    static const PlistValue none;
    const size_t keys = request.sortDescriptors.size();
    // One flat table holds all sort values: key k of object i is at i * keys + k, so with 2 keys,
    // key 1 of object 3 is at 7. The pointers lead into the records' own maps, which must not
    // change during the sort.
    std::vector<const PlistValue*> values(objects.size() * keys);
    for (size_t i = 0; i < objects.size(); ++i)
        for (size_t k = 0; k < keys; ++k) {
            auto it = objects[i]->values_.find(request.sortDescriptors[k].key);
            values[i * keys + k] = it == objects[i]->values_.end() ? &none : &it->second;
        }
    std::vector<size_t> order(objects.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions instead of references, and being stable it keeps full ties in the order they
    // were gathered. Such ties must compare as false, since the algorithm needs a strict ordering.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys; ++k) {
            int c = compareValues(*values[a * keys + k], *values[b * keys + k]);
            if (c) return request.sortDescriptors[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<Ref<NSManagedObject>> sorted;
    sorted.reserve(objects.size());
    for (size_t i : order) sorted.push_back(std::move(objects[i]));
    return sorted;
}

// Looks for required attributes with no value in inserted and updated records; deleted ones are
// skipped, as their values are not written. Clearing an attribute erases its key, so a missing key
// is the whole test. One failure is reported as itself, two or more as the details of a combined
// error.
bool NSManagedObjectContext::validate(NSError* error) const {
    std::vector<NSError> errors;
    auto check = [&](const NSManagedObject& o) {
        for (auto& a : o.entity_->properties)
            if (!a.optional && !o.values_.count(a.name))
                errors.push_back(NSError::make(NSCocoaErrorDomain, NSValidationMissingMandatoryPropertyError,
                                               o.entity_->name + "." + a.name + " is a required value."));
    };
    for (auto& o : inserted_) check(*o);
    for (auto& [p, o] : updated_) check(*o);
    if (errors.empty()) return true;
    if (errors.size() == 1) {
        if (error) *error = errors.front();
        return false;
    }
    if (error) {
        *error = NSError::make(NSCocoaErrorDomain, NSValidationMultipleErrorsError, "Multiple validation errors occurred.");
        error->detailedErrors = std::move(errors);
    }
    return false;
}

// Writes deletions, then updates, then insertions. The records' state changes only after COMMIT,
// so after a failure all changes are still pending and save can be called again.
bool NSManagedObjectContext::save(NSError* error) {
    if (!hasChanges()) return true;
    if (!validate(error)) return false;
    if (!coordinator_ || coordinator_->persistentStores().empty())
        return failWith(error, NSPersistentStoreSaveError, "This coordinator has no persistent stores.");
    sqlite3* db = coordinator_->persistentStores().front()->database();
    auto sqlFailure = [&](int rc) {
        // The message is copied before the ROLLBACK, which would replace it with its own outcome.
        std::string text = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failWith(error, rc == SQLITE_FULL ? NSPersistentStoreSaveError : errorCode(rc),
                        "The changes could not be saved: " + text);
    };
    // IMMEDIATE takes the write lock at once, so a database locked by another connection is
    // noticed here and not partway through the changes.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failWith(error, errorCode(rc), "The changes could not be saved: " + std::string(sqlite3_errmsg(db)));

    // One prepared statement per entity and kind of change.
    std::map<std::pair<const NSEntityDescription*, int>, Statement> statements;
    // Kind 0 is an insert, 1 an update, 2 a delete. A statement already stepped must be reset
    // before it can be bound again, and clearing removes the previous record's values. Null means
    // the statement could not be prepared.
    auto statementFor = [&](const NSEntityDescription* e, int kind) -> sqlite3_stmt* {
        auto& s = statements[{e, kind}];
        if (s.st) {
            sqlite3_reset(s.st);
            sqlite3_clear_bindings(s.st);
            return s.st;
        }
        std::string sql;
        if (kind == 0) {
            sql = "INSERT INTO " + tableName(e->name) + " (";
            std::string values;
            for (size_t i = 0; i < e->properties.size(); ++i) {
                sql += (i ? ", " : "") + columnName(e->properties[i].name);
                values += i ? ", ?" : "?";
            }
            sql += ") VALUES (" + values + ")";
            // SQLite accepts no empty column list, so an entity without attributes inserts a row
            // of defaults.
            if (e->properties.empty()) sql = "INSERT INTO " + tableName(e->name) + " DEFAULT VALUES";
        } else if (kind == 1) {
            sql = "UPDATE " + tableName(e->name) + " SET ";
            for (size_t i = 0; i < e->properties.size(); ++i)
                sql += (i ? ", " : "") + columnName(e->properties[i].name) + " = ?";
            // SET needs at least one assignment; this one changes nothing.
            if (e->properties.empty()) sql += "Z_PK = Z_PK";
            sql += " WHERE Z_PK = ?";
        } else {
            sql = "DELETE FROM " + tableName(e->name) + " WHERE Z_PK = ?";
        }
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.st, nullptr) != SQLITE_OK) return nullptr;
        return s.st;
    };
    // Binds the attributes in model order, the order in which the statements list their columns,
    // and returns the next free parameter. For an update that is the row number's place: with 3
    // attributes it is 4. An unset attribute binds NULL, so clearing a value also clears its
    // column.
    auto bindAll = [](sqlite3_stmt* st, const NSManagedObject& o) {
        int i = 1;
        for (auto& a : o.entity_->properties) {
            auto it = o.values_.find(a.name);
            bindValue(st, i++, a.attributeType, it == o.values_.end() ? PlistValue() : it->second);
        }
        return i;
    };

    for (auto& [p, o] : deleted_) {
        if (!o->pk_) continue;
        sqlite3_stmt* st = statementFor(o->entity_, 2);
        if (!st) return sqlFailure(sqlite3_errcode(db));
        sqlite3_bind_int64(st, 1, o->pk_);
        if ((rc = sqlite3_step(st)) != SQLITE_DONE) return sqlFailure(rc);
    }
    for (auto& [p, o] : updated_) {
        sqlite3_stmt* st = statementFor(o->entity_, 1);
        if (!st) return sqlFailure(sqlite3_errcode(db));
        sqlite3_bind_int64(st, bindAll(st, *o), o->pk_);
        if ((rc = sqlite3_step(st)) != SQLITE_DONE) return sqlFailure(rc);
    }
    // Row numbers are kept aside until the commit, because a rollback takes the new rows away and
    // the records must then still count as unsaved.
    std::vector<int64_t> newRows;
    newRows.reserve(inserted_.size());
    for (auto& o : inserted_) {
        sqlite3_stmt* st = statementFor(o->entity_, 0);
        if (!st) return sqlFailure(sqlite3_errcode(db));
        bindAll(st, *o);
        if ((rc = sqlite3_step(st)) != SQLITE_DONE) return sqlFailure(rc);
        newRows.push_back(sqlite3_last_insert_rowid(db));
    }
    statements.clear();
    if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return sqlFailure(rc);

    // Written: the context holds no changes any more.
    for (size_t i = 0; i < inserted_.size(); ++i) {
        // newRows[i] belongs to inserted_[i], as both were filled in the same order. Registering
        // the record makes the next fetch return this object instead of a second one for the row.
        auto& o = inserted_[i];
        o->pk_ = newRows[i];
        o->inserted_ = false;
        registered_[o->entity_->name][o->pk_] = o;
    }
    for (auto& [p, o] : updated_) o->updated_ = false;
    for (auto& [p, o] : deleted_) {
        registered_[o->entity_->name].erase(o->pk_);
        // A caller may still hold the deleted record; without a context its later changes are not
        // tracked.
        o->context_ = nullptr;
    }
    // Records held by nobody else are destroyed here, and their destructors remove their entries
    // from registered_, which is why the context is brought up to date first.
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    return true;
}
