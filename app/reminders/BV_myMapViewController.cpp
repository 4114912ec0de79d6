/*
 * Builds a map view that fills the controller's view and reports to this controller; displayMYMap
 * uses that map without a null check, so the view has to be loaded before the method is called.
 */
#include "reminders/BV_myMapViewController.h"
#include "mapkit/MKMapItem.h"

CLLocationCoordinate2D BV_myMapViewController::fixedCenter() { return {52.5200, 13.4050}; }

void BV_myMapViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    myMapView = MKMapView::initWithFrame(view()->bounds());
    myMapView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    myMapView->delegate = std::dynamic_pointer_cast<BV_myMapViewController>(shared_from_this());
    view()->addSubview(myMapView);
    MKMapItem::openMapsWithItemsLaunchOptions({}, {});
}

void BV_myMapViewController::displayMYMap() {
    myMapView->setRegionAnimated(MKCoordinateRegionMake(fixedCenter(), MKCoordinateSpanMake(0.2, 0.2)), true);
}
