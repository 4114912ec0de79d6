#pragma once
// CLLocation: a point on the earth (degrees), with its altitude, accuracies, course, speed and
// time. What a location does not know reads as NaN.
#include <cmath>
#include <limits>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"

using CLLocationDegrees = double;
using CLLocationDistance = double;  // metres
using CLLocationAccuracy = double;  // metres; negative or NaN: not known
using CLLocationDirection = double; // degrees clockwise from north
using CLLocationSpeed = double;     // metres a second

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

    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    CLLocationCoordinate2D coordinate;
    CLLocationDistance altitude = kUnknown;
    CLLocationAccuracy horizontalAccuracy = 0; // the coordinate is exact
    CLLocationAccuracy verticalAccuracy = kUnknown;
    CLLocationDirection course = kUnknown;
    CLLocationSpeed speed = kUnknown;
    NSDate timestamp;

    // Great-circle distance in metres (haversine over the mean earth radius).
    CLLocationDistance distanceFromLocation(const CLLocation& other) const;
};
