#pragma once
// StructuredLocationViewController: the older place picker. It lists the people of the
// application's shared address book, titles the location with a picked place's name, shows
// the last place taken (its full address) in the location row, and writes each geocode's
// outcome to the log.
#include <string>
#include <vector>
#include "reminders/BV_StructuredLocationViewController.h"

using StructuredLocationViewControllerDelegate = BV_StructuredLocationViewControllerDelegate;

class StructuredLocationViewController : public BV_StructuredLocationViewController {
public:
    // The log text of a geocode's places: one line per place, its full address and coordinate.
    static std::string placemarksDescription(const std::vector<Ref<CLPlacemark>>& placemarks);

protected:
    void configurePeoplePicker(ABPeoplePickerNavigationController& picker) override;
    std::string pickedPlacemarkTitle(const CLPlacemark& picked) const override;
    std::string locationRowTitle() const override;
    void geocodeCompleted(const std::vector<Ref<CLPlacemark>>& placemarks, const NSError* error) override;
    Ref<BV_PlacemarksListViewController> makePlacemarksList() const override;
};
