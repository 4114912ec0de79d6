#include "mapkit/MKMapItem.h"

Ref<MKMapItem> MKMapItem::mapItemForCurrentLocation() {
    auto item = std::make_shared<MKMapItem>();
    item->isCurrentLocation = true;
    return item;
}
bool MKMapItem::openMapsWithItemsLaunchOptions(const std::vector<Ref<MKMapItem>>&,
                                               const std::map<std::string, std::string>&) {
    return false;
}
bool MKMapItem::openInMapsWithLaunchOptions(const std::map<std::string, std::string>& options) {
    return openMapsWithItemsLaunchOptions({std::make_shared<MKMapItem>(*this)}, options);
}
