#pragma once
// The place of a location alert: the user types an address, or picks a contact's address, and
// the geocoder's places are listed for the user to pick one. Done hands the place (none when none
// was ever made) and the alarm back to the delegate; Cancel reports nothing. The picker works on
// a copy of the alarm its opener gives, so nothing reaches the reminder but through the
// delegate. A typed address changes no place until one of its results is picked.
//
// Opening: initWithStyle(grouped), theDelegate, theAlarm when the reminder has alarms, presented
// as the root of a new navigation controller.
#include <optional>
#include <string>
#include <vector>
#include "addressbookui/ABPeoplePickerNavigationController.h"
#include "corelocation/CLGeocoder.h"
#include "corelocation/CLLocationManagerDelegate.h"
#include "corelocation/CLPlacemark.h"
#include "eventkit/EKAlarm.h"
#include "eventkit/EKStructuredLocation.h"
#include "foundation/Ref.h"
#include "reminders/BV_PlacemarksListViewController.h"
#include "uikit/UIActivityIndicatorView.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextField.h"

struct NSError;
class BV_StructuredLocationViewController;

class BV_StructuredLocationViewControllerDelegate {
public:
    virtual ~BV_StructuredLocationViewControllerDelegate() = default;
    virtual void structuredLocationViewControllerDidFinishSelectLocationForAlarm(
        BV_StructuredLocationViewController& sender, const Ref<EKStructuredLocation>& location,
        const Ref<EKAlarm>& alarm) {
        (void)sender; (void)location; (void)alarm;
    }
};

class BV_StructuredLocationViewController : public UITableViewController,
                                            public ABPeoplePickerNavigationControllerDelegate,
                                            public UITextFieldDelegate,
                                            public BV_PlacemarksListViewControllerDelegate,
                                            public CLLocationManagerDelegate {
public:
    static constexpr const char* kCellsNibName = "ForwardViewControllerCells";

    void viewDidLoad() override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                       NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;

    bool textFieldShouldReturn(UITextField& textField) override;
    void addAction();
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& peoplePicker) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(ABPeoplePickerNavigationController& peoplePicker,
                                                                            const ABRecordRef& person) override;
    // Geocodes the person's FIRST address, whichever was tapped; answers NO.
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;
    void doneAction();
    void cancelAction();
    void placemarksListViewControllerDidFinishSelectPlaceMark(BV_PlacemarksListViewController& sender,
                                                              const Ref<CLPlacemark>& placemark) override;

    void performStringGeocode();
    void performDictionaryGeocodeForDictionary(const ABDictionary& address);
    void displayPlacemarks(const std::vector<Ref<CLPlacemark>>& placemarks);
    void displayError(const NSError& error);
    void lockUI();
    void unlockUI();
    void showSpinner(UIView& whichSpinner);
    void showSpinnerWithShowState(UIView& whichSpinner, bool show);
    // The alert texts of a geocode failure ("kCLErrorGeocodeFoundNoResult" for 8 and 9, ...).
    static std::string errorMessage(const NSError& error);

    BV_StructuredLocationViewControllerDelegate* theDelegate = nullptr;
    Ref<EKAlarm> theAlarm;
    Ref<EKStructuredLocation> location;
    Ref<CLPlacemark> placemark;
    Ref<UITableViewCell> searchStringCell;
    Ref<UITextField> searchStringTextField;
    Ref<UIActivityIndicatorView> spinner;

protected:
    // Sets up the people picker before it is shown.
    virtual void configurePeoplePicker(ABPeoplePickerNavigationController& picker) { (void)picker; }
    // The title a picked place gives the location.
    virtual std::string pickedPlacemarkTitle(const CLPlacemark& picked) const;
    // The text of the location row.
    virtual std::string locationRowTitle() const;
    // Called first when a geocode ends, with its places or its error.
    virtual void geocodeCompleted(const std::vector<Ref<CLPlacemark>>& placemarks, const NSError* error) {
        (void)placemarks; (void)error;
    }
    virtual Ref<BV_PlacemarksListViewController> makePlacemarksList() const;

private:
    void startGeocode(const std::function<void(const Ref<CLGeocoder>&)>& begin);
    void geocodeFinished(const std::vector<Ref<CLPlacemark>>& placemarks, const NSError* error);
    Ref<CLGeocoder> geocoder_;
    // The place held before a contact's address replaced it, until that address's geocode ends.
    std::optional<Ref<EKStructuredLocation>> locationBeforeContact_;
};
