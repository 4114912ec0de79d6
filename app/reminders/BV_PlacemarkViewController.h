#pragma once
// BV_PlacemarkViewController: one geocoded place on a small map. The screen is the map's
// annotation: its pin stands at the placemark's coordinate (0, 0 without a location) titled
// with the street. Only the map section shows; the location, region, address and "View in
// Maps" sections stay defined for the address-first order, which no screen uses.
#include <optional>
#include <string>
#include "corelocation/CLPlacemark.h"
#include "foundation/Ref.h"
#include "mapkit/MKAnnotation.h"
#include "uikit/UITableViewController.h"

class UITableViewCell;

class BV_PlacemarkViewController : public UITableViewController, public MKAnnotation {
public:
    void initWithPlacemarkPreferCoord(const Ref<CLPlacemark>& placemark, bool preferCoord);
    void initWithPlacemark(const Ref<CLPlacemark>& placemark) { initWithPlacemarkPreferCoord(placemark, false); }
    void init() override { initWithPlacemarkPreferCoord(nullptr, false); }

    // The annotation.
    CLLocationCoordinate2D coordinate() const override;
    std::optional<std::string> title() const override;

    void viewDidLoad() override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The sections as the screen defines them, in the order of the flag.
    enum Section { SectionMap, SectionLocation, SectionRegion, SectionAddress, SectionLink };
    Section sectionAt(long section) const;

    Ref<UITableViewCell> cellForMapView();
    Ref<UITableViewCell> cellForMapURL();
    Ref<UITableViewCell> blankCell();
    Ref<UITableViewCell> cellForAddressDictionaryIndex(long index);
    Ref<UITableViewCell> cellForLocationIndex(long index);
    Ref<UITableViewCell> cellForRegionIndex(long index);
    static std::string displayStringForDouble(double value);
    // A number property of a location or region by name; NaN for a name it lacks.
    static double doubleForObjectAndSelector(const CLLocation& object, const std::string& selector);
    static double doubleForObjectAndSelector(const CLRegion& object, const std::string& selector);
    // The web-map address of the placemark's coordinate ("/maps?ll=LAT,LON").
    std::string mapURLString() const;

    Ref<CLPlacemark> placemark;
    bool preferCoord = false;
    Ref<UITableViewCell> mapCell;
};
