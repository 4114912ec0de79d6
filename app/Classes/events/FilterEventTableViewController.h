#pragma once
// The events list's "Filter": the From and To dates of the list's range in the full date style,
// each opening the date wheel, which writes the range while it turns. Done saves both in
// MySetup.plist, re-reads the list and closes. There is no Cancel button and no check that
// From comes before To (a From after To gives an empty list).
#include "uikit/UITableViewController.h"

class FilterEventTableViewController : public UITableViewController {
public:
    // Title: the localized "Filter".
    void initWithStyle(UITableViewStyle style) override;
    // Done at the right of the navigation bar.
    void viewDidLoad() override;
    // Reloads, so the rows show what the wheel chose.
    void viewWillAppear(bool animated) override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // Pushes the date wheel (date only) for From or To.
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // Done: writes the two keys and the rest of the settings dictionary (a dictionary of only
    // these two when there is none), re-reads the events list, and closes.
    void continueAction();
    // Closes; no control sends it.
    void cancel();
};
