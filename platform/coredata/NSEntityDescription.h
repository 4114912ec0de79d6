#pragma once
// NSEntityDescription: one kind of record of a model, with its typed attributes; and
// NSAttributeDescription, one attribute. Entities have no relationships here.
#include <optional>
#include <string>
#include <vector>
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"

class NSManagedObject;
class NSManagedObjectContext;

enum NSAttributeType {
    NSUndefinedAttributeType = 0,
    NSInteger16AttributeType = 100,
    NSInteger32AttributeType = 200,
    NSInteger64AttributeType = 300,
    NSDecimalAttributeType = 400,
    NSDoubleAttributeType = 500,
    NSFloatAttributeType = 600,
    NSStringAttributeType = 700,
    NSBooleanAttributeType = 800,
    NSDateAttributeType = 900,
    NSBinaryDataAttributeType = 1000,
};

struct NSAttributeDescription {
    std::string name;
    NSAttributeType attributeType = NSStringAttributeType;
    bool optional = true;
    PlistValue defaultValue; // None: no default
};

class NSEntityDescription {
public:
    std::string name;
    // The record class made for this entity's objects (registered with
    // NSManagedObjectClassRegistration); unregistered names make plain NSManagedObjects.
    std::string managedObjectClassName;
    std::vector<NSAttributeDescription> properties;

    const NSAttributeDescription* attributeNamed(const std::string& attribute) const;

    // A new object of the entity `entityName` of the context's model, inserted into the
    // context; null when the model has no such entity.
    static Ref<NSManagedObject> insertNewObjectForEntityForNameInManagedObjectContext(
        const std::string& entityName, NSManagedObjectContext& context);
    static const NSEntityDescription* entityForNameInManagedObjectContext(const std::string& entityName,
                                                                          NSManagedObjectContext& context);
};
