#pragma once
// MKMapView: a map of a region, drawn with Cairo: a plain ground under the graticule lines that
// cross the region, and a pin per annotation labelled with its title. It has no coastline or
// street data.
#include <memory>
#include <vector>
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"
#include "mapkit/MKAnnotation.h"
#include "mapkit/MKGeometry.h"
#include "mapkit/MKMapViewDelegate.h"
#include "uikit/UIView.h"

enum MKMapType { MKMapTypeStandard = 0, MKMapTypeSatellite = 1, MKMapTypeHybrid = 2 };

class MKMapView : public UIView {
public:
    explicit MKMapView(CGRect frame = CGRectZero);
    static Ref<MKMapView> initWithFrame(CGRect frame);

    MKCoordinateRegion region() const { return region_; }
    // Latitudes are clamped to ±90, spans to 180 and 360 degrees; longitudes wrap into ±180.
    void setRegion(const MKCoordinateRegion& region) { setRegionAnimated(region, false); }
    void setRegionAnimated(const MKCoordinateRegion& region, bool animated);
    CLLocationCoordinate2D centerCoordinate() const { return region_.center; }

    MKMapType mapType = MKMapTypeStandard;
    bool scrollEnabled = true;
    bool zoomEnabled = true;
    std::weak_ptr<MKMapViewDelegate> delegate;

    // Annotations are held weakly: the map's own annotation may be the screen that holds it.
    void addAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    void removeAnnotation(const MKAnnotation* annotation);
    std::vector<std::shared_ptr<MKAnnotation>> annotations() const;

    // Where a coordinate falls in the view's bounds (a longitude is taken on the side of the
    // region's centre, so regions across ±180 place it right); none for NaN coordinates.
    std::optional<CGPoint> convertCoordinateToPointToView(CLLocationCoordinate2D coordinate) const;

    // What the last frame drew, for tests: graticule lines drawn, pins drawn.
    struct FrameStats {
        size_t segmentsDrawn = 0;
        size_t pinsDrawn = 0;
    };
    const FrameStats& lastFrameStats() const { return stats_; }

    void drawRect(CGRect rect) override;
    std::string accessibilityText() const override;

private:
    MKCoordinateRegion region_{{0, 0}, {180, 360}};
    std::vector<std::weak_ptr<MKAnnotation>> annotations_;
    FrameStats stats_;
};
