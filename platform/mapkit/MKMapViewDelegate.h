#pragma once
// MKMapViewDelegate: hears of the map's region changes. Every operation is optional.
class MKMapView;

class MKMapViewDelegate {
public:
    virtual ~MKMapViewDelegate() = default;
    virtual void mapViewRegionWillChangeAnimated(MKMapView& mapView, bool animated) {
        (void)mapView, (void)animated;
    }
    virtual void mapViewRegionDidChangeAnimated(MKMapView& mapView, bool animated) {
        (void)mapView, (void)animated;
    }
};
