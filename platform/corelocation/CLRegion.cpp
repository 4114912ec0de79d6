/*
 * Builds circular regions and tests whether a point lies inside one, by its great-circle distance
 * from the centre.
 */
#include "corelocation/CLRegion.h"

CLRegion::CLRegion(CLLocationCoordinate2D c, CLLocationDistance r, std::string id)
    : center(c), radius(r), identifier(std::move(id)) {}

Ref<CLRegion> CLRegion::initCircularRegionWithCenterRadiusIdentifier(CLLocationCoordinate2D c,
                                                                     CLLocationDistance r,
                                                                     const std::string& id) {
    return std::make_shared<CLRegion>(c, r, id);
}

bool CLRegion::containsCoordinate(CLLocationCoordinate2D c) const {
    if (!CLLocationCoordinate2DIsValid(c) || !CLLocationCoordinate2DIsValid(center)) return false;
    // The edge counts as inside, so a radius of 0 still contains the centre itself, while a
    // negative radius contains nothing.
    return CLLocation(center.latitude, center.longitude).distanceFromLocation(CLLocation(c.latitude, c.longitude)) <= radius;
}
