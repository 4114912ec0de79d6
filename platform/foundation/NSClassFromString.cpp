/*
 * Keeps one process-wide table of class descriptors, keyed by name and guarded by a mutex.
 * Registration and the test switch write to two separate containers, and a lookup answers a class
 * only when its name is in the first and not in the second.
 */
#include "foundation/NSClassFromString.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct ClassTable {
    std::mutex lock;
    // Entries are never removed, so the pointers handed out stay valid.
    std::map<std::string, std::unique_ptr<NSClass>> classes;
    std::set<std::string> unavailable;
};

ClassTable& table() {
    static ClassTable t;
    return t;
}

} // namespace

Class NSClassFromString(const std::string& name) {
    ClassTable& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.classes.find(name);
    if (it == t.classes.end() || t.unavailable.count(name)) return nullptr;
    return it->second.get();
}

bool NSRegisterClass(const std::string& name) {
    ClassTable& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto& entry = t.classes[name];
    // Filling only an empty slot keeps pointers from earlier lookups valid when a name is
    // registered twice.
    if (!entry) entry = std::make_unique<NSClass>(NSClass{name});
    return true;
}

void NSClassSetAvailableForTesting(const std::string& name, bool available) {
    ClassTable& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    if (available) t.unavailable.erase(name);
    else t.unavailable.insert(name);
}
