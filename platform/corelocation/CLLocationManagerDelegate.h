#pragma once
// CLLocationManagerDelegate: hears where the device is. Every operation is optional.
#include <vector>
#include "corelocation/CLLocation.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"

class CLLocationManager;

class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    // The device moved; the last location is the newest.
    virtual void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                                   const std::vector<Ref<CLLocation>>& locations) {
        (void)manager, (void)locations;
    }
    virtual void locationManagerDidFailWithError(CLLocationManager& manager, const NSError& error) {
        (void)manager, (void)error;
    }
};
