#include "corelocation/CLPlacemark.h"

void CLPlacemark::updateAddressDictionary() {
    addressDictionary.clear();
    auto put = [&](const char* key, const std::optional<std::string>& v) {
        if (v && !v->empty()) addressDictionary[key] = *v;
    };
    std::optional<std::string> street;
    if (thoroughfare) street = subThoroughfare ? *thoroughfare + " " + *subThoroughfare : *thoroughfare;
    put("Name", name);
    put("Street", street);
    put("Thoroughfare", thoroughfare);
    put("SubThoroughfare", subThoroughfare);
    put("City", locality);
    put("SubLocality", subLocality);
    put("State", administrativeArea);
    put("SubAdministrativeArea", subAdministrativeArea);
    put("ZIP", postalCode);
    put("Country", country);
    put("CountryCode", ISOcountryCode);
}
