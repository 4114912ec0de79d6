/*
 * Finds a place for an alarm from a typed address or from a contact's address. Both sources go
 * through startGeocode, which locks the table, and their answers meet in geocodeFinished. That
 * leads either to an error message or to a pushed list of matches, and both ways unlock the table
 * on the main queue. The match picked from the list fills location, which the table shows and Done
 * hands to the delegate; Cancel reports nothing.
 */
#include "reminders/BV_StructuredLocationViewController.h"

#include <utility>

#include "addressbook/ABMultiValue.h"
#include "addressbook/ABPerson.h"
#include "addressbook/ABRecord.h"
#include "addressbookui/ABAddressFormatting.h"
#include "corelocation/CLError.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"

namespace {

// These numbers are the sections' positions in the table, so they must agree with the section
// count of 2.
enum { kSearchSection = 0, kAddSection = 1 };

} // namespace

void BV_StructuredLocationViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    setTitle(NSLocalizedString("Location"));
    tableView()->setRowHeight(44);
    BV_StructuredLocationViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancelAction(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->doneAction(); }, this));
    // From here location and the alarm's place are one object, so a later change to its title
    // shows in both. Without an alarm one is made, so that Done has one to hand over.
    if (theAlarm) location = theAlarm->structuredLocation;
    else theAlarm = EKAlarm::alarmWithRelativeOffset(10);
    // Editing mode is what shows the insert control on the add row. A table in editing mode
    // ignores taps on its rows unless the next setting allows them.
    setEditingAnimated(true, false);
    tableView()->allowsSelectionDuringEditing = true;
    const UINibObjects objects = loadNibNamedOwnerOptions(NSBundle::mainBundle(), kCellsNibName, this);
    // The first object of the interface file is taken as the address cell. If it gives no cell, a
    // plain one stands in, because the first row returns this cell without a test. The text field
    // may still be null and is tested wherever it is used.
    if (!objects.empty()) searchStringCell = std::dynamic_pointer_cast<UITableViewCell>(objects.front());
    if (!searchStringCell) searchStringCell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault);
    if (searchStringTextField) {
        if (location && !location->title.empty()) searchStringTextField->setText(location->title);
        else searchStringTextField->placeholder = NSLocalizedString("Enter an Address");
    }
}

// ---- table ----

long BV_StructuredLocationViewController::numberOfSectionsInTableView(UITableView&) { return 2; }

// The second row exists only while there is a location, so code that sets or clears location must
// reload the table.
long BV_StructuredLocationViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section == kSearchSection) return location ? 2 : 1;
    return 1;
}

Ref<UITableViewCell> BV_StructuredLocationViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                       NSIndexPath indexPath) {
    if (indexPath.section == kSearchSection && indexPath.row == 0) {
        // The field follows location, not the typing: a reload replaces typed text with the
        // place's title, or with nothing when there is no place.
        if (searchStringTextField) searchStringTextField->setText(location ? location->title : "");
        return searchStringCell;
    }
    // The location row and the add row share one reuse identifier, so a cell may come back from
    // either. Both branches therefore set both texts.
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    if (indexPath.section == kSearchSection) {
        cell->textLabel()->setText(locationRowTitle());
        // A contact's address has a title but no coordinate until a match is picked; the detail
        // stays empty until then.
        cell->detailTextLabel()->setText(location && location->geoLocation
                                             ? BV_PlacemarksListViewController::coordinateText(location->geoLocation->coordinate)
                                             : "");
    } else {
        cell->textLabel()->setText(NSLocalizedString("Add an Address"));
        cell->detailTextLabel()->setText("");
    }
    return cell;
}

// None has to be given for the search section, since a table in editing mode otherwise offers a
// delete control.
UITableViewCellEditingStyle BV_StructuredLocationViewController::tableViewEditingStyleForRowAtIndexPath(UITableView&,
                                                                                                     NSIndexPath indexPath) {
    return indexPath.section == kAddSection ? UITableViewCellEditingStyleInsert : UITableViewCellEditingStyleNone;
}

void BV_StructuredLocationViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView&,
                                                                                     UITableViewCellEditingStyle style,
                                                                                     NSIndexPath indexPath) {
    // A tap on the insert control arrives here and a tap on the row itself in the selection
    // method; both open the contact picker.
    if (style == UITableViewCellEditingStyleInsert && indexPath.section == kAddSection) addAction();
}

void BV_StructuredLocationViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    if (indexPath.section == kAddSection) addAction();
    // A tap on the address cell lands in its field.
    else if (indexPath.row == 0 && searchStringTextField) searchStringTextField->becomeFirstResponder();
}

std::string BV_StructuredLocationViewController::locationRowTitle() const { return location ? location->title : ""; }

// ---- sources of an address ----

bool BV_StructuredLocationViewController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    performStringGeocode();
    return true;
}

void BV_StructuredLocationViewController::addAction() {
    auto picker = std::make_shared<ABPeoplePickerNavigationController>();
    picker->init();
    picker->peoplePickerDelegate = this;
    picker->displayedProperties = {kABPersonAddressProperty};
    // Called after the settings above, so it can still change them.
    configurePeoplePicker(*picker);
    presentViewControllerAnimatedCompletion(picker, true);
}

void BV_StructuredLocationViewController::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

bool BV_StructuredLocationViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController&, const ABRecordRef&) {
    // True lets the picker go on to the person's details, where an address can be tapped.
    return true;
}

bool BV_StructuredLocationViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
    ABPeoplePickerNavigationController&, const ABRecordRef& person, ABPropertyID, ABMultiValueIdentifier) {
    const ABMultiValueRef addresses = ABRecordCopyMultiValue(person, kABPersonAddressProperty);
    if (addresses && ABMultiValueGetCount(addresses) > 0) {
        // The first address, whichever was tapped. A value of another kind counts as empty.
        const std::optional<ABDictionary> address = ABMultiValueCopyValueAtIndex(addresses, 0).dictionaryValue();
        if (address) {
            performDictionaryGeocodeForDictionary(*address);
            // Kept for geocodeFinished, which puts it back if the address finds nothing. The
            // optional separates two cases: a null inside it means there was no place before,
            // while no value means no contact's address is being looked up.
            locationBeforeContact_ = location;
            // A new object rather than a new title on the old one, so the place kept above stays
            // unchanged.
            location = EKStructuredLocation::locationWithTitle(ABCreateStringWithAddressDictionary(*address, true));
        }
    }
    dismissViewControllerAnimatedCompletion(true, nullptr);
    tableView()->reloadData();
    // False stops the picker from acting on the tapped address itself; it has been dismissed
    // already, whether or not an address was found.
    return false;
}

// ---- geocoding ----

void BV_StructuredLocationViewController::startGeocode(const std::function<void(const Ref<CLGeocoder>&)>& begin) {
    if (searchStringTextField && searchStringTextField->isFirstResponder()) searchStringTextField->resignFirstResponder();
    // Locked before the request begins, so that the unlocking its answer brings comes afterwards.
    lockUI();
    // Held in a member so that it outlives this call while the answer is pending; the next request
    // replaces it.
    geocoder_ = std::make_shared<CLGeocoder>();
    begin(geocoder_);
}

void BV_StructuredLocationViewController::performStringGeocode() {
    // A missing field counts as empty text, and empty text is still sent to the geocoder.
    const std::string text = searchStringTextField ? searchStringTextField->text() : std::string();
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // The outer function may capture by reference because startGeocode calls it before returning.
    // The completion handler lives longer, so it takes its own copy of the weak pointer and drops
    // the answer once the screen is gone.
    startGeocode([&](const Ref<CLGeocoder>& geocoder) {
        geocoder->geocodeAddressStringCompletionHandler(
            text, [weakSelf, this](const std::vector<Ref<CLPlacemark>>& found, const NSError* error) {
                if (weakSelf.lock()) geocodeFinished(found, error);
            });
    });
}

// Differs from performStringGeocode only in sending the address fields of a contact; the answer
// takes the same path.
void BV_StructuredLocationViewController::performDictionaryGeocodeForDictionary(const ABDictionary& address) {
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    startGeocode([&](const Ref<CLGeocoder>& geocoder) {
        geocoder->geocodeAddressDictionaryCompletionHandler(
            address, [weakSelf, this](const std::vector<Ref<CLPlacemark>>& found, const NSError* error) {
                if (weakSelf.lock()) geocodeFinished(found, error);
            });
    });
}

void BV_StructuredLocationViewController::geocodeFinished(const std::vector<Ref<CLPlacemark>>& found,
                                                          const NSError* error) {
    geocodeCompleted(found, error);
    // Taken out and cleared in one step, on success as well as failure. Otherwise a typed search
    // that failed later would bring back a place from an earlier contact lookup.
    const std::optional<Ref<EKStructuredLocation>> before = std::exchange(locationBeforeContact_, std::nullopt);
    if (error || found.empty()) {
        // A contact's address that finds no place leaves the place as it was before.
        if (before) location = *before;
        // An empty result without an error is given the no-result code, so both kinds of failure
        // reach the user through displayError.
        const NSError failure =
            error ? *error : NSError::make(kCLErrorDomain, kCLErrorGeocodeFoundNoResult, "No result");
        displayError(failure);
        return;
    }
    // The first match is only provisional: a pick from the list replaces it.
    placemark = found.front();
    displayPlacemarks(found);
}

void BV_StructuredLocationViewController::displayPlacemarks(const std::vector<Ref<CLPlacemark>>& found) {
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // The block runs later, so it takes its own copy of the matches. The table is unlocked before
    // the navigation controller is looked for, and so becomes usable even when there is none to
    // push the list on.
    dispatch_async(dispatch_get_main_queue(), [weakSelf, this, found] {
        if (!weakSelf.lock()) return;
        unlockUI();
        const Ref<BV_PlacemarksListViewController> list = makePlacemarksList();
        list->initWithPlacemarksPreferCoord(found, true);
        list->theDelegate = this;
        if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(list, true);
    });
    // The results change no place until one is picked from the list: a typed address has made
    // no location yet, and a contact's address keeps its title until then.
    tableView()->reloadData();
}

// A cancelled request gets a fixed text, and so do no match and a partial match, which are
// reported alike. Other errors speak through their own description.
std::string BV_StructuredLocationViewController::errorMessage(const NSError& error) {
    if (error.code == kCLErrorGeocodeCanceled) return "kCLErrorGeocodeCanceled";
    if (error.code == kCLErrorGeocodeFoundNoResult || error.code == kCLErrorGeocodeFoundPartialResult)
        return "kCLErrorGeocodeFoundNoResult";
    return error.localizedDescription;
}

void BV_StructuredLocationViewController::displayError(const NSError& error) {
    // Worked out before the block is queued: the error can be a local of geocodeFinished, gone by
    // the time the block runs.
    const std::string message = errorMessage(error);
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weakSelf, this, message] {
        if (!weakSelf.lock()) return;
        unlockUI();
        // Brings back the row of a place that geocodeFinished restored, or removes the row of a
        // contact's address that found nothing.
        tableView()->reloadData();
        UIAlertView::make(std::string("An error occurred."), message, nullptr, std::string("OK"))->show();
    });
}

void BV_StructuredLocationViewController::placemarksListViewControllerDidFinishSelectPlaceMark(
    BV_PlacemarksListViewController&, const Ref<CLPlacemark>& picked) {
    // Without a pick both the placemark and the location stay as they are.
    if (!picked) return;
    placemark = picked;
    const std::string title = pickedPlacemarkTitle(*picked);
    // An existing location is changed in place, so whoever shares the object sees the new title
    // and coordinate. A match without a coordinate clears the old one, which would belong to
    // another address.
    if (location) location->title = title;
    else location = EKStructuredLocation::locationWithTitle(title);
    // Title and coordinate come together, from the place picked.
    location->geoLocation = picked->location
                                ? CLLocation::initWithLatitudeLongitude(picked->location->coordinate.latitude,
                                                                       picked->location->coordinate.longitude)
                                : nullptr;
    tableView()->reloadData();
}

std::string BV_StructuredLocationViewController::pickedPlacemarkTitle(const CLPlacemark& picked) const {
    return BV_PlacemarksListViewController::addressText(picked);
}

Ref<BV_PlacemarksListViewController> BV_StructuredLocationViewController::makePlacemarksList() const {
    return std::make_shared<BV_PlacemarksListViewController>();
}

void BV_StructuredLocationViewController::doneAction() {
    // The delegate is told before the screen is dismissed. It should take the place from the
    // location argument, which is null when none was set.
    if (theDelegate) theDelegate->structuredLocationViewControllerDidFinishSelectLocationForAlarm(*this, location, theAlarm);
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void BV_StructuredLocationViewController::cancelAction() { dismissViewControllerAnimatedCompletion(true, nullptr); }

// ---- busy ----

void BV_StructuredLocationViewController::lockUI() {
    // The table is in editing mode, where the second setting decides whether rows can be tapped;
    // the first covers it outside that mode.
    tableView()->allowsSelection = false;
    tableView()->allowsSelectionDuringEditing = false;
    // Built at the first lock and kept for later ones, so the table gets a single footer.
    if (!spinner) {
        // A footer as wide as the table and 22 points high, the indicator centred at its top.
        auto footer = std::make_shared<UIView>(CGRectMake(0, 0, tableView()->frame().size.width, 22));
        spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
        const CGSize size = spinner->sizeThatFits(CGSizeZero);
        // For a table 320 points wide and an indicator 20 wide, the left edge is (320 - 20) / 2 =
        // 150.
        spinner->setFrame(CGRectMake((footer->frame().size.width - size.width) / 2, 0, size.width, size.height));
        // Both side margins stretch, which keeps the indicator centred when the footer's width
        // changes.
        spinner->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin;
        footer->addSubview(spinner);
        tableView()->setTableFooterView(footer);
    }
    showSpinnerWithShowState(*spinner, true);
}

// Undoes lockUI by setting both flags to true, the second as viewDidLoad left it. The spinner is
// null if nothing was ever locked.
void BV_StructuredLocationViewController::unlockUI() {
    tableView()->allowsSelection = true;
    tableView()->allowsSelectionDuringEditing = true;
    if (spinner) showSpinnerWithShowState(*spinner, false);
}

void BV_StructuredLocationViewController::showSpinner(UIView& whichSpinner) { showSpinnerWithShowState(whichSpinner, true); }

// Any view can be shown or hidden this way; the animation is started or stopped only when the view
// is an activity indicator.
void BV_StructuredLocationViewController::showSpinnerWithShowState(UIView& whichSpinner, bool show) {
    whichSpinner.setHidden(!show);
    if (auto* indicator = dynamic_cast<UIActivityIndicatorView*>(&whichSpinner)) {
        if (show) indicator->startAnimating();
        else indicator->stopAnimating();
    }
}
