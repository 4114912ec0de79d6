#pragma once
// Place alerts: when the device moves, the monitor looks at the location alarms of reminders
// that are not completed and alerts (the platform's prompt: the reminder's title, the place,
// "OK") for each alarm whose circle the move entered (proximity Enter) or left (Leave). A
// radius of 0 counts as 100 metres; alarms without coordinates never fire.
//
// It keeps the location alarms of the store in a list, fetched again after the store changes,
// so that a move looks only at location alarms, never at every reminder.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "corelocation/CLLocation.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Ref.h"

struct EKLocationAlarmWatch {
    std::string reminderIdentifier;
    std::string reminderTitle;
    std::string placeTitle;
    CLLocationCoordinate2D center;
    double radius = 100; // metres, the default already applied
    EKAlarmProximity proximity = EKAlarmProximityNone;
};

struct EKLocationAlert {
    std::string title;   // the reminder's title
    std::string message; // the place
};

class EKLocationAlarmMonitor : public std::enable_shared_from_this<EKLocationAlarmMonitor> {
public:
    static constexpr double kDefaultRadius = 100;

    // Watches `store` and the device's moves (CLLocationManager) from now on.
    static Ref<EKLocationAlarmMonitor> startWithStore(const Ref<EKEventStore>& store);
    ~EKLocationAlarmMonitor();
    void stop();

    // The alarms that fire for a move from `from` (none: the device had no location) to `to`
    // over the given watches; pure, for tests and the move handler.
    static std::vector<EKLocationAlert> alertsForMove(const std::vector<EKLocationAlarmWatch>& watches,
                                                      const std::optional<CLLocationCoordinate2D>& from,
                                                      CLLocationCoordinate2D to);
    // The location alarms of the not-completed reminders of the reminders given.
    static std::vector<EKLocationAlarmWatch> watchesForReminders(const std::vector<Ref<EKReminder>>& reminders);

    // Handles a move: refreshes the list when the store changed, then alerts. Main thread.
    void deviceMoved(const std::optional<CLLocationCoordinate2D>& from, CLLocationCoordinate2D to);
    // The list as last fetched, and how many watches the last move examined.
    const std::vector<EKLocationAlarmWatch>& watches() const { return watches_; }
    size_t watchesExaminedByLastMove() const { return examined_; }
    size_t alertsShown() const { return alertsShown_; }
    size_t movesChecked() const { return movesChecked_; }

private:
    EKLocationAlarmMonitor() = default;
    void refreshThen(std::function<void()> next);
    Ref<EKEventStore> store_;
    std::vector<EKLocationAlarmWatch> watches_;
    bool stale_ = true;
    bool refreshing_ = false;
    std::vector<std::function<void()>> pending_;
    size_t examined_ = 0;
    size_t alertsShown_ = 0;
    size_t movesChecked_ = 0;
    int moveObserver_ = 0;
    bool observing_ = false;
};
