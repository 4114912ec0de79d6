#pragma once
// PlacemarkViewController: the older place details, the place on a small map; its title
// "CLPlacemark Details" and its link row "View in Maps" are not translated.
#include "reminders/BV_PlacemarkViewController.h"

class PlacemarkViewController : public BV_PlacemarkViewController {
protected:
    std::string detailsTitle() const override { return "CLPlacemark Details"; }
    std::string linkTitle() const override { return "View in Maps"; }
};
