#pragma once
// NSManagedObjectContext: the objects a screen works on, over a coordinator's store. Used on
// the main thread only. Inserts, changes and deletes stay in the context until save, which
// writes them in one transaction; fetches see them before that (an inserted object is listed, a
// deleted one is not, though it stays readable until the save).
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "coredata/NSFetchRequest.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"

class NSManagedObject;
class NSPersistentStoreCoordinator;

enum NSManagedObjectContextConcurrencyType {
    NSConfinementConcurrencyType = 0,
    NSPrivateQueueConcurrencyType = 1,
    NSMainQueueConcurrencyType = 2,
};

class NSManagedObjectContext {
public:
    explicit NSManagedObjectContext(NSManagedObjectContextConcurrencyType type = NSConfinementConcurrencyType)
        : concurrencyType_(type) {}
    ~NSManagedObjectContext();
    NSManagedObjectContext(const NSManagedObjectContext&) = delete;
    NSManagedObjectContext& operator=(const NSManagedObjectContext&) = delete;

    NSManagedObjectContextConcurrencyType concurrencyType() const { return concurrencyType_; }
    const Ref<NSPersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }
    void setPersistentStoreCoordinator(Ref<NSPersistentStoreCoordinator> coordinator) { coordinator_ = std::move(coordinator); }

    bool hasChanges() const { return !inserted_.empty() || !updated_.empty() || !deleted_.empty(); }

    // A new object of the entity, inserted; null when the model has no such entity. (Callers use
    // NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext.)
    Ref<NSManagedObject> insertNewObjectForEntityName(const std::string& entityName);
    // Marks the object deleted (an object inserted since the last save is simply dropped).
    void deleteObject(const Ref<NSManagedObject>& object);

    // The entity's objects in the request's order; absent with `error` when the entity is not in
    // the model or the store cannot be read. A coordinator without a store gives only the
    // objects inserted here.
    std::optional<std::vector<Ref<NSManagedObject>>> executeFetchRequestError(const NSFetchRequest& request,
                                                                              NSError* error);

    // Validates every inserted and changed object (a required attribute without a value is one
    // error; several come as NSValidationMultipleErrorsError with each in detailedErrors), then
    // writes all changes in one transaction. On failure nothing is written and the changes stay.
    bool save(NSError* error);

    // Called by an object the first time it changes after a fetch or save.
    void objectDidChange(NSManagedObject& object);
    // Called by a stored object as its last holder lets it go: its row is forgotten, so the
    // registry holds only live objects and a later fetch makes a fresh one without stepping over
    // the remains of the old.
    void objectWillGoAway(NSManagedObject& object);

private:
    bool validate(NSError* error) const;
    NSManagedObjectContextConcurrencyType concurrencyType_;
    Ref<NSPersistentStoreCoordinator> coordinator_;
    // Objects with unsaved changes are held here; unchanged ones only by whoever fetched them.
    std::vector<Ref<NSManagedObject>> inserted_;
    std::map<NSManagedObject*, Ref<NSManagedObject>> updated_;
    std::map<NSManagedObject*, Ref<NSManagedObject>> deleted_;
    // entity -> row -> the object made for it, so one row is one object while anyone holds it.
    std::map<std::string, std::unordered_map<int64_t, std::weak_ptr<NSManagedObject>>> registered_;
};
