/*
 * Lets one alert of a reminder carry both a time and a place. The base class's picker supplies the
 * time, measured from the first selected reminder's due date. The place sits in theLocation,
 * copied from the alert on load and replaced when the location picker answers. writeBack hands
 * both to the alarm editor in one call and remembers the index it returns, so a change made here
 * reaches the editor only through the next write-back.
 */
#include "reminders/BV_SelectAlarmDateViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLocale.h"
#include "reminders/BV_AlarmViewController.h"
#include "uikit/UINavigationController.h"

namespace {

// The platforms with reminders are those with the address-book access request.
bool offersLocations() { return ABAddressBookCreateWithOptionsAvailable(); }

// With several reminders selected the first one stands for them all. Null without a delegate or a
// selection, so callers test the result.
Ref<EKReminder> selectedReminder() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && !app->selectedReminders.empty() ? app->selectedReminders.front() : nullptr;
}

} // namespace

void BV_SelectAlarmDateViewController::viewDidLoad() {
    // The place is this screen's own copy until the write-back hands it to the editor.
    if (alarmObj && alarmObj->location) theLocation = alarmObj->location->copy();
    SelectAlarmDateViewController::viewDidLoad();
    if (theDatePicker) theDatePicker->locale = NSLocale::currentLocale();
}

// No value when nothing is selected or the reminder has no due date. The date is worked out afresh
// at each call, so it follows a changed due date.
std::optional<NSDate> BV_SelectAlarmDateViewController::durationReference() const {
    const Ref<EKReminder> reminder = selectedReminder();
    if (!reminder || !reminder->dueDateComponents) return std::nullopt;
    return reminder->dueDateComponents->date();
}

void BV_SelectAlarmDateViewController::writeBack() {
    if (!theAlamViewController) return;
    double offset = 0;
    std::optional<NSDate> date;
    if (!chosenAlert(offset, date)) return; // a zero duration writes neither the alert nor its place
    // A negative answer leaves alarmIndex as it was. If 2 comes back, the next write-back passes
    // 2.
    const long written = theAlamViewController->setTimeIntervalAndDateAndLocation(alarmIndex, offset, date, theLocation);
    // Later write-backs update the entry this one made instead of appending another.
    if (written >= 0) alarmIndex = written;
}

long BV_SelectAlarmDateViewController::numberOfSectionsInTableView(UITableView&) { return offersLocations() ? 2 : 1; }

long BV_SelectAlarmDateViewController::tableViewNumberOfRowsInSection(UITableView& tableView, long section) {
    return section == 1 ? 1 : SelectAlarmDateViewController::tableViewNumberOfRowsInSection(tableView, section);
}

Ref<UITableViewCell> BV_SelectAlarmDateViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                    NSIndexPath indexPath) {
    if (indexPath.section != 1) return SelectAlarmDateViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    // A reused cell may still show an earlier place, so the detail text is set even when there is
    // none.
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("LocationCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "LocationCell");
    cell->textLabel()->setText(NSLocalizedString("Location"));
    cell->detailTextLabel()->setText(theLocation ? theLocation->title : "");
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    return cell;
}

void BV_SelectAlarmDateViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    if (indexPath.section != 1) return SelectAlarmDateViewController::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    auto picker = std::make_shared<BV_StructuredLocationViewController>();
    picker->initWithStyle(UITableViewStyleGrouped);
    // The answer comes back through this delegate. When no alarm is found below, theAlarm stays
    // unset and the picker makes one as it loads.
    picker->theDelegate = this;
    // A copy: the picker's geocodes and picks never touch the reminder's own alarm.
    if (const Ref<EKReminder> reminder = selectedReminder(); reminder && reminder->hasAlarms())
        picker->theAlarm = reminder->alarms().front()->copy();
    // The picker needs a navigation controller: its Cancel and Done buttons sit in the bar, and it
    // pushes its list of matches.
    presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(picker), true);
}

void BV_SelectAlarmDateViewController::structuredLocationViewControllerDidFinishSelectLocationForAlarm(
    BV_StructuredLocationViewController&, const Ref<EKStructuredLocation>& location, const Ref<EKAlarm>&) {
    // The location may be null, when Done was tapped with no place set; that clears this alert's
    // place.
    theLocation = location;
    tableView()->reloadData();
}
