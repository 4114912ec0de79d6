/*
 * Fills in the place picker's hooks: the address book, the texts for a place and the screen that
 * lists geocode results. The location row and the log share one address format, with the country
 * included. A geocode's outcome is only logged here, its places passing through
 * placemarksDescription.
 */
#include "Classes/reminder/StructuredLocationViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/reminder/PlacemarksListViewController.h"
#include "addressbookui/ABAddressFormatting.h"
#include "coredata/CoreDataErrors.h"
#include "foundation/NSLog.h"
#include "foundation/NSString.h"

void StructuredLocationViewController::configurePeoplePicker(ABPeoplePickerNavigationController& picker) {
    // Without an application delegate the picker keeps the address book it has.
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) picker.addressBook = app->addressBook;
}

std::string StructuredLocationViewController::pickedPlacemarkTitle(const CLPlacemark& picked) const {
    return picked.name.value_or("");
}

std::string StructuredLocationViewController::locationRowTitle() const {
    return placemark ? ABCreateStringWithAddressDictionary(placemark->addressDictionary, true) : "";
}

std::string StructuredLocationViewController::placemarksDescription(const std::vector<Ref<CLPlacemark>>& placemarks) {
    std::string text = "(";
    for (size_t i = 0; i < placemarks.size(); ++i) {
        const Ref<CLPlacemark>& place = placemarks[i];
        if (!place) continue;
        text += i ? ",\n    \"" : "\n    \"";
        std::string address = ABCreateStringWithAddressDictionary(place->addressDictionary, true);
        // Each line break becomes ", " so that a place stays on one line; the search resumes two
        // characters on, past the inserted text.
        for (size_t at = address.find('\n'); at != std::string::npos; at = address.find('\n', at + 2))
            address.replace(at, 1, ", ");
        text += address;
        // Sign and eight decimals are written out: 47.5 and -122.25 give " @
        // <+47.50000000,-122.25000000>". A place without a location shows its address alone.
        if (place->location)
            text += stringWithFormat(" @ <%+.8f,%+.8f>", place->location->coordinate.latitude,
                                     place->location->coordinate.longitude);
        text += "\"";
    }
    // An empty list gives "()".
    return text + (placemarks.empty() ? ")" : "\n)");
}

void StructuredLocationViewController::geocodeCompleted(const std::vector<Ref<CLPlacemark>>& placemarks,
                                                        const NSError* error) {
    NSLog("geocodeAddressString:completionHandler: Completion Handler called!");
    // An error takes precedence: places that came with it are not logged.
    if (error) NSLogf("Geocode failed with error: %@", NSErrorDescription(*error));
    else NSLogf("Received placemarks: %@", placemarksDescription(placemarks));
}

Ref<BV_PlacemarksListViewController> StructuredLocationViewController::makePlacemarksList() const {
    return std::make_shared<PlacemarksListViewController>();
}
