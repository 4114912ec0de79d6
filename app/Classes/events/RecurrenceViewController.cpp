#include "Classes/events/RecurrenceViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/CurrentEvent.h"
#include "Classes/events/EndViewController.h"
#include "Classes/events/SelectDaysMonthsTableViewController.h"
#include "Classes/events/SelectFrequencyViewController.h"
#include "Classes/events/SetRecurrenceTimeViewController.h"
#include "Classes/events/SetWeekViewController.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {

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
        if (!out.empty()) out += ",";
        out += p;
    }
    return out;
}

} // namespace

void RecurrenceViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Repeat"));
}

Ref<EKEventStore> RecurrenceViewController::eventStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    return app->eventStoreInDelegate;
}

void RecurrenceViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !app->selectedEvents.empty() && app->selectedEvents.front()) {
        const Ref<EKEvent>& event = app->selectedEvents.front();
        readRecurrenceRules(event->recurrenceRules(), event->startDate);
        hasEvent_ = true;
    }
    doneButton = UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAndSave(); }, this);
    navigationItem()->setRightBarButtonItem(doneButton);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelAction(); }, this));
    applyYearlyLock();
}

void RecurrenceViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    applyYearlyLock();
    tableView()->reloadData();
}

void RecurrenceViewController::applyYearlyLock() {
    const Ref<UINavigationItem> item = navigationItem();
    if (theFrequency == kYearly) {
        item->prompt = NSLocalizedString("use 12-month period to get 'Yearly'");
        item->setRightBarButtonItem(nullptr);
        return;
    }
    item->prompt.reset();
    if (!item->rightBarButtonItem()) item->setRightBarButtonItem(doneButton);
}

bool RecurrenceViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }

void RecurrenceViewController::cancelAction() { dismissModalViewControllerAnimated(true); }

void RecurrenceViewController::doneAndSave() {
    if (theInterval == 0) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || app->selectedEvents.empty()) {
        if (app) app->showWarningMessage1AndMsg2(NSLocalizedString("Select Event First"), "");
        return;
    }
    auto sheet = UIActionSheet::make(
        NSLocalizedString("Are you sure you want to change a repeating rule for this event?") + "\n" +
            NSLocalizedString("Your change will apply to all future occurrences of the event."),
        this, NSLocalizedString("Cancel"), std::nullopt, {NSLocalizedString("Change")});
    if (UINavigationController* navigation = navigationController())
        sheet->actionSheetStyle = UIActionSheetStyle(navigation->navigationBar()->barStyle);
    sheet->showInView(view().get());
}

void RecurrenceViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    if (buttonIndex != 0) return;
    const Ref<EKRecurrenceRule> rule = buildRecurrenceRule();
    if (!applyRule(rule)) return;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->selectedEvents.clear();
    dismissModalViewControllerAnimated(true);
}

bool RecurrenceViewController::applyRule(const Ref<EKRecurrenceRule>& rule) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return false;
    const Ref<EKEventStore> store = eventStore();
    MyUtilities ownUtilities;
    MyUtilities& utilities = app->theUtilities ? *app->theUtilities : ownUtilities;
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const std::vector<Ref<EKEvent>> events = app->selectedEvents;
    for (const Ref<EKEvent>& selected : events) {
        const Ref<EKEvent> event = currentStoredEvent(store, selected);
        if (!event) {
            app->showWarningMessage1AndMsg2(NSLocalizedString("This event no longer exists."), "");
            return false;
        }
        const NSDate oldStart = event->startDate, oldEnd = event->endDate;
        const std::vector<Ref<EKRecurrenceRule>> oldRules = event->recurrenceRules();

        const NSDate nextStart = utilities.getNextStartDateForRecurrenceRuleForDate(*rule, event->startDate);
        NSDate nextEnd = nextStart.dateByAddingTimeInterval(oldEnd.timeIntervalSinceDate(oldStart));
        if (event->isAllDay()) {
            // Whole days, whatever daylight saving does to their hours.
            const NSInteger days =
                calendar
                    ->componentsFromDateToDateOptions(NSCalendarUnitDay, calendar->startOfDayForDate(oldStart),
                                                      calendar->startOfDayForDate(oldEnd))
                    .day;
            nextEnd = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, days, nextStart).value_or(nextEnd);
        }
        event->endDate = nextEnd;
        event->startDate = nextStart;
        event->setRecurrenceRules({rule});
        NSError error;
        if (!store || !store->saveEventSpanCommitError(event, EKSpan(eventSpanOption), true, &error)) {
            event->startDate = oldStart;
            event->endDate = oldEnd;
            event->setRecurrenceRules(oldRules);
            UIAlertView::make(NSLocalizedString("The repeat rule could not be saved."),
                              store ? error.localizedDescription : std::string(), nullptr, NSLocalizedString("OK"))
                ->show();
            return false;
        }
    }
    return true;
}

// ---- the table ----

long RecurrenceViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

long RecurrenceViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section != 1) return 1;
    switch (theFrequency) {
    case kWeekly: return 2;
    case kMonthly:
    case kYearly: return 3;
    default: return 1;
    }
}

std::optional<std::string> RecurrenceViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    return section == 0 ? NSLocalizedString("Frequency") : std::string();
}

std::string RecurrenceViewController::intervalText() const {
    static const char* const units[] = {"day(s)", "week(s)", "month(s)", "year(s)"};
    const int f = theFrequency >= 0 && theFrequency <= 3 ? theFrequency : kDaily;
    return stringWithFormat("%i    ", theInterval) + NSLocalizedString(units[f]);
}

std::string RecurrenceViewController::positionText() const {
    const auto& days = dayOfWeekArray;
    auto checked = [&](size_t i) { return days[i].checked; };
    const bool weekdays = checked(1) && checked(2) && checked(3) && checked(4) && checked(5);
    std::string text;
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
    for (const RecurrenceChoiceEntry& p : weekNumberArray)
        if (p.checked) text = p.positionName + " " + text;
    return text;
}

std::string RecurrenceViewController::endText() const {
    if (endDate) {
        NSDateFormatter formatter;
        formatter.setDateStyle(NSDateFormatterMediumStyle);
        formatter.setTimeStyle(NSDateFormatterNoStyle);
        return NSLocalizedString("On Date") + " " + formatter.stringFromDate(*endDate);
    }
    if (endOccurrenceCount >= 1)
        return NSLocalizedString("After") + NSLocalizedString(" ") + stringWithFormat("%i", endOccurrenceCount) +
               " " + NSLocalizedString(endOccurrenceCount < 2 ? "time" : "times");
    return NSLocalizedString("Never");
}

Ref<UITableViewCell> RecurrenceViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                              NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
    cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    setLook(*cell, true);
    std::string text, detail;
    const long section = indexPath.section, row = indexPath.row;
    if (section == 0) {
        static const char* const names[] = {"Daily", "Weekly", "Monthly", "Yearly"};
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
        if (theFrequency == kMonthly) {
            setLook(*cell, setWeekNumberOn);
            if (!setWeekNumberOn) cell->accessoryType = UITableViewCellAccessoryNone;
        }
    }
    cell->textLabel()->setText(text);
    cell->detailTextLabel()->setText(detail);
    return cell;
}

void RecurrenceViewController::pushPicker(const Ref<UIViewController>& picker) {
    if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(picker, true);
}

void RecurrenceViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    const Ref<RecurrenceRuleEditor> editor =
        std::dynamic_pointer_cast<RecurrenceViewController>(selfRef());
    const long section = indexPath.section, row = indexPath.row;
    if (section == 0) {
        auto picker = std::make_shared<SelectFrequencyViewController>();
        picker->initWithNibNameBundle("SelectFrequencyViewController", nullptr);
        picker->theRecurrencyViewController = editor;
        pushPicker(picker);
    } else if (section == 2) {
        auto picker = std::make_shared<EndViewController>();
        const bool tablet = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
        picker->initWithNibNameBundle(tablet ? "EndViewController-iPad" : "EndViewController", nullptr);
        picker->theRecurrencyViewController = editor;
        pushPicker(picker);
    } else if (row == 0) {
        auto picker = std::make_shared<SetRecurrenceTimeViewController>();
        picker->initWithNibNameBundle("SetRecurrenceTimeViewController", nullptr);
        picker->theRecurrencyViewController = editor;
        pushPicker(picker);
    } else if (row == 1) {
        tableView.deselectRowAtIndexPathAnimated(indexPath, true);
        if (theFrequency == kMonthly && setWeekNumberOn) {
            setWeekNumberOn = false;
            tableView.reloadData();
            return;
        }
        if (theFrequency == kMonthly) tableView.reloadData();
        auto picker = std::make_shared<SelectDaysMonthsTableViewController>();
        picker->initWithStyle(UITableViewStyleGrouped);
        picker->theRecurrencyViewController = editor;
        picker->theFrequency = theFrequency;
        pushPicker(picker);
    } else if (row == 2) {
        if (theFrequency == kMonthly && !setWeekNumberOn) {
            setWeekNumberOn = true;
            tableView.reloadData();
            return;
        }
        if (theFrequency == kMonthly) tableView.reloadData();
        auto picker = std::make_shared<SetWeekViewController>();
        picker->initWithNibNameBundle("PositionViewController", nullptr);
        picker->theRecurrencyViewController = editor;
        picker->theFrequency = theFrequency;
        pushPicker(picker);
    }
}
