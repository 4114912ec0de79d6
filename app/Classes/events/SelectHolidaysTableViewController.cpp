/*
 * Fills two plain tables: one of country names and, for the United States row, one of that
 * country's holidays with their dates. The first table stays empty until initWithStyle has set the
 * names; the holiday entries come from viewDidLoad. A tap on the United States row builds the
 * second screen, gives it a copy of the entries and pushes it on the navigation controller, while
 * taps on the other countries end without effect.
 */
#include "Classes/events/SelectHolidaysTableViewController.h"

#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "uikit/UINavigationController.h"

void SelectHolidaysTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    holidaysForAllCountries = {NSLocalizedString("United States Holidays"), NSLocalizedString("Australian Holidays"),
                               NSLocalizedString("Canadian Holidays"), NSLocalizedString("New Zealand Holidays"),
                               NSLocalizedString("UK Holidays")};
    setTitle(NSLocalizedString("Holidays"));
    unitedStatesHolidays.clear();
}

void SelectHolidaysTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    NSDateComponents c;
    c.day = 2, c.month = 1, c.year = 2010;
    const auto date = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian)->dateFromComponents(c);
    // The conversion yields an optional date; when it fails, no entry is added.
    if (date) unitedStatesHolidays.push_back({NSLocalizedString("New Year's Day"), *date});
}

long SelectHolidaysTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return long(holidaysForAllCountries.size());
}

Ref<UITableViewCell> SelectHolidaysTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                       NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    const size_t row = size_t(indexPath.row);
    // The cast turns a negative row into a very large number, so the one size test catches it too:
    // -1 gives an empty text instead of an out-of-range read.
    cell->textLabel()->setText(row < holidaysForAllCountries.size() ? holidaysForAllCountries[row] : "");
    return cell;
}

void SelectHolidaysTableViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    const size_t row = size_t(indexPath.row);
    // The row is recognised by its localized text, not by its position, so the countries may be
    // reordered. The key here must stay the same as in initWithStyle, or the tap does nothing.
    if (row >= holidaysForAllCountries.size() || holidaysForAllCountries[row] != NSLocalizedString("United States Holidays"))
        return;
    auto detail = std::make_shared<HolidayDetailTableViewController>();
    detail->initWithStyle(UITableViewStylePlain);
    detail->holidayArray = unitedStatesHolidays;
    detail->title = NSLocalizedString("United States Holidays");
    if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(detail, true);
}

long HolidayDetailTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return long(holidayArray.size());
}

Ref<UITableViewCell> HolidayDetailTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                      NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    // The subtitle style supplies the second label that the date is written to.
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    const size_t row = size_t(indexPath.row);
    if (row < holidayArray.size()) {
        cell->textLabel()->setText(holidayArray[row].holidayName);
        cell->detailTextLabel()->setText(holidayArray[row].holidayDate.description());
    }
    return cell;
}
