#pragma once
// BV_myMapViewController: a full-screen map that opens the maps application when it loads.
// No screen creates it.
#include "foundation/Ref.h"
#include "mapkit/MKMapView.h"
#include "mapkit/MKMapViewDelegate.h"
#include "uikit/UIViewController.h"

class BV_myMapViewController : public UIViewController, public MKMapViewDelegate {
public:
    void viewDidLoad() override;
    // Centres the map, animated, on the screen's fixed place with a span of 0.2 degrees.
    void displayMYMap();
    static CLLocationCoordinate2D fixedCenter();

    Ref<MKMapView> myMapView;
};
