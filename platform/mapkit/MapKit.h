#pragma once
// Everything of the MapKit layer.
#include "mapkit/MKAnnotation.h"
#include "mapkit/MKGeometry.h"
#include "mapkit/MKMapItem.h"
#include "mapkit/MKMapView.h"
#include "mapkit/MKMapViewDelegate.h"
