/*
 * Edits the end of a repetition held by a shared editor object, as one of three choices that
 * exclude each other. On load the choice is worked out from the editor's end date and count; taps
 * and the wheel then change it, and a date goes into the editor at once. Leaving the screen clears
 * the values of the choices not taken, so the editor ends with at most one kind of end. Without an
 * editor the rows still work but nothing is kept.
 */
#include "Classes/events/EndViewController.h"

#include "Classes/events/InputNumberViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationController.h"

namespace {

// The values double as section numbers and as indexes into the row titles, so their order must
// match both.
enum { kNever = 0, kAfter = 1, kOnDate = 2 };

// The day the wheel shows, from its first moment: an end date covers its whole day.
NSDate startOfDay(NSDate date) { return NSCalendar::currentCalendar()->startOfDayForDate(date); }

} // namespace

void EndViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UITableViewController::initWithNibNameBundle(nibName, bundle);
    setTitle(NSLocalizedString("End"));
}

void EndViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    dateFormatter = std::make_shared<NSDateFormatter>();
    dateFormatter->setDateStyle(NSDateFormatterMediumStyle);
    dateFormatter->setTimeStyle(NSDateFormatterNoStyle);
    tableView()->scrollEnabled = false;
    if (thePickerView) thePickerView->setHidden(true);
    if (!theRecurrencyViewController) return;
    const RecurrenceRuleEditor& editor = *theRecurrencyViewController;
    // An end date wins over a count when the editor holds both; a count of 5 without a date
    // selects After, and 0 or less selects Never.
    if (editor.endDate) {
        if (thePickerView) thePickerView->setDate(*editor.endDate);
        theCurrentSelectedField = kOnDate;
    } else {
        theCurrentSelectedField = editor.endOccurrenceCount > 0 ? kAfter : kNever;
    }
}

void EndViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

// The date was already stored by dateAction or the row tap, so only the values of the other
// choices are cleared here. Pushing the number screen also passes through here, with After chosen.
void EndViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    if (!theRecurrencyViewController) return;
    RecurrenceRuleEditor& editor = *theRecurrencyViewController;
    switch (theCurrentSelectedField) {
    case kNever:
        editor.endDate.reset();
        editor.endOccurrenceCount = 0;
        break;
    case kAfter: editor.endDate.reset(); break;
    case kOnDate: editor.endOccurrenceCount = 0; break;
    default: break;
    }
}

std::string EndViewController::formattedPickerDate() const {
    return thePickerView && dateFormatter ? dateFormatter->stringFromDate(thePickerView->date()) : std::string();
}

void EndViewController::dateAction() {
    if (!thePickerView) return;
    // A wheel at 15:40 on 3 May stores 3 May 00:00.
    if (theRecurrencyViewController) theRecurrencyViewController->endDate = startOfDay(thePickerView->date());
    tableView()->reloadData();
}

long EndViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

long EndViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 1; }

Ref<UITableViewCell> EndViewController::tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
    static const char* const titles[] = {"Never", "After", "On Date"};
    const long section = indexPath.section;
    if (section < 0 || section > 2) return cell;
    cell->textLabel()->setText(NSLocalizedString(titles[section]));
    std::string detail;
    if (section == kAfter) {
        const int count = theRecurrencyViewController ? theRecurrencyViewController->endOccurrenceCount : 0;
        // A negative count shows as 0; 0 and 1 take "time", 2 and up "times".
        const int shown = count >= 0 ? count : 0;
        detail = " " + stringWithFormat("%i", shown) + " " +
                 NSLocalizedString(shown < 2 ? "time" : "times");
    } else if (section == kOnDate && theCurrentSelectedField == kOnDate) {
        detail = formattedPickerDate();
    }
    cell->detailTextLabel()->setText(detail);
    // Both branches set the colours and the accessory, because a reused cell still carries those
    // of the row it showed before.
    const bool chosen = section == theCurrentSelectedField;
    if (chosen) {
        cell->textLabel()->textColor = UIColor::blackColor();
        cell->detailTextLabel()->textColor = UIColor::colorWithRedGreenBlueAlpha(0.22, 0.33, 0.53, 1.0);
        cell->accessoryType =
            section == kAfter ? chosenAfterAccessory() : UITableViewCellAccessoryCheckmark;
    } else {
        cell->textLabel()->textColor = UIColor::lightGrayColor();
        cell->detailTextLabel()->textColor = UIColor::lightGrayColor();
        cell->accessoryType = UITableViewCellAccessoryNone;
    }
    return cell;
}

UITableViewCellAccessoryType EndViewController::chosenAfterAccessory() const {
    return UITableViewCellAccessoryDetailDisclosureButton;
}

Ref<UIViewController> EndViewController::makeNumberScreen() {
    auto input = std::make_shared<InputNumberViewController>();
    input->initWithNibNameBundle("InputNumberViewController", nullptr);
    // The same editor object, not a copy, so a count stored there shows once viewWillAppear
    // reloads the rows.
    input->theRecurrencyViewController = theRecurrencyViewController;
    return input;
}

void EndViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    switch (indexPath.section) {
    case kNever:
        theCurrentSelectedField = kNever;
        if (thePickerView) thePickerView->setHidden(true);
        break;
    case kAfter:
        // Tested before the choice is set below: the first tap only selects After, and the number
        // screen opens when it was selected already.
        if (theCurrentSelectedField == kAfter) {
            if (UINavigationController* navigation = navigationController())
                navigation->pushViewControllerAnimated(makeNumberScreen(), true);
        }
        theCurrentSelectedField = kAfter;
        if (thePickerView) thePickerView->setHidden(true);
        break;
    case kOnDate:
        theCurrentSelectedField = kOnDate;
        if (thePickerView) {
            // The wheel is moved to the start of its day and that date stored at once, so choosing
            // On Date without turning the wheel still leaves an end date.
            thePickerView->setDate(startOfDay(thePickerView->date()));
            if (theRecurrencyViewController) theRecurrencyViewController->endDate = thePickerView->date();
            thePickerView->setHidden(false);
        }
        break;
    default: break;
    }
    tableView.reloadData();
}
