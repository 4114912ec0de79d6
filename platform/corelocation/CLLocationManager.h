#pragma once
// CLLocationManager: where the device is. The device's location is Device.plist "Location", a
// dictionary {Latitude, Longitude} of reals (or integers); absent, of a wrong type or out of
// range it reads as none. Moving the device (the simulator's `location` command) writes it and
// tells, on the main run loop, the delegate of every manager alive (held by a Ref) and every
// move observer.
#include <functional>
#include <memory>
#include <optional>
#include "corelocation/CLLocation.h"
#include "corelocation/CLLocationManagerDelegate.h"
#include "foundation/Ref.h"

class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
public:
    CLLocationManager();
    ~CLLocationManager();
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    static bool locationServicesEnabled() { return true; }

    // The device's location; null when it has none.
    Ref<CLLocation> location() const;
    std::weak_ptr<CLLocationManagerDelegate> delegate;
    CLLocationDistance distanceFilter = -1;
    CLLocationAccuracy desiredAccuracy = 0;
    void startUpdatingLocation() { updating_ = true; }
    void stopUpdatingLocation() { updating_ = false; }

    // The device itself (platform's own).
    static std::optional<CLLocationCoordinate2D> deviceCoordinate();
    // Moves the device: false (nothing changes) for a coordinate out of range. Observers and
    // delegates hear of it on the main run loop with the location before (none) and after.
    static bool moveDeviceTo(CLLocationCoordinate2D coordinate);
    using MoveObserver = std::function<void(const std::optional<CLLocationCoordinate2D>& from,
                                            CLLocationCoordinate2D to)>;
    static int addMoveObserver(MoveObserver observer); // an id for removeMoveObserver
    static void removeMoveObserver(int id);

private:
    bool updating_ = false;
};
