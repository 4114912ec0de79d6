/*
 * Shows a placemark in a grouped table, with either its map or its address first, as chosen at
 * initialization. Each table callback turns the section number into a kind of section through
 * sectionAt, so row counts, headers, heights and cells agree on the order. Rows are driven by
 * fixed label lists: the label is shown as text and also selects the value to read. The screen
 * serves as the map's annotation as well, so coordinate() feeds the pin, the map region and the
 * web link alike. Missing placemark data becomes a placeholder text, an empty one or the
 * coordinate 0,0.
 */
#include "reminders/BV_PlacemarkViewController.h"
#include <cmath>
#include <cstdio>
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "mapkit/MKMapView.h"
#include "uikit/CALayer.h"
#include "uikit/NSURL.h"
#include "uikit/UIApplication.h"
#include "uikit/UIDevice.h"
#include "uikit/UILabel.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"

namespace {

constexpr const char* kCellIdentifier = "Cell";
// Used for both the map's frame and its row, which must stay equal for the map to fill the row
// without overlapping the next.
constexpr CGFloat kMapHeight = 240;
// Where "View in Maps" sends the coordinate: our web map.
constexpr const char* kWebMapAddress = "https://maps.quillbook.example/maps";

// These strings are keys as well as captions: doubleForObjectAndSelector compares against them, so
// a label changed here alone would show "N/A".
const std::vector<std::string>& locationLabels() {
    static const std::vector<std::string> labels{"coordinate.latitude", "coordinate.longitude", "altitude",
                                                 "horizontalAccuracy",  "verticalAccuracy",     "course",
                                                 "speed",               "timestamp"};
    return labels;
}
const std::vector<std::string>& regionLabels() {
    static const std::vector<std::string> labels{"center.latitude", "center.longitude", "radius", "identifier"};
    return labels;
}
// The order must match the array of fields in cellForAddressDictionaryIndex, which is read by the
// same index.
const std::vector<std::string>& addressLabels() {
    static const std::vector<std::string> labels{"name",        "thoroughfare",       "subThoroughfare",
                                                 "locality",    "subLocality",        "administrativeArea",
                                                 "subAdministrativeArea", "postalCode", "ISOcountryCode",
                                                 "country"};
    return labels;
}

// A row past the end of its list shows the last entry.
size_t clampedIndex(long index, size_t count) {
    if (index < 0) return 0;
    return std::min(size_t(index), count - 1);
}

} // namespace

// The flag fixes the section order, and with it what section 0 is, for every later table callback.
void BV_PlacemarkViewController::initWithPlacemarkPreferCoord(const Ref<CLPlacemark>& p, bool flag) {
    initWithStyle(UITableViewStyleGrouped);
    placemark = p;
    preferCoord = flag;
}

// Without a placemark or a location this is 0,0, a real point on the map, so callers can't tell a
// missing place from that one.
CLLocationCoordinate2D BV_PlacemarkViewController::coordinate() const {
    return placemark && placemark->location ? placemark->location->coordinate : CLLocationCoordinate2D{0, 0};
}

// The street name, or no value when the placemark is missing or has none.
std::optional<std::string> BV_PlacemarkViewController::title() const {
    return placemark ? placemark->thoroughfare : std::nullopt;
}

void BV_PlacemarkViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    setTitle(NSLocalizedString("Placemark Details"));
}

// The two orders hold the same five kinds, so a kind added to one must go into the other and into
// the clamp count. Section 0 is the map when preferCoord is set and the address otherwise.
BV_PlacemarkViewController::Section BV_PlacemarkViewController::sectionAt(long section) const {
    static const Section coordinateFirst[] = {SectionMap, SectionLocation, SectionRegion, SectionAddress, SectionLink};
    static const Section addressFirst[] = {SectionAddress, SectionRegion, SectionLocation, SectionMap, SectionLink};
    const size_t i = clampedIndex(section, 5);
    return preferCoord ? coordinateFirst[i] : addressFirst[i];
}

// Only the first section shows: the map (coordinate first) or the address.
long BV_PlacemarkViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// Counts come from the label lists, so a label added there adds a row without a change here.
long BV_PlacemarkViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    switch (sectionAt(section)) {
    case SectionMap: return 1;
    case SectionLocation: return long(locationLabels().size());
    case SectionRegion: return long(regionLabels().size());
    case SectionAddress: return long(addressLabels().size());
    case SectionLink: return 1;
    }
    return 0;
}

std::optional<std::string> BV_PlacemarkViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    switch (sectionAt(section)) {
    // The map goes without a header text when it leads the table.
    case SectionMap: return std::string(preferCoord ? "" : "Map");
    case SectionLocation: return std::string("location - (CLLocation)");
    case SectionRegion: return std::string("region - (CLRegion)");
    case SectionAddress: return std::string("addressDictionary - (NSDictionary)");
    case SectionLink: return std::string();
    }
    return std::string();
}

Ref<UITableViewCell> BV_PlacemarkViewController::tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    switch (sectionAt(indexPath.section)) {
    case SectionMap: return cellForMapView();
    case SectionLocation: return cellForLocationIndex(indexPath.row);
    case SectionRegion: return cellForRegionIndex(indexPath.row);
    case SectionAddress: return cellForAddressDictionaryIndex(indexPath.row);
    case SectionLink: return cellForMapURL();
    }
    return blankCell();
}

CGFloat BV_PlacemarkViewController::tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    return sectionAt(indexPath.section) == SectionMap ? kMapHeight : tableView.rowHeight();
}

// Rows of other kinds ignore the tap. The link row is deselected even when no URL could be made,
// so it doesn't stay highlighted.
void BV_PlacemarkViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    if (sectionAt(indexPath.section) != SectionLink) return;
    if (std::optional<NSURL> url = NSURL::URLWithString(mapURLString())) UIApplication::sharedApplication().openURL(*url);
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

std::string BV_PlacemarkViewController::mapURLString() const {
    const CLLocationCoordinate2D c = coordinate();
    char ll[80];
    // Six decimals each, so 48.5 and 2.25 give "48.500000,2.250000". The widest valid pair,
    // "-90.000000,-180.000000", takes 22 characters and fits the buffer.
    std::snprintf(ll, sizeof ll, "%f,%f", c.latitude, c.longitude);
    return std::string(kWebMapAddress) + "?ll=" +
           NSString::stringByAddingPercentEscapesUsingEncoding(ll, NSUTF8StringEncoding).value_or("");
}

// Built on first use and then kept, so the map isn't created again each time its row is asked for.
// Its width and region are those of that first call. The controller must already be owned by a
// shared pointer, because shared_from_this is used for the pin.
Ref<UITableViewCell> BV_PlacemarkViewController::cellForMapView() {
    if (mapCell) return mapCell;
    const bool tablet = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    // The margin is taken off the view's width: 320 points leave 300 on a phone, and 768 leave 678
    // on a tablet.
    const CGFloat width = view()->bounds().size.width - (tablet ? 90 : 20);
    Ref<MKMapView> map = MKMapView::initWithFrame(CGRectMake(0, 0, width, kMapHeight));
    // The region spans 200 by 200 metres around the placemark.
    map->setRegion(MKCoordinateRegionMakeWithDistance(coordinate(), 200, 200));
    // Clipping to the layer is what makes the rounded corners cut the map's content.
    map->layer()->masksToBounds = true;
    map->layer()->cornerRadius = 10;
    map->mapType = MKMapTypeStandard;
    // A drag can't move the map away from the placemark.
    map->scrollEnabled = false;
    // The screen is the pin; the map holds it weakly, so the cell the screen keeps makes no cycle.
    map->addAnnotation(std::dynamic_pointer_cast<BV_PlacemarkViewController>(shared_from_this()));
    mapCell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kCellIdentifier);
    mapCell->contentView()->addSubview(map);
    return mapCell;
}

// A new cell for each call, not one taken from the table's reuse queue, so no text of another row
// can linger in it. The style gives a caption and a detail label, which the value rows fill.
Ref<UITableViewCell> BV_PlacemarkViewController::blankCell() {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kCellIdentifier);
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    return cell;
}

// Keeps the default selection style, unlike blankCell, because this row reacts to a tap.
Ref<UITableViewCell> BV_PlacemarkViewController::cellForMapURL() {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    cell->textLabel()->setText(NSLocalizedString("View in Maps"));
    cell->textLabel()->textAlignment = UITextAlignmentCenter;
    return cell;
}

Ref<UITableViewCell> BV_PlacemarkViewController::cellForAddressDictionaryIndex(long index) {
    Ref<UITableViewCell> cell = blankCell();
    const size_t i = clampedIndex(index, addressLabels().size());
    cell->textLabel()->setText(addressLabels()[i]);
    std::optional<std::string> value;
    if (placemark) {
        const CLPlacemark& p = *placemark;
        // Pointers avoid copying ten optional strings to show one. Index 3, for example, pairs the
        // caption "locality" with p.locality. The clamp above keeps i inside this array as long as
        // it has as many entries as the label list.
        const std::optional<std::string>* parts[] = {&p.name, &p.thoroughfare, &p.subThoroughfare, &p.locality,
                                                     &p.subLocality, &p.administrativeArea, &p.subAdministrativeArea,
                                                     &p.postalCode, &p.ISOcountryCode, &p.country};
        value = *parts[i];
    }
    // A field the placemark lacks leaves the caption with an empty value.
    cell->detailTextLabel()->setText(value.value_or(""));
    return cell;
}

Ref<UITableViewCell> BV_PlacemarkViewController::cellForLocationIndex(long index) {
    Ref<UITableViewCell> cell = blankCell();
    const size_t i = clampedIndex(index, locationLabels().size());
    const std::string& label = locationLabels()[i];
    cell->textLabel()->setText(label);
    const Ref<CLLocation> location = placemark ? placemark->location : nullptr;
    if (!location) cell->detailTextLabel()->setText("location is nil.");
    else if (label == "timestamp") cell->detailTextLabel()->setText(location->timestamp.description());
    else cell->detailTextLabel()->setText(displayStringForDouble(doubleForObjectAndSelector(*location, label)));
    return cell;
}

Ref<UITableViewCell> BV_PlacemarkViewController::cellForRegionIndex(long index) {
    Ref<UITableViewCell> cell = blankCell();
    const size_t i = clampedIndex(index, regionLabels().size());
    const std::string& label = regionLabels()[i];
    cell->textLabel()->setText(label);
    const Ref<CLRegion> region = placemark ? placemark->region : nullptr;
    if (!region) cell->detailTextLabel()->setText("region is nil.");
    else if (label == "identifier") cell->detailTextLabel()->setText(region->identifier);
    else cell->detailTextLabel()->setText(displayStringForDouble(doubleForObjectAndSelector(*region, label)));
    return cell;
}

// NaN is the lookups' sign for an unknown label and becomes "N/A". Other values get six decimals,
// so 12.5 reads "12.500000", and negative ones are shown as they are.
std::string BV_PlacemarkViewController::displayStringForDouble(double value) {
    if (std::isnan(value)) return "N/A";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", value);
    return buf;
}

// Maps a label to its field by exact text. NaN serves as "no such number" because 0 and negative
// values can be genuine readings.
double BV_PlacemarkViewController::doubleForObjectAndSelector(const CLLocation& l, const std::string& selector) {
    if (selector == "coordinate.latitude") return l.coordinate.latitude;
    if (selector == "coordinate.longitude") return l.coordinate.longitude;
    if (selector == "altitude") return l.altitude;
    if (selector == "horizontalAccuracy") return l.horizontalAccuracy;
    if (selector == "verticalAccuracy") return l.verticalAccuracy;
    if (selector == "course") return l.course;
    if (selector == "speed") return l.speed;
    return NAN;
}

// The region's counterpart, chosen by overload on the object's type; it knows the three numeric
// labels of regionLabels.
double BV_PlacemarkViewController::doubleForObjectAndSelector(const CLRegion& r, const std::string& selector) {
    if (selector == "center.latitude") return r.center.latitude;
    if (selector == "center.longitude") return r.center.longitude;
    if (selector == "radius") return r.radius;
    return NAN;
}
