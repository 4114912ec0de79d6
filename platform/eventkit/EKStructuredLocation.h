#pragma once
// EKStructuredLocation: a named place, with its coordinates and a radius for location alarms.
// Alarms copy the location they are given.
#include <string>
#include "corelocation/CLLocation.h"
#include "foundation/Ref.h"

class EKStructuredLocation {
public:
    static Ref<EKStructuredLocation> locationWithTitle(const std::string& title);
    Ref<EKStructuredLocation> copy() const;

    std::string title;
    Ref<CLLocation> geoLocation; // none: only a title
    double radius = 0;           // metres; 0 the platform's default
};
