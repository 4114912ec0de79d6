#pragma once
// The Settings tab: the finder rule, conflict handling, linked cards and vCard options. For now
// it shows its title and an empty list.
#include "uikit/UITableViewController.h"

class MergeOptionTableViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
};
