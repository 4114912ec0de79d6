#pragma once
// MKAnnotation: something a map marks with a pin: where it is, and the title written by it.
#include <optional>
#include <string>
#include "corelocation/CLLocation.h"

class MKAnnotation {
public:
    virtual ~MKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};
