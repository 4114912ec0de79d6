#pragma once
// The Help tab. For now it shows its title and an empty list.
#include "uikit/UITableViewController.h"

class InfoTableViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
};
