#include "mapkit/MKGeometry.h"
#include <algorithm>
#include <cmath>

MKCoordinateRegion MKCoordinateRegionMakeWithDistance(CLLocationCoordinate2D c, CLLocationDistance latMeters,
                                                      CLLocationDistance lonMeters) {
    // Metres per degree along a meridian, and along the parallel of the centre.
    constexpr double kMetersPerDegree = 6371008.8 * M_PI / 180.0;
    double latDelta = std::min(180.0, latMeters / kMetersPerDegree);
    double cosLat = std::cos(c.latitude * M_PI / 180.0);
    double lonDelta = cosLat > 1e-9 ? std::min(360.0, lonMeters / (kMetersPerDegree * cosLat)) : 360.0;
    return {c, {latDelta, lonDelta}};
}
