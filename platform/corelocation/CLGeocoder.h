#pragma once
// CLGeocoder: turns an address, typed or from a contact, into places. It works offline over the
// GeoNames cities (GeoNamesCityIndex): parts of the text match city names, ignoring case and
// diacritics; a named country or state ranks its cities first, then population decides; at most
// ten places. A street part fills thoroughfare and subThoroughfare, a postal code postalCode (as
// typed); the coordinate is the city's. A typed postal code is one of the forms its countries
// write (PostalCodeForms), and the city is one of those countries': a code no country of the
// city writes so finds nothing. A contact's postal code only ranks its countries' cities first.
// The search runs off the main thread; the completion runs on the main run loop. Nothing found:
// kCLErrorDomain, kCLErrorGeocodeFoundNoResult.
//
// Tests script answers (places or errors, such as 9 and 10) that the next geocodes give instead.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "corelocation/CLError.h"
#include "corelocation/CLPlacemark.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"

using CLGeocodeCompletionHandler =
    std::function<void(const std::vector<Ref<CLPlacemark>>& placemarks, const NSError* error)>;

struct CLGeocoderScriptedAnswer {
    std::vector<Ref<CLPlacemark>> placemarks;
    std::optional<NSError> error;
};

class CLGeocoder : public std::enable_shared_from_this<CLGeocoder> {
public:
    static constexpr size_t kMaximumResults = 10;

    void geocodeAddressStringCompletionHandler(const std::string& addressString,
                                               CLGeocodeCompletionHandler completionHandler);
    // An address dictionary with the address book's keys; missing keys are left out, and a
    // dictionary without any usable part finds nothing.
    void geocodeAddressDictionaryCompletionHandler(const std::map<std::string, std::string>& addressDictionary,
                                                   CLGeocodeCompletionHandler completionHandler);
    // The completion of a geocode still running comes with kCLErrorGeocodeCanceled.
    void cancelGeocode();
    bool isGeocoding() const;

    // The same search as the geocoder runs, on the calling thread (no completion, no main loop).
    static std::vector<Ref<CLPlacemark>> placemarksForAddressString(const std::string& addressString);
    static std::vector<Ref<CLPlacemark>> placemarksForAddressDictionary(
        const std::map<std::string, std::string>& addressDictionary);

    // Scripting for tests: each geocode takes the first answer left, in order; none left: the
    // real search.
    static void scriptAnswers(std::vector<CLGeocoderScriptedAnswer> answers);
    static void clearScriptedAnswers();

private:
    void start(std::function<std::vector<Ref<CLPlacemark>>()> search, CLGeocodeCompletionHandler completion);
    struct Running;
    std::shared_ptr<Running> running_;
};
