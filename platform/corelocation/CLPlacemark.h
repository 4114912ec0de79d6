#pragma once
// CLPlacemark: a place the geocoder found: its location and region, its address as a dictionary
// with the address book's keys (Street, City, State, ZIP, Country, CountryCode), and the parts
// one by one.
#include <map>
#include <optional>
#include <string>
#include "corelocation/CLLocation.h"
#include "corelocation/CLRegion.h"
#include "foundation/Ref.h"

class CLPlacemark {
public:
    Ref<CLLocation> location;
    Ref<CLRegion> region;
    std::map<std::string, std::string> addressDictionary;

    std::optional<std::string> name;
    std::optional<std::string> thoroughfare;    // street
    std::optional<std::string> subThoroughfare; // house number
    std::optional<std::string> locality;        // city
    std::optional<std::string> subLocality;
    std::optional<std::string> administrativeArea; // state
    std::optional<std::string> subAdministrativeArea;
    std::optional<std::string> postalCode;
    std::optional<std::string> ISOcountryCode;
    std::optional<std::string> country;

    // Fills addressDictionary from the parts above (absent parts leave their keys out).
    void updateAddressDictionary();
};
