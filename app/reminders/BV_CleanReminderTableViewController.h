#pragma once
// The duplicate-reminders tab (systems with reminders). For now it shows its title and an
// empty list.
#include "uikit/UITableViewController.h"

class BV_CleanReminderTableViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
};
