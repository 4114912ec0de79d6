#pragma once
// NSManagedObject: one record of a context, its attribute values kept by name. Record classes
// derive from it, add typed accessors over valueForKey/setValueForKey, and register a factory
// under their class name:
//   static NSManagedObjectClassRegistration reg("MyMessage", [] { return std::make_shared<MyMessage>(); });
// Objects belong to the context that made or fetched them and are used on its thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include "coredata/NSEntityDescription.h"
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"

class NSManagedObjectContext;
class NSManagedObjectModel;

class NSManagedObject : public std::enable_shared_from_this<NSManagedObject> {
public:
    NSManagedObject() = default;
    virtual ~NSManagedObject();
    NSManagedObject(const NSManagedObject&) = delete;
    NSManagedObject& operator=(const NSManagedObject&) = delete;

    const NSEntityDescription& entity() const { return *entity_; }
    // The value of an attribute; None when unset or not an attribute of the entity.
    PlistValue valueForKey(const std::string& key) const;
    // Sets an attribute (None clears it) and marks the object changed. A key that is not an
    // attribute of the entity is ignored.
    void setValueForKey(const std::string& key, PlistValue value);

    NSManagedObjectContext* managedObjectContext() const { return context_; }
    // The store's row number; 0 until the object's first save.
    int64_t objectID() const { return pk_; }
    bool isInserted() const { return inserted_; }
    bool isDeleted() const { return deleted_; }
    bool isUpdated() const { return updated_; }
    bool hasChanges() const { return inserted_ || deleted_ || updated_; }

protected:
    std::optional<std::string> stringForKey(const std::string& key) const { return valueForKey(key).stringValue(); }
    void setStringForKey(const std::string& key, const std::optional<std::string>& value) {
        setValueForKey(key, value ? PlistValue(*value) : PlistValue());
    }

private:
    friend class NSManagedObjectContext;
    Ref<NSManagedObjectModel> model_; // keeps entity_ alive
    const NSEntityDescription* entity_ = nullptr;
    NSManagedObjectContext* context_ = nullptr;
    std::map<std::string, PlistValue> values_;
    int64_t pk_ = 0;
    bool inserted_ = false, deleted_ = false, updated_ = false;
};

using NSManagedObjectFactory = std::function<Ref<NSManagedObject>()>;
struct NSManagedObjectClassRegistration {
    NSManagedObjectClassRegistration(const std::string& className, NSManagedObjectFactory factory);
    // An object of the registered class, or a plain NSManagedObject.
    static Ref<NSManagedObject> make(const std::string& className);
    // The registered factory (one that makes plain objects when none is), for making many.
    static NSManagedObjectFactory factoryFor(const std::string& className);
};
