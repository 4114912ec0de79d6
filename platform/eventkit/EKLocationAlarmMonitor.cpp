/*
 * Turns device moves into prompts for reminders tied to a place. Each move becomes a closure that
 * runs at once on the cached watches, or waits in pending_ while a fetch replaces them. A store
 * change only sets stale_, so the next move pays for the fetch, however many changes came before
 * it. Fetched results go back to the main queue before they touch the monitor's state.
 */
#include "eventkit/EKLocationAlarmMonitor.h"
#include "corelocation/CLLocationManager.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSNotificationCenter.h"

Ref<EKLocationAlarmMonitor> EKLocationAlarmMonitor::startWithStore(const Ref<EKEventStore>& store) {
    Ref<EKLocationAlarmMonitor> m(new EKLocationAlarmMonitor());
    m->store_ = store;
    // Both callbacks hold the monitor weakly: a strong reference would let its own registrations
    // keep it alive, and the destructor that removes them would not run.
    std::weak_ptr<EKLocationAlarmMonitor> weak = m;
    // Any commit may add, change or complete a reminder with a place: fetch again at the next move.
    NSNotificationCenter::defaultCenter().addObserver(m.get(), EKEventStoreChangedNotification, store.get(),
                                                      [weak](const NSNotification&) {
                                                          if (auto self = weak.lock()) self->stale_ = true;
                                                      });
    m->observing_ = true;
    m->moveObserver_ = CLLocationManager::addMoveObserver(
        [weak](const std::optional<CLLocationCoordinate2D>& from, CLLocationCoordinate2D to) {
            if (auto self = weak.lock()) self->deviceMoved(from, to);
        });
    return m;
}

EKLocationAlarmMonitor::~EKLocationAlarmMonitor() { stop(); }

void EKLocationAlarmMonitor::stop() {
    // The flag and the zeroed token make a second call harmless, as when stop() is called by hand
    // and the destructor calls it again.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
    if (moveObserver_) CLLocationManager::removeMoveObserver(moveObserver_);
    moveObserver_ = 0;
}

std::vector<EKLocationAlarmWatch> EKLocationAlarmMonitor::watchesForReminders(const std::vector<Ref<EKReminder>>& reminders) {
    std::vector<EKLocationAlarmWatch> out;
    for (const auto& r : reminders) {
        if (!r || r->isCompleted()) continue;
        for (const auto& a : r->alarms()) {
            if (a->proximity != EKAlarmProximityEnter && a->proximity != EKAlarmProximityLeave) continue;
            const auto& place = a->structuredLocation;
            if (!place || !place->geoLocation || !CLLocationCoordinate2DIsValid(place->geoLocation->coordinate)) continue;
            // One watch per alarm, so a reminder with two place alarms gives two. A negative
            // radius takes the default as well.
            out.push_back({r->calendarItemIdentifier(), r->title, place->title, place->geoLocation->coordinate,
                           place->radius > 0 ? place->radius : kDefaultRadius, a->proximity});
        }
    }
    return out;
}

std::vector<EKLocationAlert> EKLocationAlarmMonitor::alertsForMove(const std::vector<EKLocationAlarmWatch>& watches,
                                                                  const std::optional<CLLocationCoordinate2D>& from,
                                                                  CLLocationCoordinate2D to) {
    std::vector<EKLocationAlert> out;
    const CLLocation after(to.latitude, to.longitude);
    std::optional<CLLocation> before;
    if (from) before.emplace(from->latitude, from->longitude);
    for (const auto& w : watches) {
        const CLLocation center(w.center.latitude, w.center.longitude);
        const bool insideAfter = center.distanceFromLocation(after) <= w.radius;
        // Without a previous location this is false, so a first position inside the circle fires
        // Enter, and Leave cannot fire.
        const bool insideBefore = before && center.distanceFromLocation(*before) <= w.radius;
        // With radius 100, a move from 250 m to 40 m from the center fires Enter, the way back
        // fires Leave, and 40 m to 100 m fires neither, as the edge counts as inside.
        const bool fires = w.proximity == EKAlarmProximityEnter ? !insideBefore && insideAfter
                                                                : insideBefore && !insideAfter;
        if (fires) out.push_back({w.reminderTitle, w.placeTitle});
    }
    return out;
}

void EKLocationAlarmMonitor::deviceMoved(const std::optional<CLLocationCoordinate2D>& from, CLLocationCoordinate2D to) {
    std::weak_ptr<EKLocationAlarmMonitor> weak = weak_from_this();
    // Weak here too, since pending_ may store this closure inside the monitor itself and a strong
    // capture would form a cycle.
    auto check = [weak, from, to] {
        auto self = weak.lock();
        if (!self) return;
        self->examined_ = self->watches_.size();
        ++self->movesChecked_;
        for (const EKLocationAlert& alert : alertsForMove(self->watches_, from, to)) {
            ++self->alertsShown_;
            Device::current().showPrompt(alert.title, alert.message, {"OK"}, [](int) {});
        }
    };
    // A move while the list is being fetched waits for the list, so moves are checked in order.
    if (refreshing_) pending_.push_back(check);
    else if (stale_) refreshThen(check);
    else check();
}

void EKLocationAlarmMonitor::refreshThen(std::function<void()> next) {
    // Cleared before the fetch starts, so a change that arrives during it marks the list stale
    // again and a later move fetches once more.
    stale_ = false;
    refreshing_ = true;
    pending_.push_back(std::move(next));
    std::weak_ptr<EKLocationAlarmMonitor> weak = weak_from_this();
    store_->fetchRemindersMatchingPredicateCompletion(
        store_->predicateForRemindersInCalendars(std::nullopt),
        [weak](std::vector<Ref<EKReminder>> reminders) {
            auto watches = watchesForReminders(reminders);
            dispatch_async(dispatch_get_main_queue(), [weak, watches = std::move(watches)]() mutable {
                auto self = weak.lock();
                if (!self) return;
                self->watches_ = std::move(watches);
                self->refreshing_ = false;
                std::vector<std::function<void()>> pending;
                // The queue is emptied before its closures run, so a move arriving from one of
                // them cannot alter the vector being looped over.
                pending.swap(self->pending_);
                for (auto& fn : pending) fn();
            });
        });
}
