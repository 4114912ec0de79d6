/*
 * Shows a list of places as table rows and lets the user pick one or look at its details. The
 * initialisers store the places and the flag for which text comes first, and the row callbacks
 * read both each time the table asks. Selection runs through two callbacks that share the
 * navigation item's right button: the will-select step sets or clears it, and the did-select step,
 * which UIKit calls next, reads it to decide whether the row stays selected. Done then looks up
 * the selected row, reports its place and pops the screen.
 */
#include "reminders/BV_PlacemarksListViewController.h"

#include "addressbookui/ABAddressFormatting.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "reminders/BV_PlacemarkViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

void BV_PlacemarksListViewController::initWithPlacemarksPreferCoord(const std::vector<Ref<CLPlacemark>>& found,
                                                                    bool coordinateFirst) {
    UITableViewController::initWithStyle(UITableViewStyleGrouped);
    placemarks = found;
    preferCoord = coordinateFirst;
}

void BV_PlacemarksListViewController::initWithPlacemarks(const std::vector<Ref<CLPlacemark>>& found) {
    initWithPlacemarksPreferCoord(found, false);
}

void BV_PlacemarksListViewController::init() { initWithPlacemarks({}); }

void BV_PlacemarksListViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    setTitle(listTitle());
    BV_PlacemarksListViewController* self = this;
    // Made once and kept in the field, since the selection code shows and removes the same button
    // repeatedly.
    doneButton = UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->doneAction(); }, this);
    // By default UIKit clears the selection whenever the table reappears. Coming back from the
    // details screen would then leave Done showing with no row selected.
    clearsSelectionOnViewWillAppear = false;
}

std::string BV_PlacemarksListViewController::listTitle() const { return NSLocalizedString("Placemarks"); }

std::string BV_PlacemarksListViewController::emptyListText() const { return NSLocalizedString("No Placemarks.."); }

Ref<BV_PlacemarkViewController> BV_PlacemarksListViewController::makeDetailsScreen() const {
    return std::make_shared<BV_PlacemarkViewController>();
}

// Four decimals, padded with zeros: latitude 52.52 and longitude 13.405 give "φ:52.5200,
// λ:13.4050".
std::string BV_PlacemarksListViewController::coordinateText(const CLLocationCoordinate2D& coordinate) {
    return stringWithFormat("\u03c6:%.4F, \u03bb:%.4F", coordinate.latitude, coordinate.longitude);
}

std::string BV_PlacemarksListViewController::addressText(const CLPlacemark& placemark) {
    return ABCreateStringWithAddressDictionary(placemark.addressDictionary, false);
}

long BV_PlacemarksListViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// An empty list still reports one row, which carries the empty-list text; three places give three
// rows.
long BV_PlacemarksListViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return placemarks.empty() ? 1 : long(placemarks.size());
}

Ref<UITableViewCell> BV_PlacemarksListViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                   NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    // Cells are reused, so the detail text and accessory are reset here too; a cell that last
    // showed a place would otherwise keep them.
    if (placemarks.empty()) {
        cell->textLabel()->setText(emptyListText());
        cell->detailTextLabel()->setText("");
        cell->accessoryType = UITableViewCellAccessoryNone;
        return cell;
    }
    cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    const size_t row = size_t(indexPath.row);
    // An index past the end is treated like a null entry, so the vector is not read out of range.
    const Ref<CLPlacemark>& place = row < placemarks.size() ? placemarks[row] : nullptr;
    if (!place) return cell;
    // A place without a location gets an empty coordinate text, which becomes the main text when
    // coordinates come first.
    const std::string coordinate = place->location ? coordinateText(place->location->coordinate) : "";
    const std::string address = addressText(*place);
    cell->textLabel()->setText(preferCoord ? coordinate : address);
    cell->detailTextLabel()->setText(preferCoord ? address : coordinate);
    return cell;
}

std::optional<NSIndexPath> BV_PlacemarksListViewController::tableViewWillSelectRowAtIndexPath(UITableView& tableView,
                                                                                            NSIndexPath indexPath) {
    if (placemarks.empty()) return std::nullopt; // the "No Placemarks.." row picks nothing
    // This runs before the table changes its selection, so the selected row read here is still the
    // previous one. With row 2 selected, a tap on row 2 takes the first branch and a tap on row 0
    // the second.
    const std::optional<NSIndexPath> selected = tableView.indexPathForSelectedRow();
    if (selected && selected->section == indexPath.section && selected->row == indexPath.row) {
        navigationItem()->setRightBarButtonItem(nullptr);
        tableView.reloadData();
    } else {
        navigationItem()->setRightBarButtonItem(doneButton);
    }
    return indexPath;
}

// A missing Done button means the will-select step saw a second tap on the selected row. That step
// still returned the index path, so the table selects the row again and it has to be deselected
// here.
void BV_PlacemarksListViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    if (!navigationItem()->rightBarButtonItem()) tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

void BV_PlacemarksListViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&,
                                                                                      NSIndexPath indexPath) {
    // Also covers the empty list, whose single row has no place behind it. The negative test comes
    // before the cast, which would turn -1 into a huge index.
    if (indexPath.row < 0 || size_t(indexPath.row) >= placemarks.size()) return;
    const Ref<BV_PlacemarkViewController> details = makeDetailsScreen();
    // The factory only constructs the screen, so an override of it need not pass the place; it is
    // set here, before the push.
    details->initWithPlacemarkPreferCoord(placemarks[size_t(indexPath.row)], preferCoord);
    if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(details, true);
}

void BV_PlacemarksListViewController::doneAction() {
    const std::optional<NSIndexPath> selected = tableView()->indexPathForSelectedRow();
    // Without a selected row that maps to a place, nothing is reported and the screen stays open.
    if (!selected || selected->row < 0 || size_t(selected->row) >= placemarks.size()) return;
    // The delegate is told before the pop, while this screen is still on the navigation stack.
    if (theDelegate) theDelegate->placemarksListViewControllerDidFinishSelectPlaceMark(*this, placemarks[size_t(selected->row)]);
    if (UINavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
