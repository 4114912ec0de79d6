/*
 * Lets the user set an alert either as a time before the event, on four wheels, or as a fixed
 * date. theTypeOfAlarm holds the mode, which decides the ticked row and the value written back.
 * viewDidLoad builds both pickers and takes the mode from alarmObj; after that the wheels update
 * theTimeInterval and the date picker updates dateString. There is no save button:
 * viewWillDisappear hands the choice to theAlamViewController under alarmIndex.
 */
#include "Classes/events/SelectAlarmDateViewController.h"

#include <cmath>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIScreen.h"

namespace {

// kAfter has no table row of its own: it comes only from a stored positive offset, and tapping a
// row replaces it.
enum { kBefore = 0, kAfter = 1, kOnDate = 2 };
// Rows per wheel for weeks, days, hours and minutes. Rows count from 0, so the highest values are
// 54, 31, 24 and 60.
constexpr long kRows[] = {55, 32, 25, 61};
// Seconds per row of each wheel, in the same order. wheelRowsForInterval needs the largest unit
// first.
constexpr double kStep[] = {604800, 86400, 3600, 60};

bool tablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

} // namespace

void SelectAlarmDateViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Alert"));
    theUtilities = std::make_shared<MyUtilities>();
    labelArray.clear();
}

CGRect SelectAlarmDateViewController::pickerFrameWithSize(CGSize size) const {
    const CGRect app = UIScreen::mainScreen().applicationFrame();
    // On a tablet the width of the application frame serves as the height. With a height of 460
    // and a picker 216 high, the top edge lands at 460 - 44 - 216 = 200.
    const CGFloat h = tablet() ? app.size.width : app.size.height;
    return CGRectMake(0, h - 44 - size.height, size.width, size.height);
}

void SelectAlarmDateViewController::createPicker() {
    thePickerView = std::make_shared<UIPickerView>(CGRectZero);
    const CGFloat width = UIScreen::mainScreen().applicationFrame().size.width;
    const CGSize fitting = thePickerView->sizeThatFits(CGSizeZero);
    thePickerView->setFrame(pickerFrameWithSize(CGSizeMake(width, fitting.height)));
    thePickerView->autoresizingMask = UIViewAutoresizingNone;
    thePickerView->showsSelectionIndicator = true;
    thePickerView->delegate = this;
    thePickerView->dataSource = this;
    // Both pickers occupy the bottom of the view, so each starts hidden and showPicker reveals
    // one.
    thePickerView->setHidden(true);
    view()->addSubview(thePickerView);
}

void SelectAlarmDateViewController::createDatePicker() {
    theDatePicker = std::make_shared<UIDatePicker>(CGRectZero);
    theDatePicker->datePickerMode = UIDatePickerModeDateAndTime;
    const CGFloat width = UIScreen::mainScreen().applicationFrame().size.width;
    const CGSize fitting = theDatePicker->sizeThatFits(CGSizeZero);
    theDatePicker->setFrame(pickerFrameWithSize(CGSizeMake(width, fitting.height)));
    theDatePicker->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    theDatePicker->setDate(alarmObj && alarmObj->date ? *alarmObj->date : NSDate::date());
    SelectAlarmDateViewController* self = this;
    theDatePicker->addTargetActionForControlEvents(this, [self](UIControl*) { self->changeDateAction(); },
                                                   UIControlEventValueChanged);
    theDatePicker->setHidden(true);
    view()->addSubview(theDatePicker);
}

void SelectAlarmDateViewController::createLabels() {
    static const char* const names[] = {"week", "day", "hour", "minute"};
    // The same formula as the wheel width, so that the labels keep pace with the columns. A picker
    // 320 wide gives 71.
    const CGFloat w = std::floor(thePickerView->frame().size.width / 4.5);
    const CGFloat y = thePickerView->frame().origin.y - 20;
    labelArray.clear();
    for (int i = 0; i < 4; ++i) {
        // With w = 71 off a tablet, the four labels start at 15, 93, 169 and 243; the "- i"
        // narrows the gap a little at each step.
        auto label = std::make_shared<UILabel>(CGRectMake(i * (w + 8 - i) + (tablet() ? 45 : 15), y, w, 20));
        label->setText(NSLocalizedString(names[i]));
        label->backgroundColor = UIColor::groupTableViewBackgroundColor();
        label->setHidden(true);
        view()->addSubview(label);
        labelArray.push_back(label);
    }
}

void SelectAlarmDateViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    tableView()->scrollEnabled = false;
    createPicker();
    createDatePicker();
    // Has to come after createPicker, because the labels are placed from the wheel picker's frame.
    createLabels();
    // A missing offset and an offset of 0 both mean an alert on a date, so date mode is the
    // default.
    const double o = alarmObj && alarmObj->offset ? *alarmObj->offset : 0;
    if (o != 0) {
        theTypeOfAlarm = o > 0 ? kAfter : kBefore;
        // The sign is held in theTypeOfAlarm and the interval stays positive; chosenAlert joins
        // the two again.
        theTimeInterval = std::fabs(o);
        showPicker(thePickerView);
        for (const Ref<UILabel>& label : labelArray) label->setHidden(false);
    } else {
        theTypeOfAlarm = kOnDate;
        showPicker(theDatePicker);
    }
    // Fills dateString for the "on date" row, so it needs the date picker to exist already.
    changeDateAction();
}

std::vector<long> SelectAlarmDateViewController::wheelRowsForInterval(double interval) {
    // Elapsed time, not calendar dates: a week is always 604,800 seconds, whatever daylight
    // saving does to the days in between.
    double rest = std::fabs(interval);
    std::vector<long> rows(4, 0);
    for (size_t i = 0; i < 4; ++i) {
        // The small addition keeps a quotient that rounding left just under a whole number from
        // losing a unit.
        const long n = long(std::floor(rest / kStep[i] + 1e-9));
        // What a wheel cannot show passes on to the smaller ones: 694,860 seconds give 1, 1, 1, 1,
        // while 60 weeks give 54 weeks, 31 days, 24 hours and 60 minutes.
        rows[i] = std::min(n, kRows[i] - 1);
        rest -= double(rows[i]) * kStep[i];
    }
    return rows;
}

void SelectAlarmDateViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    const std::vector<long> rows = wheelRowsForInterval(theTimeInterval);
    // The wheels are set even while hidden, so they already show the interval if the user switches
    // to "before".
    for (long c = 0; c < 4; ++c) thePickerView->selectRowInComponentAnimated(rows[size_t(c)], c, true);
}

void SelectAlarmDateViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    writeBack();
}

// The start of the first selected event, passed along when the interval is turned into text; empty
// when no event is selected.
std::optional<NSDate> SelectAlarmDateViewController::durationReference() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !app->selectedEvents.empty() && app->selectedEvents.front()) return app->selectedEvents.front()->startDate;
    return std::nullopt;
}

bool SelectAlarmDateViewController::chosenAlert(double& offset, std::optional<NSDate>& date) const {
    // Only one of the two results carries a value: a date alert leaves the offset at 0, which is
    // how viewDidLoad recognises it.
    offset = 0;
    date.reset();
    if (theTypeOfAlarm == kOnDate) {
        date = theDatePicker ? theDatePicker->date() : NSDate::date();
        return true;
    }
    // With no time set on the wheels there is nothing to store, so writeBack leaves the alert as
    // it was.
    if (theTimeInterval == 0) return false;
    // Before the event is negative: 15 minutes before gives -900.
    offset = theTypeOfAlarm == kAfter ? theTimeInterval : -theTimeInterval;
    return true;
}

void SelectAlarmDateViewController::writeBack() {
    if (!theAlamViewController) return;
    double offset = 0;
    std::optional<NSDate> date;
    if (chosenAlert(offset, date)) theAlamViewController->setTimeIntervalAndDate(alarmIndex, offset, date);
}

void SelectAlarmDateViewController::showPicker(const Ref<UIView>& picker) {
    // Hides each picker except the chosen one, and skips one that has not been created.
    for (const Ref<UIView>& p : {Ref<UIView>(thePickerView), Ref<UIView>(theDatePicker)})
        if (p) p->setHidden(p != picker);
    currentPicker = picker;
}

void SelectAlarmDateViewController::changeDateAction() {
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterLongStyle);
    // Only the row's text drops the time; chosenAlert takes the full date and time from the
    // picker.
    formatter.setTimeStyle(NSDateFormatterNoStyle);
    dateString = formatter.stringFromDate(theDatePicker->date());
    tableView()->reloadData();
}

long SelectAlarmDateViewController::numberOfComponentsInPickerView(UIPickerView&) { return 4; }

long SelectAlarmDateViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long component) {
    return component >= 0 && component < 4 ? kRows[component] : 0;
}

CGFloat SelectAlarmDateViewController::pickerViewWidthForComponent(UIPickerView& pickerView, long) {
    return std::floor(pickerView.frame().size.width / 4.5);
}

std::optional<std::string> SelectAlarmDateViewController::pickerViewTitleForRowForComponent(UIPickerView&, long row,
                                                                                           long) {
    return stringWithFormat("%i", int(row));
}

void SelectAlarmDateViewController::pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long, long) {
    double sum = 0;
    // The four wheels are read together, so it does not matter which one moved. A wheel without a
    // selection reports -1 and counts as 0. Rows 0, 1, 2 and 30 give 86,400 + 7,200 + 1,800 =
    // 95,400 seconds.
    for (long c = 0; c < 4; ++c) sum += double(std::max(0L, pickerView.selectedRowInComponent(c))) * kStep[c];
    theTimeInterval = sum;
    tableView()->reloadData();
}

long SelectAlarmDateViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 2; }

Ref<UITableViewCell> SelectAlarmDateViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                   NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
    const bool before = indexPath.row == 0;
    const bool chosen = before ? theTypeOfAlarm == kBefore : theTypeOfAlarm == kOnDate;
    cell->textLabel()->setText(NSLocalizedString(before ? "before" : "on date"));
    cell->textLabel()->textColor = chosen ? UIColor::blackColor() : UIColor::lightGrayColor();
    cell->detailTextLabel()->textColor =
        chosen ? UIColor::colorWithRedGreenBlueAlpha(0.22, 0.33, 0.53, 1.0) : UIColor::lightGrayColor();
    cell->accessoryType = chosen ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
    std::string detail;
    // The row that is not chosen gets an empty detail, which also clears what a reused cell showed
    // before.
    if (chosen) {
        detail = before ? theUtilities->convertTimeIntervalToStringForDate(theTimeInterval, durationReference()).theString
                        : dateString;
    }
    cell->detailTextLabel()->setText(detail);
    return cell;
}

void SelectAlarmDateViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    if (indexPath.row == 0) {
        theTypeOfAlarm = kBefore;
        showPicker(thePickerView);
        for (const Ref<UILabel>& label : labelArray) label->setHidden(false);
    } else {
        // theTimeInterval is left alone here, so going back to "before" brings back the same time.
        theTypeOfAlarm = kOnDate;
        showPicker(theDatePicker);
        for (const Ref<UILabel>& label : labelArray) label->setHidden(true);
    }
    tableView.reloadData();
}
