/*
 * Maps interface names to builder functions and runs them where an interface would be loaded.
 * Registration fills one shared map, lookup picks the name that suits the device, and a UINib
 * carries the chosen builder until it is run with an owner.
 */
#include "uikit/UINib.h"
#include <map>
#include <mutex>
#include "foundation/NSLog.h"
#include "uikit/UIDevice.h"

namespace {
std::map<std::string, UIInterfaceBuilder>& builders() {
    // Made on first use, so registrations from static initializers elsewhere find it ready in
    // whatever order they run.
    static std::map<std::string, UIInterfaceBuilder> map;
    return map;
}
} // namespace

void UIInterfaceBuilderRegistry::registerBuilder(const std::string& name, UIInterfaceBuilder builder) {
    // A later registration under the same name replaces the earlier one.
    builders()[name] = std::move(builder);
}

void UIInterfaceBuilderRegistry::unregisterBuilder(const std::string& name) { builders().erase(name); }

std::optional<std::string> UIInterfaceBuilderRegistry::resolvedName(const std::string& name) {
    auto& map = builders();
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) {
        std::string pad = name + "-iPad";
        if (map.count(pad)) return pad;
    }
    if (map.count(name)) return name;
    return std::nullopt;
}

std::vector<std::string> UIInterfaceBuilderRegistry::registeredNames() {
    std::vector<std::string> out;
    for (const auto& [name, b] : builders()) out.push_back(name);
    return out;
}

Ref<UINib> UINib::nibWithNibNameBundle(const std::string& name, NSBundle*) {
    auto resolved = UIInterfaceBuilderRegistry::resolvedName(name);
    if (!resolved) return nullptr;
    auto nib = Ref<UINib>(new UINib());
    nib->name_ = *resolved;
    // A copy, so the nib still works after its name is unregistered or registered anew.
    nib->builder_ = builders()[*resolved];
    return nib;
}

UINibObjects UINib::instantiateWithOwnerOptions(UIResponder* owner, const PlistValue& options) const {
    // Calling an empty std::function would throw, so an empty builder gives no objects.
    if (!builder_) return {};
    return builder_(owner, options);
}

UINibObjects loadNibNamedOwnerOptions(NSBundle& bundle, const std::string& name, UIResponder* owner,
                                      const PlistValue& options) {
    auto nib = UINib::nibWithNibNameBundle(name, &bundle);
    if (!nib) {
        NSLog("Could not load the interface named \"" + name + "\": no builder is registered");
        return {};
    }
    return nib->instantiateWithOwnerOptions(owner, options);
}
