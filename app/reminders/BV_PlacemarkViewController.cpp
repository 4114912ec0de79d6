#include "reminders/BV_PlacemarkViewController.h"
#include <cmath>
#include "uikit/UITableViewCell.h"

void BV_PlacemarkViewController::initWithPlacemarkPreferCoord(const Ref<CLPlacemark>& p, bool flag) {
    initWithStyle(UITableViewStyleGrouped);
    placemark = p;
    preferCoord = flag;
}
CLLocationCoordinate2D BV_PlacemarkViewController::coordinate() const {
    return placemark && placemark->location ? placemark->location->coordinate : CLLocationCoordinate2D{0, 0};
}
std::optional<std::string> BV_PlacemarkViewController::title() const {
    return placemark ? placemark->thoroughfare : std::nullopt;
}
void BV_PlacemarkViewController::viewDidLoad() { UITableViewController::viewDidLoad(); }
long BV_PlacemarkViewController::numberOfSectionsInTableView(UITableView&) { return 1; }
long BV_PlacemarkViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 1; }
std::optional<std::string> BV_PlacemarkViewController::tableViewTitleForHeaderInSection(UITableView&, long) {
    return std::string();
}
Ref<UITableViewCell> BV_PlacemarkViewController::tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) {
    return blankCell();
}
CGFloat BV_PlacemarkViewController::tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) { return 240; }
void BV_PlacemarkViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) {}
BV_PlacemarkViewController::Section BV_PlacemarkViewController::sectionAt(long) const { return SectionMap; }
Ref<UITableViewCell> BV_PlacemarkViewController::cellForMapView() { return blankCell(); }
Ref<UITableViewCell> BV_PlacemarkViewController::cellForMapURL() { return blankCell(); }
Ref<UITableViewCell> BV_PlacemarkViewController::blankCell() {
    return std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
}
Ref<UITableViewCell> BV_PlacemarkViewController::cellForAddressDictionaryIndex(long) { return blankCell(); }
Ref<UITableViewCell> BV_PlacemarkViewController::cellForLocationIndex(long) { return blankCell(); }
Ref<UITableViewCell> BV_PlacemarkViewController::cellForRegionIndex(long) { return blankCell(); }
std::string BV_PlacemarkViewController::displayStringForDouble(double) { return "N/A"; }
double BV_PlacemarkViewController::doubleForObjectAndSelector(const CLLocation&, const std::string&) { return NAN; }
double BV_PlacemarkViewController::doubleForObjectAndSelector(const CLRegion&, const std::string&) { return NAN; }
std::string BV_PlacemarkViewController::mapURLString() const { return ""; }
