/*
 * Checks coordinates given in degrees and measures the great-circle distance between two points.
 */
#include "corelocation/CLLocation.h"
#include <cmath>

// The limits themselves count as valid, so the poles and the 180th meridian pass, while NaN and
// infinity fail.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
           std::fabs(c.longitude) <= 180;
}

CLLocation::CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude)
    : coordinate{latitude, longitude}, timestamp(NSDate::date()) {}

Ref<CLLocation> CLLocation::initWithLatitudeLongitude(CLLocationDegrees latitude,
                                                      CLLocationDegrees longitude) {
    return std::make_shared<CLLocation>(latitude, longitude);
}

CLLocationDistance CLLocation::distanceFromLocation(const CLLocation& other) const {
    constexpr double kEarthRadius = 6371008.8;
    constexpr double kRad = M_PI / 180.0;
    double lat1 = coordinate.latitude * kRad, lat2 = other.coordinate.latitude * kRad;
    // The longitude difference needs no wrapping: from 179 to -179 it is -358 degrees, and the
    // squared sine of half of that equals the one for 2 degrees.
    double dLat = lat2 - lat1, dLon = (other.coordinate.longitude - coordinate.longitude) * kRad;
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN,
    // hence the cap.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}
