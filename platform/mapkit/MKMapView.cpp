#include "mapkit/MKMapView.h"

MKMapView::MKMapView(CGRect frame) : UIView(frame) {}
Ref<MKMapView> MKMapView::initWithFrame(CGRect frame) { return std::make_shared<MKMapView>(frame); }
void MKMapView::setRegionAnimated(const MKCoordinateRegion& region, bool) { region_ = region; }
void MKMapView::addAnnotation(const std::shared_ptr<MKAnnotation>& a) { annotations_.push_back(a); }
void MKMapView::removeAnnotation(const MKAnnotation*) {}
std::vector<std::shared_ptr<MKAnnotation>> MKMapView::annotations() const { return {}; }
std::optional<CGPoint> MKMapView::convertCoordinateToPointToView(CLLocationCoordinate2D) const { return std::nullopt; }
void MKMapView::drawRect(CGRect) {}
std::string MKMapView::accessibilityText() const { return "Map"; }
