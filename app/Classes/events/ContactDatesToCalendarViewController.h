#pragma once
// The dates of contacts into a calendar. Until its screen exists it shows its title and closes with Cancel.
#include "uikit/UITableViewController.h"

class ContactDatesToCalendarViewController : public UITableViewController {
public:
    // Title: the localized "Dates Into Calendar".
    void initWithStyle(UITableViewStyle style) override;
    // Cancel at the left.
    void viewDidLoad() override;
    void cancel();
    long numberOfSectionsInTableView(UITableView&) override { return 0; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 0; }
};
