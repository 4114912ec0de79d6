#pragma once
// NSManagedObjectModel: the entities a store holds. Models are described in code and registered
// under their model file's name, the way interface builders are:
//   static NSManagedObjectModelRegistration reg("Quillbook", [] { NSManagedObjectModel m; ...; return m; });
// mergedModelFromBundles joins every registered model.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "coredata/NSEntityDescription.h"
#include "foundation/Ref.h"

class NSBundle;

class NSManagedObjectModel {
public:
    std::vector<NSEntityDescription> entities;

    const NSEntityDescription* entityNamed(const std::string& name) const;
    std::map<std::string, const NSEntityDescription*> entitiesByName() const;

    // Every registered model joined into one, in the order of their names; null when none is
    // registered or two models name one entity. The bundles are not read: the models are the
    // application's own, compiled in.
    static Ref<NSManagedObjectModel> mergedModelFromBundles(const std::vector<NSBundle*>* bundles);
    // The model registered under `name`, null when there is none.
    static Ref<NSManagedObjectModel> modelNamed(const std::string& name);

    using Builder = std::function<NSManagedObjectModel()>;
    static void registerModel(const std::string& name, Builder builder);
    static void unregisterModel(const std::string& name);
};

struct NSManagedObjectModelRegistration {
    NSManagedObjectModelRegistration(const std::string& name, NSManagedObjectModel::Builder builder) {
        NSManagedObjectModel::registerModel(name, std::move(builder));
    }
};
