#pragma once
// CLRegion: a circle on the earth around a centre, named by an identifier.
#include <string>
#include "corelocation/CLLocation.h"
#include "foundation/Ref.h"

class CLRegion {
public:
    CLRegion() = default;
    CLRegion(CLLocationCoordinate2D center, CLLocationDistance radius, std::string identifier);
    static Ref<CLRegion> initCircularRegionWithCenterRadiusIdentifier(CLLocationCoordinate2D center,
                                                                       CLLocationDistance radius,
                                                                       const std::string& identifier);

    CLLocationCoordinate2D center;
    CLLocationDistance radius = 0; // metres
    std::string identifier;

    // The coordinate lies within radius metres of the centre.
    bool containsCoordinate(CLLocationCoordinate2D coordinate) const;
};
