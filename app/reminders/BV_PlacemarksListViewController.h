#pragma once
// The places a geocode found, one row each (coordinate and address, or the two swapped), with a
// detail button that opens the place's details. A tap selects a row and shows Done; a tap on the
// selected row clears the selection and hides Done, so Done never shows without a selected row.
// Done hands the selected place to the delegate and goes back.
#include <string>
#include <vector>
#include "corelocation/CLPlacemark.h"
#include "foundation/Ref.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITableViewController.h"

class BV_PlacemarksListViewController;
class BV_PlacemarkViewController;

class BV_PlacemarksListViewControllerDelegate {
public:
    virtual ~BV_PlacemarksListViewControllerDelegate() = default;
    virtual void placemarksListViewControllerDidFinishSelectPlaceMark(BV_PlacemarksListViewController& sender,
                                                                      const Ref<CLPlacemark>& placemark) {
        (void)sender; (void)placemark;
    }
};

class BV_PlacemarksListViewController : public UITableViewController {
public:
    // Grouped; coordinate-first shows the coordinate as the row's text and the address as its
    // detail.
    void initWithPlacemarksPreferCoord(const std::vector<Ref<CLPlacemark>>& placemarks, bool preferCoord);
    void initWithPlacemarks(const std::vector<Ref<CLPlacemark>>& placemarks);
    void init() override;
    // Title "Placemarks"; Done made, not shown.
    void viewDidLoad() override;
    void doneAction();

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // "φ:%.4F, λ:%.4F" of a coordinate.
    static std::string coordinateText(const CLLocationCoordinate2D& coordinate);
    // The place's address as the platform formats it, without the country.
    static std::string addressText(const CLPlacemark& placemark);

    BV_PlacemarksListViewControllerDelegate* theDelegate = nullptr;
    std::vector<Ref<CLPlacemark>> placemarks;
    bool preferCoord = false;
    Ref<UIBarButtonItem> doneButton;

protected:
    // The screen's title, the text of the single row without places, and the details screen a
    // row's detail button opens.
    virtual std::string listTitle() const;
    virtual std::string emptyListText() const;
    virtual Ref<BV_PlacemarkViewController> makeDetailsScreen() const;
};
