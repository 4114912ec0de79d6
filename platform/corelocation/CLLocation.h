#pragma once
// CLLocation: a point on the earth (degrees), with its altitude, accuracies and time.
#include "foundation/NSDate.h"
#include "foundation/Ref.h"

using CLLocationDegrees = double;
using CLLocationDistance = double; // metres
using CLLocationAccuracy = double; // metres; negative: not known

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude,
                                                         CLLocationDegrees longitude) {
    return {latitude, longitude};
}
// Latitude within ±90 and longitude within ±180.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c);

class CLLocation {
public:
    CLLocation() = default;
    CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude);
    static Ref<CLLocation> initWithLatitudeLongitude(CLLocationDegrees latitude,
                                                     CLLocationDegrees longitude);

    CLLocationCoordinate2D coordinate;
    CLLocationDistance altitude = 0;
    CLLocationAccuracy horizontalAccuracy = 0;
    CLLocationAccuracy verticalAccuracy = -1;
    NSDate timestamp;

    // Great-circle distance in metres (mean earth radius).
    CLLocationDistance distanceFromLocation(const CLLocation& other) const;
};
