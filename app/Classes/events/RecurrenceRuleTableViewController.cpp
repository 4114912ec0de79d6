/*
 * Shows a recurrence rule as a table of three sections and opens a picker for the tapped row.
 * Section 0 holds the frequency, section 1 the interval plus the rows that theFrequency calls for,
 * and section 2 the end. The row count, the cell method and the tap method each branch on the same
 * section, row and frequency layout, so a change to one has to be carried into the others. No text
 * is cached: the cells are built from the current rule fields, so reloading the table after a
 * change brings it up to date.
 */
#include "Classes/events/RecurrenceRuleTableViewController.h"

#include "Classes/events/EndViewController.h"
#include "Classes/events/SelectDaysMonthsTableViewController.h"
#include "Classes/events/SelectFrequencyViewController.h"
#include "Classes/events/SetRecurrenceTimeViewController.h"
#include "Classes/events/SetWeekViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITableViewCell.h"

namespace {

// These values index the unit names in intervalText and the frequency names in the cell method, so
// their order has to match both arrays.
enum { kDaily = 0, kWeekly = 1, kMonthly = 2, kYearly = 3 };

Ref<UIColor> detailColor() { return UIColor::colorWithRedGreenBlueAlpha(0.22, 0.33, 0.53, 1.0); }

// Black text and the detail colour, or both light grey for a mode that is not in use.
void setLook(UITableViewCell& cell, bool active) {
    cell.textLabel()->textColor = active ? UIColor::blackColor() : UIColor::lightGrayColor();
    cell.detailTextLabel()->textColor = active ? detailColor() : UIColor::lightGrayColor();
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        // The test is on the text so far, so "Mon" and "Wed" give "Mon,Wed" with no trailing
        // comma, and an empty list gives an empty string.
        if (!out.empty()) out += ",";
        out += p;
    }
    return out;
}

} // namespace

long RecurrenceRuleTableViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

long RecurrenceRuleTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section != 1) return 1;
    // Weekly adds the week-day row; monthly and yearly add a day or month row and the "On the"
    // row. Daily, like a value outside the enum, keeps the interval row alone.
    switch (theFrequency) {
    case kWeekly: return 2;
    case kMonthly:
    case kYearly: return 3;
    default: return 1;
    }
}

std::optional<std::string> RecurrenceRuleTableViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    return section == 0 ? NSLocalizedString("Frequency") : std::string();
}

std::string RecurrenceRuleTableViewController::intervalText() const {
    static const char* const units[] = {"day(s)", "week(s)", "month(s)", "year(s)"};
    // A frequency outside 0 to 3 falls back to days, which keeps the index inside units. An
    // interval of 2 with kWeekly gives "2", four spaces and the localised "week(s)".
    const int f = theFrequency >= 0 && theFrequency <= 3 ? theFrequency : kDaily;
    return stringWithFormat("%i    ", theInterval) + NSLocalizedString(units[f]);
}

std::string RecurrenceRuleTableViewController::positionText() const {
    const auto& days = dayOfWeekArray;
    // The index is not checked, so dayOfWeekArray has to hold seven entries. Entries 1 to 5 count
    // as the working week, 0 and 6 as the weekend.
    auto checked = [&](size_t i) { return days[i].checked; };
    const bool weekdays = checked(1) && checked(2) && checked(3) && checked(4) && checked(5);
    std::string text;
    // The full week has to be tested first, because it also meets the weekday and weekend
    // conditions below.
    if (weekdays && checked(0) && checked(6)) {
        text = NSLocalizedString("day");
    } else if (weekdays) {
        text = NSLocalizedString("weekday");
    } else if (checked(0) && checked(6)) {
        text = NSLocalizedString("weekend day");
    } else {
        std::vector<std::string> names;
        for (const RecurrenceChoiceEntry& e : days)
            if (e.checked) names.push_back(e.dayOfWeekName);
        text = joined(names);
    }
    // The position goes in front of the days: with Monday to Friday ticked and a position named
    // "first", the result is "first weekday".
    for (const RecurrenceChoiceEntry& p : weekNumberArray)
        if (p.checked) text = p.positionName + " " + text;
    return text;
}

std::string RecurrenceRuleTableViewController::endText() const {
    // An end date takes precedence over an occurrence count, so the count is read only when no
    // date is set.
    if (endDate) {
        NSDateFormatter formatter;
        formatter.setDateStyle(NSDateFormatterMediumStyle);
        formatter.setTimeStyle(NSDateFormatterNoStyle);
        return NSLocalizedString("On Date") + " " + formatter.stringFromDate(*endDate);
    }
    // A count of 1 reads "After 1 time" and 2 reads "After 2 times"; zero or less, with no date,
    // means the rule has no end.
    if (endOccurrenceCount >= 1)
        return NSLocalizedString("After") + NSLocalizedString(" ") + stringWithFormat("%i", endOccurrenceCount) +
               " " + NSLocalizedString(endOccurrenceCount < 2 ? "time" : "times");
    return NSLocalizedString("Never");
}

Ref<UITableViewCell> RecurrenceRuleTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                              NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
    cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    // All rows share one reuse identifier, so a dequeued cell may still carry the grey look or
    // missing button of another row. Both are reset here before the monthly rows below change
    // them.
    setLook(*cell, true);
    std::string text, detail;
    const long section = indexPath.section, row = indexPath.row;
    if (section == 0) {
        static const char* const names[] = {"Daily", "Weekly", "Monthly", "Yearly"};
        // An unknown frequency leaves the text empty instead of reading past the names.
        if (theFrequency >= 0 && theFrequency <= 3) text = NSLocalizedString(names[theFrequency]);
    } else if (section == 2) {
        text = NSLocalizedString("End Repeat");
        detail = endText();
    } else if (row == 0) {
        text = NSLocalizedString("Every");
        detail = intervalText();
    } else if (row == 1 && theFrequency == kWeekly) {
        text = NSLocalizedString("on");
        std::vector<std::string> names;
        for (const RecurrenceChoiceEntry& e : dayOfWeekArray)
            if (e.checked) names.push_back(e.dayOfWeekName);
        detail = joined(names);
    } else if (row == 1 && theFrequency == kMonthly) {
        text = NSLocalizedString("Each");
        std::vector<std::string> numbers;
        for (const RecurrenceChoiceEntry& e : dayOfMonthArray)
            if (e.checked) numbers.push_back(stringWithFormat("%i", int(e.dayOfMonthObj)));
        detail = joined(numbers);
        // A monthly rule works either by day of the month or by position, and setWeekNumberOn
        // selects the second. This row and the "On the" row test the flag in opposite ways, so
        // exactly one of them looks active.
        setLook(*cell, !setWeekNumberOn);
        if (setWeekNumberOn) cell->accessoryType = UITableViewCellAccessoryNone;
    } else if (row == 1 && theFrequency == kYearly) {
        text = NSLocalizedString("in");
        std::vector<std::string> names;
        for (const RecurrenceChoiceEntry& e : monthOfYearArray)
            if (e.checked) names.push_back(e.monthName);
        detail = joined(names);
    } else if (row == 2) {
        text = NSLocalizedString("On the");
        detail = positionText();
        // Only a monthly rule has two modes; for a yearly rule this row stays active whatever
        // setWeekNumberOn holds.
        if (theFrequency == kMonthly) {
            setLook(*cell, setWeekNumberOn);
            if (!setWeekNumberOn) cell->accessoryType = UITableViewCellAccessoryNone;
        }
    }
    cell->textLabel()->setText(text);
    cell->detailTextLabel()->setText(detail);
    return cell;
}

void RecurrenceRuleTableViewController::pushPicker(const Ref<UIViewController>& picker) {
    if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(picker, true);
}

bool RecurrenceRuleTableViewController::isTablet() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

Ref<UIViewController> RecurrenceRuleTableViewController::makePicker(Picker kind, const Ref<RecurrenceRuleEditor>& editor) {
    // The classes are matched by place: frequency, interval, days or months, position, end. The
    // names follow PickerNibs, which has no entry for the days or months screen because that one
    // is initialised with a table style.
    return makePickerOf<SelectFrequencyViewController, SetRecurrenceTimeViewController, SelectDaysMonthsTableViewController,
                        SetWeekViewController, EndViewController>(
        kind, editor,
        {"SelectFrequencyViewController", "SetRecurrenceTimeViewController", "PositionViewController", "EndViewController",
         "EndViewController-iPad"});
}

void RecurrenceRuleTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    // This is a shared reference to this same controller; makePickerOf stores it in the new screen
    // as theRecurrencyViewController.
    const Ref<RecurrenceRuleEditor> editor = std::dynamic_pointer_cast<RecurrenceRuleTableViewController>(selfRef());
    const long section = indexPath.section, row = indexPath.row;
    if (section == 0) {
        pushPicker(makePicker(Picker::Frequency, editor));
    } else if (section == 2) {
        pushPicker(makePicker(Picker::End, editor));
    } else if (row == 0) {
        pushPicker(makePicker(Picker::Interval, editor));
    } else if (row == 1) {
        tableView.deselectRowAtIndexPathAnimated(indexPath, true);
        // A tap in the other mode only switches the mode and redraws, hence the early return; it
        // takes a second tap, on the now active row, to open the picker.
        if (theFrequency == kMonthly && setWeekNumberOn) {
            setWeekNumberOn = false;
            tableView.reloadData();
            return;
        }
        if (theFrequency == kMonthly) tableView.reloadData();
        pushPicker(makePicker(Picker::DaysMonths, editor));
    } else if (row == 2) {
        // Mirror of the row above: the first tap turns position mode on, the next one opens the
        // position picker.
        if (theFrequency == kMonthly && !setWeekNumberOn) {
            setWeekNumberOn = true;
            tableView.reloadData();
            return;
        }
        if (theFrequency == kMonthly) tableView.reloadData();
        pushPicker(makePicker(Picker::Position, editor));
    }
}
