#include "corelocation/CLPlacemark.h"

void CLPlacemark::updateAddressDictionary() {
    addressDictionary.clear();
    std::optional<std::string> street;
    if (thoroughfare) street = subThoroughfare ? *thoroughfare + " " + *subThoroughfare : *thoroughfare;
    // In the keys' sorted order, so that each part goes in at the end without a search.
    const std::pair<const char*, const std::optional<std::string>*> parts[] = {
        {"City", &locality},
        {"Country", &country},
        {"CountryCode", &ISOcountryCode},
        {"State", &administrativeArea},
        {"Street", &street},
        {"ZIP", &postalCode},
    };
    for (const auto& [key, value] : parts)
        if (*value && !(*value)->empty()) addressDictionary.emplace_hint(addressDictionary.end(), key, **value);
}
