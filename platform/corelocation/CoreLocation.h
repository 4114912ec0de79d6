#pragma once
// Everything of the CoreLocation layer.
#include "corelocation/CLError.h"
#include "corelocation/CLGeocoder.h"
#include "corelocation/CLLocation.h"
#include "corelocation/CLLocationManager.h"
#include "corelocation/CLLocationManagerDelegate.h"
#include "corelocation/CLPlacemark.h"
#include "corelocation/CLRegion.h"
