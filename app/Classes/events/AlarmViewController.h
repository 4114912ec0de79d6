#pragma once
// The alerts of the checked event. Until its editor exists the screen shows its title and closes with Cancel.
#include "uikit/UITableViewController.h"

class AlarmViewController : public UITableViewController {
public:
    // Title: the localized "Custom Alert".
    void initWithStyle(UITableViewStyle style) override;
    // Cancel at the left.
    void viewDidLoad() override;
    void cancel();
    long numberOfSectionsInTableView(UITableView&) override { return 0; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 0; }
};
