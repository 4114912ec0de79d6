#pragma once
// Everything of the CoreLocation layer.
#include "corelocation/CLLocation.h"
