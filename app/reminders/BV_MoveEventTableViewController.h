#pragma once
// Where the chosen reminders are copied or moved to: the events' set-up screen without its
// "to date:" section. Section 0 chooses forward or backward by the three wheels; section 1
// shows the reminder list's destination (kept from the last copy, move or choice) and opens
// BV_SelectCalendarTableViewController. Done always reports the offset to theDelegate and
// dismisses the screen; Cancel only dismisses it.
// Loaded from "BV_MoveEventTableViewController" (or its "-iPad" variant): the table and the
// wheels connected to dateTimeView.
#include "Classes/events/MoveEventTableViewController.h"

// The reminder list answers the set-up screen with the events' two messages.
class BV_MoveEventTableViewControllerDelegate : public MoveEventTableViewControllerDelegate {};

class BV_MoveEventTableViewController : public MoveEventTableViewController {
public:
    void viewWillAppear(bool animated) override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};
