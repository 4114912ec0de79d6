#pragma once
// The reminder list tab (systems with reminders). For now it shows its title and an empty list.
#include "uikit/UITableViewController.h"

class BV_ReminderListViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
};
