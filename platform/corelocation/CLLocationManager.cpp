/*
 * Keeps the device's position in the device description and tells listeners when it moves.
 * Managers enter a shared list when constructed and leave it when destroyed; one mutex guards that
 * list and the observer map. A move is checked, stored, then announced from a block on the main
 * queue, which gathers the listeners under the mutex and calls them after letting it go. No
 * position is cached here, so every read goes back to the device description.
 */
#include "corelocation/CLLocationManager.h"
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>
#include "foundation/Device.h"
#include "foundation/Dispatch.h"

namespace {

constexpr const char* kLocationKey = "Location";

// The mutex and both registries are function statics, created on first use, so even a manager
// constructed during static initialization finds them ready.
std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
std::vector<CLLocationManager*>& managers() {
    static std::vector<CLLocationManager*> list;
    return list;
}
std::map<int, CLLocationManager::MoveObserver>& observers() {
    static std::map<int, CLLocationManager::MoveObserver> map;
    return map;
}

std::optional<double> number(const PlistValue& dict, const char* key) {
    const PlistValue* v = dict.objectForKey(key);
    return v ? v->realValue() : std::nullopt; // reals and integers; anything else: none
}

} // namespace

CLLocationManager::CLLocationManager() {
    std::lock_guard<std::mutex> g(registryLock());
    managers().push_back(this);
}

CLLocationManager::~CLLocationManager() {
    std::lock_guard<std::mutex> g(registryLock());
    auto& list = managers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::optional<CLLocationCoordinate2D> CLLocationManager::deviceCoordinate() {
    PlistValue stored = Device::current().descriptionValueForKey(kLocationKey);
    if (!stored.isDictionary()) return std::nullopt;
    std::optional<double> lat = number(stored, "Latitude"), lon = number(stored, "Longitude");
    if (!lat || !lon) return std::nullopt;
    CLLocationCoordinate2D c{*lat, *lon};
    if (!CLLocationCoordinate2DIsValid(c)) return std::nullopt;
    return c;
}

Ref<CLLocation> CLLocationManager::location() const {
    std::optional<CLLocationCoordinate2D> c = deviceCoordinate();
    return c ? CLLocation::initWithLatitudeLongitude(c->latitude, c->longitude) : nullptr;
}

bool CLLocationManager::moveDeviceTo(CLLocationCoordinate2D to) {
    if (!CLLocationCoordinate2DIsValid(to)) return false;
    // Read before the write below, or observers would get the new position as the old one.
    std::optional<CLLocationCoordinate2D> from = deviceCoordinate();
    PlistValue stored;
    stored.setObjectForKey("Latitude", to.latitude);
    stored.setObjectForKey("Longitude", to.longitude);
    Device::current().setDescriptionValueForKey(kLocationKey, stored);
    // Listeners are gathered when this block runs, not when the move is made: an observer added in
    // between still hears of it, and one removed in between does not.
    dispatch_async(dispatch_get_main_queue(), [from, to] {
        std::vector<std::pair<std::shared_ptr<CLLocationManager>, std::shared_ptr<CLLocationManagerDelegate>>> told;
        std::vector<MoveObserver> toCall;
        {
            std::lock_guard<std::mutex> g(registryLock());
            // A listed pointer stays usable here because the destructor needs the same mutex to
            // take itself off the list. A manager no Ref holds, or one already being destroyed,
            // yields no strong reference and is skipped.
            for (CLLocationManager* m : managers())
                if (auto d = m->delegate.lock())
                    if (auto self = m->weak_from_this().lock()) told.push_back({self, d});
            for (auto& [id, fn] : observers()) toCall.push_back(fn);
        }
        auto location = CLLocation::initWithLatitudeLongitude(to.latitude, to.longitude);
        // The mutex is free by now, so a callback may add or remove observers or create managers
        // without deadlock. The calls go to copies: an observer removed by an earlier callback of
        // this round is still called.
        for (auto& [manager, d] : told) d->locationManagerDidUpdateLocations(*manager, {location});
        for (auto& fn : toCall) fn(from, to);
    });
    return true;
}

// Ids start at 1 and are not reused after a removal; the mutex guards the counter too.
int CLLocationManager::addMoveObserver(MoveObserver observer) {
    static int next = 0;
    std::lock_guard<std::mutex> g(registryLock());
    observers()[++next] = std::move(observer);
    return next;
}

// An id that is not registered is ignored.
void CLLocationManager::removeMoveObserver(int id) {
    std::lock_guard<std::mutex> g(registryLock());
    observers().erase(id);
}
