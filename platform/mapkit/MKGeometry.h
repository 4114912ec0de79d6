#pragma once
// Map regions: a centre and a span of degrees.
#include "corelocation/CLLocation.h"

struct MKCoordinateSpan {
    CLLocationDegrees latitudeDelta = 0;
    CLLocationDegrees longitudeDelta = 0;
};

struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
};

inline MKCoordinateSpan MKCoordinateSpanMake(CLLocationDegrees latitudeDelta, CLLocationDegrees longitudeDelta) {
    return {latitudeDelta, longitudeDelta};
}
inline MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center, MKCoordinateSpan span) {
    return {center, span};
}
// The region `latitudinalMeters` north to south and `longitudinalMeters` east to west around
// the centre (the east-west degrees widen towards the poles, at most 360).
MKCoordinateRegion MKCoordinateRegionMakeWithDistance(CLLocationCoordinate2D centerCoordinate,
                                                      CLLocationDistance latitudinalMeters,
                                                      CLLocationDistance longitudinalMeters);
