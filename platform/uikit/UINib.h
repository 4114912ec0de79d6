#pragma once
// Interface files are C++ builders registered under the interface file's name. Loading an
// interface calls its builder with the owner ("File's Owner"): the builder makes the views,
// connects outlets and actions on the owner and returns the top-level objects. On a tablet a
// builder registered as "Name-iPad" is chosen for "Name" when there is one.
//
// Register from a static initializer in the file that defines the builder:
//   static UIInterfaceBuilderRegistration reg("MyController", [](UIResponder* owner, const PlistValue&) {
//       auto* c = dynamic_cast<MyController*>(owner); ... return UINibObjects{view};
//   });
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"
#include "uikit/UIResponder.h"

class NSBundle;

using UINibObjects = std::vector<Ref<UIResponder>>;
using UIInterfaceBuilder = std::function<UINibObjects(UIResponder* owner, const PlistValue& options)>;

class UIInterfaceBuilderRegistry {
public:
    static void registerBuilder(const std::string& name, UIInterfaceBuilder builder);
    static void unregisterBuilder(const std::string& name);
    // The name that loading `name` uses on this device ("Name-iPad" on a tablet when
    // registered), or absent when neither is registered.
    static std::optional<std::string> resolvedName(const std::string& name);
    static bool hasBuilder(const std::string& name) { return resolvedName(name).has_value(); }
    static std::vector<std::string> registeredNames();
};

struct UIInterfaceBuilderRegistration {
    UIInterfaceBuilderRegistration(const std::string& name, UIInterfaceBuilder builder) {
        UIInterfaceBuilderRegistry::registerBuilder(name, std::move(builder));
    }
};

class UINib {
public:
    // Absent when no builder is registered under the name.
    static Ref<UINib> nibWithNibNameBundle(const std::string& name, NSBundle* bundle);
    const std::string& name() const { return name_; }
    // Runs the builder; the top-level objects in the builder's order.
    UINibObjects instantiateWithOwnerOptions(UIResponder* owner, const PlistValue& options = {}) const;

private:
    std::string name_;
    UIInterfaceBuilder builder_;
};

// NSBundle's loadNibNamed:owner:options:. An unregistered name is logged and gives no objects.
UINibObjects loadNibNamedOwnerOptions(NSBundle& bundle, const std::string& name, UIResponder* owner,
                                      const PlistValue& options = {});

// The first top-level object of a kind (a cell from a cell interface, say).
template <class T> Ref<T> UINibFirstObjectOfKind(const UINibObjects& objects) {
    for (const auto& o : objects)
        if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
    return nullptr;
}
