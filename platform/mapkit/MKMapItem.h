#pragma once
// MKMapItem: a place to show in the maps application. Opening the maps application is recorded
// like openURL: a line in the device's Outbox/opened-urls.txt and a notice.
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "corelocation/CLLocation.h"
#include "foundation/Ref.h"

class MKMapItem {
public:
    static Ref<MKMapItem> mapItemForCurrentLocation();
    std::optional<std::string> name;
    std::optional<CLLocationCoordinate2D> coordinate;
    bool isCurrentLocation = false;

    static bool openMapsWithItemsLaunchOptions(const std::vector<Ref<MKMapItem>>& mapItems,
                                               const std::map<std::string, std::string>& launchOptions);
    bool openInMapsWithLaunchOptions(const std::map<std::string, std::string>& launchOptions);
};
