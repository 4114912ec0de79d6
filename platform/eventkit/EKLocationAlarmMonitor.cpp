#include "eventkit/EKLocationAlarmMonitor.h"

Ref<EKLocationAlarmMonitor> EKLocationAlarmMonitor::startWithStore(const Ref<EKEventStore>& store) {
    Ref<EKLocationAlarmMonitor> m(new EKLocationAlarmMonitor());
    m->store_ = store;
    return m;
}
EKLocationAlarmMonitor::~EKLocationAlarmMonitor() { stop(); }
void EKLocationAlarmMonitor::stop() {}
std::vector<EKLocationAlert> EKLocationAlarmMonitor::alertsForMove(const std::vector<EKLocationAlarmWatch>&,
                                                                  const std::optional<CLLocationCoordinate2D>&,
                                                                  CLLocationCoordinate2D) {
    return {};
}
std::vector<EKLocationAlarmWatch> EKLocationAlarmMonitor::watchesForReminders(const std::vector<Ref<EKReminder>>&) {
    return {};
}
void EKLocationAlarmMonitor::deviceMoved(const std::optional<CLLocationCoordinate2D>&, CLLocationCoordinate2D) {}
void EKLocationAlarmMonitor::refreshThen(std::function<void()> next) { next(); }
