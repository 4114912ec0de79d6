#pragma once
// NSPersistentStoreCoordinator: the stores that hold a model's objects. A store is a SQLite
// file (NSSQLiteStoreType) or a SQLite database in memory (NSInMemoryStoreType, gone with the
// coordinator). Each entity is one table; the model the store was written with is kept in the
// file, so that opening it with a changed model can migrate it: with both migration options
// set, an added entity or an added optional attribute (or one with a default) is added in
// place (CREATE TABLE, ALTER TABLE ADD COLUMN) and a removed attribute is left unread; any
// other change cannot be inferred and the store is not added.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSError.h"
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"

class NSManagedObjectModel;
struct sqlite3;

inline const char* const NSSQLiteStoreType = "SQLite";
inline const char* const NSInMemoryStoreType = "InMemory";
inline const char* const NSMigratePersistentStoresAutomaticallyOption = "NSMigratePersistentStoresAutomaticallyOption";
inline const char* const NSInferMappingModelAutomaticallyOption = "NSInferMappingModelAutomaticallyOption";

class NSPersistentStore {
public:
    explicit NSPersistentStore(std::string type, std::optional<std::string> path);
    ~NSPersistentStore();
    NSPersistentStore(const NSPersistentStore&) = delete;
    NSPersistentStore& operator=(const NSPersistentStore&) = delete;

    const std::string& type() const { return type_; }
    // The file's path; absent for a store in memory.
    const std::optional<std::string>& path() const { return path_; }
    sqlite3* database() const { return db_; }

private:
    friend class NSPersistentStoreCoordinator;
    std::string type_;
    std::optional<std::string> path_;
    sqlite3* db_ = nullptr;
};

class NSPersistentStoreCoordinator {
public:
    explicit NSPersistentStoreCoordinator(Ref<NSManagedObjectModel> model);
    static Ref<NSPersistentStoreCoordinator> initWithManagedObjectModel(Ref<NSManagedObjectModel> model) {
        return std::make_shared<NSPersistentStoreCoordinator>(std::move(model));
    }

    const Ref<NSManagedObjectModel>& managedObjectModel() const { return model_; }
    const std::vector<Ref<NSPersistentStore>>& persistentStores() const { return stores_; }

    // Opens (or creates) the store and adds it; null with `error` filled when the file is not a
    // store, is damaged, was written by a newer version, cannot be made, or needs a migration
    // that is not allowed or cannot be inferred. `path` is the store file's path (the file URL's
    // path); a store in memory ignores it. The configuration is not used.
    Ref<NSPersistentStore> addPersistentStoreWithTypeConfigurationURLOptionsError(
        const std::string& storeType, const std::optional<std::string>& configuration,
        const std::optional<std::string>& path, const PlistValue& options, NSError* error);

    // The version of the store files this layer writes; a file of a later one is refused.
    static constexpr int64_t storeFormatVersion = 1;

private:
    Ref<NSManagedObjectModel> model_;
    std::vector<Ref<NSPersistentStore>> stores_;
};
