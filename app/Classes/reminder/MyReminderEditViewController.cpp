/*
 * Shows one reminder as a sectioned table and lets its parts be edited. Cells are built from the
 * reminder on demand, so a change made here becomes visible through reloadData. A tap is sent by
 * section and row to a picker or editor screen, to a change of the first alarm or to the removal.
 * The two switch flags decide how many rows the date and location sections have, and the row
 * numbers used for counting, drawing and tapping have to agree.
 */
#include "Classes/reminder/MyReminderEditViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AlarmViewController.h"
#include "Classes/reminder/EditCell.h"
#include "Classes/reminder/MyDateTimePickerViewController.h"
#include "Classes/reminder/PriorityViewController.h"
#include "Classes/reminder/ReminderRecurrenceViewController.h"
#include "corelocation/CLLocation.h"
#include "eventkit/EKAlarm.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINib.h"
#include "uikit/UITableViewCell.h"

namespace {

// Each identifier stands for one kind of cell. A dequeued cell keeps the style and colours it was
// given, so sharing an identifier could, for example, bring the red delete cell back as a value
// row.
constexpr const char* kTextCell = "EditCell";
constexpr const char* kValueCell = "cellStyle1";
constexpr const char* kPlaceCell = "PlaceCell";
constexpr const char* kDeleteCell = "DeleteCell";

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

} // namespace

Ref<EKEventStore> MyReminderEditViewController::reminderStore() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate : nullptr;
}

// Both switches must exist once the base has returned, as they are used here without a null test.
// The text cell's interface file has to be registered before the table asks for cells, since
// textCell dequeues by index path and creates no EditCell itself.
void MyReminderEditViewController::viewDidLoad() {
    BV_MyReminderEditViewController::viewDidLoad();
    tableView()->registerNibForCellReuseIdentifier(UINib::nibWithNibNameBundle(EditCell::kNibName, nullptr), kTextCell);
    for (UISwitch* control : {remindOnDateSwitch.get(), remindOnLocationSwitch.get()})
        control->addTargetActionForControlEvents(
            this, [this](UIControl* sender) { mySelector(*static_cast<UISwitch*>(sender)); }, UIControlEventValueChanged);
    remindOnDateSwitch->setOn(isRemindOnDate);
    remindOnLocationSwitch->setOn(isRemindOnLocation);
}

long MyReminderEditViewController::numberOfSectionsInTableView(UITableView&) { return kSectionTotal; }

// The switch row stays when its flag is off, so the section can be opened again. With the flag on,
// the date section adds due and repeat, making 3, and the location section adds place, leave,
// arrive and alert, making 5.
long MyReminderEditViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section == kDateSection) return isRemindOnDate ? 3 : 1;
    if (section == kLocationSection) return isRemindOnLocation ? 5 : 1;
    return 1;
}

// Empty for a missing reminder, for one without due components and for components that form no
// date. Only the day is shown, even when the components carry a time.
std::string MyReminderEditViewController::dueText() const {
    if (!theReminder || !theReminder->dueDateComponents) return "";
    const std::optional<NSDate> date = theReminder->dueDateComponents->date();
    if (!date) return "";
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd");
    return formatter.stringFromDate(*date);
}

// The place, leave and arrive rows all work on this one alarm; further alarms are neither shown
// nor changed by them. Null when there is no reminder or it has no alarm.
Ref<EKAlarm> MyReminderEditViewController::firstAlarm() const {
    if (!theReminder || theReminder->alarms().empty()) return nullptr;
    return theReminder->alarms().front();
}

std::string MyReminderEditViewController::placeTitle() const {
    const Ref<EKAlarm> alarm = firstAlarm();
    return alarm && alarm->structuredLocation ? alarm->structuredLocation->title : "";
}

std::string MyReminderEditViewController::placeDetail() const {
    const Ref<EKAlarm> alarm = firstAlarm();
    if (!alarm || !alarm->structuredLocation || !alarm->structuredLocation->geoLocation) return "";
    const CLLocationCoordinate2D c = alarm->structuredLocation->geoLocation->coordinate;
    // Both values are rounded to four decimals, so a latitude of 51.50738 reads 51.5074.
    return stringWithFormat("\xCF\x86:%.4F, \xCE\xBB:%.4F", c.latitude, c.longitude);
}

Ref<UITableViewCell> MyReminderEditViewController::textCell(UITableView& table, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<BV_EditCell>(table.dequeueReusableCellWithIdentifierForIndexPath(kTextCell, indexPath));
    if (!cell) return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kTextCell);
    if (cell->textView) {
        // Title and notes follow the edits, as in the reminder editor.
        cell->textView->setDelegate(this);
        // Title and notes share this controller as delegate and the same cell type; the section
        // stored in the tag is what tells the two text views apart.
        cell->textView->tag = indexPath.section;
        cell->textView->setText(theReminder ? (indexPath.section == kTitleSection ? theReminder->title.str()
                                                                                   : theReminder->notes.value_or(""))
                                            : "");
    }
    return cell;
}

Ref<UITableViewCell> MyReminderEditViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    const long section = indexPath.section, row = indexPath.row;
    if (section == kTitleSection || section == kNotesSection) return textCell(table, indexPath);
    if (section == kDeleteSection) {
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kDeleteCell);
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kDeleteCell);
        cell->textLabel()->setText(NSLocalizedString("Delete"));
        cell->textLabel()->textAlignment = UITextAlignmentCenter;
        const Ref<UIColor> darkRed = UIColor::colorWithRedGreenBlueAlpha(0.75, 0, 0, 1);
        cell->textLabel()->backgroundColor = darkRed;
        cell->contentView()->backgroundColor = darkRed;
        return cell;
    }
    if (section == kLocationSection && row == kPlaceRow) {
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kPlaceCell);
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, kPlaceCell);
        cell->textLabel()->setText(placeTitle());
        cell->detailTextLabel()->setText(placeDetail());
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        return cell;
    }
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kValueCell);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, kValueCell);
    // Value cells are shared by the date, location, priority and list rows. Without this reset a
    // recycled cell could bring a switch, arrow or checkmark into a row that sets none.
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryNone;
    std::string label, detail;
    const EKReminder* r = theReminder.get();
    const Ref<EKAlarm> alarm = firstAlarm();
    switch (section) {
    case kDateSection:
        if (row == kSwitchRow) {
            label = "Remind Me On a Day";
            cell->setAccessoryView(remindOnDateSwitch);
        } else if (row == kDueRow) {
            label = "Due";
            detail = dueText();
            cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        } else {
            label = "Repeat";
            detail = r && r->hasRecurrenceRules() ? NSLocalizedString("Custom") : "";
            if (r && r->hasRecurrenceRules()) cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        }
        break;
    case kLocationSection:
        if (row == kSwitchRow) {
            label = "Remind Me On a Location";
            cell->setAccessoryView(remindOnLocationSwitch);
        } else if (row == kLeaveRow || row == kArriveRow) {
            label = row == kLeaveRow ? "When I Leave" : "When I Arrive";
            const EKAlarmProximity marked = row == kLeaveRow ? EKAlarmProximityLeave : EKAlarmProximityEnter;
            // An alarm has one proximity, so at most one of the two rows is checked; with no alarm
            // both stay blank.
            if (alarm && alarm->proximity == marked) cell->accessoryType = UITableViewCellAccessoryCheckmark;
        } else {
            label = "Alert";
            detail = r && r->hasAlarms() ? NSLocalizedString("Custom") : "";
            cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        }
        break;
    case kPrioritySection:
        label = "Priority";
        detail = r ? MyUtilities::getPriorityNameForPriority(r->priority).value_or("") : "";
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        break;
    case kListSection:
        label = "List";
        detail = r && r->calendar ? r->calendar->title : "";
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        break;
    default:
        break;
    }
    // The branches set the labels as untranslated keys, which are looked up here once; the details
    // are passed on as they are, so a branch has to translate its own, as with "Custom".
    cell->textLabel()->setText(NSLocalizedString(label));
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
    return cell;
}

void MyReminderEditViewController::structuredLocationViewControllerDidFinishSelectLocationForAlarm(
    BV_StructuredLocationViewController& sender, const Ref<EKStructuredLocation>& location, const Ref<EKAlarm>& alarm) {
    // The base handles the choice before the reload, so the rebuilt rows read the alarm as it
    // stands afterwards.
    BV_MyReminderEditViewController::structuredLocationViewControllerDidFinishSelectLocationForAlarm(sender, location,
                                                                                                  alarm);
    tableView()->reloadData();
}

// Without an alarm the tap changes nothing; none is created here. Otherwise the reload moves the
// checkmark: after a tap on the arrive row the alarm holds EKAlarmProximityEnter and the leave row
// loses its mark.
void MyReminderEditViewController::setProximity(EKAlarmProximity proximity) {
    const Ref<EKAlarm> alarm = firstAlarm();
    if (!alarm) return;
    alarm->proximity = proximity;
    tableView()->reloadData();
}

void MyReminderEditViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    // Deselecting comes first so that the highlight also goes away when there is no reminder, and
    // for rows without a branch below, such as the switch rows.
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    if (!theReminder) return;
    UINavigationController* nav = navigationController();
    const long section = indexPath.section, row = indexPath.row;
    if (section == kDateSection && row == kDueRow) {
        // The wheel opens at the reminder's due date.
        pushDuePicker(std::make_shared<MyDateTimePickerViewController>(),
                      isTablet() ? MyDateTimePickerViewController::kTabletNibName : MyDateTimePickerViewController::kNibName);
    } else if (section == kDateSection && row == kRepeatRow) {
        pushRepeatEditor(std::make_shared<ReminderRecurrenceViewController>());
    } else if (section == kLocationSection && row == kPlaceRow) {
        auto picker = std::make_shared<StructuredLocationViewController>();
        picker->initWithStyle(UITableViewStyleGrouped);
        // The choice comes back through
        // structuredLocationViewControllerDidFinishSelectLocationForAlarm, which needs this
        // delegate. The alarm handed over is null when the reminder has none yet.
        picker->theDelegate = this;
        picker->theAlarm = firstAlarm();
        presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(picker), true);
    } else if (section == kLocationSection && row == kLeaveRow) {
        setProximity(EKAlarmProximityLeave);
    } else if (section == kLocationSection && row == kArriveRow) {
        setProximity(EKAlarmProximityEnter);
    } else if (section == kLocationSection && row == kAlertRow) {
        // The alert screen is given no reminder below, only the flag that it is for one, so the
        // reminder has to be handed over before that screen is made.
        handOverThisReminder();
        auto alerts = std::make_shared<AlarmViewController>();
        // The flag is set before initWithStyle, so that the set-up can already depend on it.
        alerts->setIsForReminder(true);
        alerts->initWithStyle(UITableViewStyleGrouped);
        if (nav) nav->presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(alerts), true);
    } else if (section == kPrioritySection) {
        pushPriorityPicker(std::make_shared<PriorityViewController>());
    } else if (section == kListSection) {
        pushListChooser();
    } else if (section == kDeleteSection) {
        removeReminder();
    }
}
