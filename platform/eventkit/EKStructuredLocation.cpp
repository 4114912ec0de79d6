/*
 * Makes shared locations, either from a title or as independent duplicates.
 */
#include "eventkit/EKStructuredLocation.h"

Ref<EKStructuredLocation> EKStructuredLocation::locationWithTitle(const std::string& title) {
    auto l = std::make_shared<EKStructuredLocation>();
    l->title = title;
    return l;
}

Ref<EKStructuredLocation> EKStructuredLocation::copy() const {
    auto l = std::make_shared<EKStructuredLocation>(*this);
    // The copy constructor leaves both sharing one CLLocation; without this, changing its
    // coordinates would affect both.
    if (geoLocation) l->geoLocation = std::make_shared<CLLocation>(*geoLocation);
    return l;
}
