/*
 * Keeps one process-wide table of model builders behind a mutex and builds models from it on
 * request. Registration stores a function, not a model, so each lookup or merge runs the builder
 * and hands out a model of its own. The entity and attribute lookups scan vectors and return
 * pointers into them, valid only while the model lives and those vectors are not changed.
 */
#include "coredata/NSManagedObjectModel.h"

#include <mutex>
#include <set>
#include "coredata/NSManagedObject.h"
#include "coredata/NSManagedObjectContext.h"
#include "coredata/NSPersistentStoreCoordinator.h"

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, NSManagedObjectModel::Builder> builders;
};
// Built on first use, so a static registration object in another source file can register whatever
// the order of static initialisation.
Registry& registry() {
    static Registry r;
    return r;
}
} // namespace

const NSAttributeDescription* NSEntityDescription::attributeNamed(const std::string& attribute) const {
    for (auto& a : properties)
        if (a.name == attribute) return &a;
    return nullptr;
}

const NSEntityDescription* NSEntityDescription::entityForNameInManagedObjectContext(const std::string& entityName,
                                                                                    NSManagedObjectContext& context) {
    auto coordinator = context.persistentStoreCoordinator();
    if (!coordinator || !coordinator->managedObjectModel()) return nullptr;
    return coordinator->managedObjectModel()->entityNamed(entityName);
}

Ref<NSManagedObject> NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(
    const std::string& entityName, NSManagedObjectContext& context) {
    return context.insertNewObjectForEntityName(entityName);
}

const NSEntityDescription* NSManagedObjectModel::entityNamed(const std::string& name) const {
    for (auto& e : entities)
        if (e.name == name) return &e;
    return nullptr;
}

// If two entities share a name the last one wins here, while entityNamed returns the first.
std::map<std::string, const NSEntityDescription*> NSManagedObjectModel::entitiesByName() const {
    std::map<std::string, const NSEntityDescription*> byName;
    for (auto& e : entities) byName[e.name] = &e;
    return byName;
}

void NSManagedObjectModel::registerModel(const std::string& name, Builder builder) {
    std::lock_guard lock(registry().mutex);
    registry().builders[name] = std::move(builder);
}

void NSManagedObjectModel::unregisterModel(const std::string& name) {
    std::lock_guard lock(registry().mutex);
    registry().builders.erase(name);
}

Ref<NSManagedObjectModel> NSManagedObjectModel::modelNamed(const std::string& name) {
    // The builder is copied out and run after the lock is released, so a builder that itself uses
    // the registry does not deadlock on the non-recursive mutex.
    Builder builder;
    {
        std::lock_guard lock(registry().mutex);
        auto it = registry().builders.find(name);
        if (it == registry().builders.end()) return nullptr;
        builder = it->second;
    }
    return std::make_shared<NSManagedObjectModel>(builder());
}

Ref<NSManagedObjectModel> NSManagedObjectModel::mergedModelFromBundles(const std::vector<NSBundle*>*) {
    std::vector<Builder> builders;
    {
        std::lock_guard lock(registry().mutex);
        for (auto& [name, builder] : registry().builders) builders.push_back(builder);
    }
    if (builders.empty()) return nullptr;
    auto merged = std::make_shared<NSManagedObjectModel>();
    std::set<std::string> names;
    for (auto& builder : builders) {
        // The range keeps the temporary model alive for the whole loop, so its entities can be
        // moved out.
        for (auto& entity : builder().entities) {
            if (!names.insert(entity.name).second) return nullptr;
            merged->entities.push_back(std::move(entity));
        }
    }
    return merged;
}
