#pragma once
// PlacemarksListViewController: the older list of the places a geocode found, titled
// "CLPlacemarks"; its texts are not translated and a row's detail button opens the older
// details screen.
#include "Classes/reminder/PlacemarkViewController.h"
#include "reminders/BV_PlacemarksListViewController.h"

using PlacemarksListViewControllerDelegate = BV_PlacemarksListViewControllerDelegate;

class PlacemarksListViewController : public BV_PlacemarksListViewController {
protected:
    std::string listTitle() const override { return "CLPlacemarks"; }
    std::string emptyListText() const override { return "No Placemarks.."; }
    Ref<BV_PlacemarkViewController> makeDetailsScreen() const override {
        return std::make_shared<PlacemarkViewController>();
    }
};
