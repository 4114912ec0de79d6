/*
 * Keeps the registry of record-class factories and the attribute values of each record. A stored
 * record tells its context about its first unsaved change, so that the context holds it until the
 * next save, and about its destruction, so that its entry by row number can be dropped.
 */
#include "coredata/NSManagedObject.h"

#include <mutex>
#include "coredata/NSManagedObjectContext.h"

namespace {
// Function-local statics are created on first call, so registrations made by static objects in
// other source files work in whatever order those are initialised.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, NSManagedObjectFactory>& factories() {
    static std::map<std::string, NSManagedObjectFactory> f;
    return f;
}
} // namespace

NSManagedObjectClassRegistration::NSManagedObjectClassRegistration(const std::string& className,
                                                                   NSManagedObjectFactory factory) {
    std::lock_guard lock(factoryMutex());
    factories()[className] = std::move(factory);
}

NSManagedObjectFactory NSManagedObjectClassRegistration::factoryFor(const std::string& className) {
    {
        std::lock_guard lock(factoryMutex());
        auto it = factories().find(className);
        if (it != factories().end() && it->second) return it->second;
    }
    return [] { return std::make_shared<NSManagedObject>(); };
}

Ref<NSManagedObject> NSManagedObjectClassRegistration::make(const std::string& className) {
    // The factory is copied under the lock and called after its release, because a factory that
    // registers or makes another class would otherwise block on the same mutex.
    NSManagedObjectFactory factory;
    {
        std::lock_guard lock(factoryMutex());
        auto it = factories().find(className);
        if (it != factories().end()) factory = it->second;
    }
    Ref<NSManagedObject> object = factory ? factory() : nullptr;
    return object ? object : std::make_shared<NSManagedObject>();
}

NSManagedObject::~NSManagedObject() {
    if (context_ && pk_) context_->objectWillGoAway(*this);
}

PlistValue NSManagedObject::valueForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? PlistValue() : it->second;
}

void NSManagedObject::setValueForKey(const std::string& key, PlistValue value) {
    if (!entity_ || !entity_->attributeNamed(key)) return;
    if (value.isNone()) values_.erase(key);
    else values_[key] = std::move(value);
    // An inserted record needs no notice, since save writes all its values anyway.
    if (context_ && !inserted_ && !updated_) context_->objectDidChange(*this);
}
