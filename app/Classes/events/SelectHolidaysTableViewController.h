#pragma once
// Public holidays by country, and the holidays of one country. Only the United States list has
// an entry so far; nothing is added to any calendar.
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "uikit/UITableViewController.h"

struct HolidayEntry {
    std::string holidayName;
    NSDate holidayDate;
};

class HolidayDetailTableViewController : public UITableViewController {
public:
    long numberOfSectionsInTableView(UITableView& tableView) override { (void)tableView; return 1; }
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

    std::vector<HolidayEntry> holidayArray;
    std::string title; // the list's own heading, apart from the screen's title
};

class SelectHolidaysTableViewController : public UITableViewController {
public:
    // The countries and the title "Holidays".
    void initWithStyle(UITableViewStyle style) override;
    // New Year's Day of the United States list.
    void viewDidLoad() override;
    long numberOfSectionsInTableView(UITableView& tableView) override { (void)tableView; return 1; }
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

    std::vector<std::string> holidaysForAllCountries;
    std::vector<HolidayEntry> unitedStatesHolidays;
};
