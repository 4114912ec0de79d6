#include "corelocation/CLGeocoder.h"

void CLGeocoder::geocodeAddressStringCompletionHandler(const std::string&, CLGeocodeCompletionHandler) {}
void CLGeocoder::geocodeAddressDictionaryCompletionHandler(const std::map<std::string, std::string>&,
                                                           CLGeocodeCompletionHandler) {}
void CLGeocoder::cancelGeocode() {}
bool CLGeocoder::isGeocoding() const { return false; }
std::vector<Ref<CLPlacemark>> CLGeocoder::placemarksForAddressString(const std::string&) { return {}; }
std::vector<Ref<CLPlacemark>> CLGeocoder::placemarksForAddressDictionary(const std::map<std::string, std::string>&) {
    return {};
}
void CLGeocoder::scriptAnswers(std::vector<CLGeocoderScriptedAnswer>) {}
void CLGeocoder::clearScriptedAnswers() {}
