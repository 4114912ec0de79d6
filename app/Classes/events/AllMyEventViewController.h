#pragma once
// The events list tab: lists, filters, searches and changes events in a date range. For now it
// shows its title and an empty list.
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class AllMyEventViewController : public UITableViewController {
public:
    // Also fills an absent start or end of the application's events range, in memory only:
    // from seven days before today, to one month after today.
    void initWithStyle(UITableViewStyle style) override;
    // The duplicate-events tab saw the event store change. The list has nothing to refetch yet.
    void storeChanged(UIViewController* sender) { (void)sender; }

    Ref<MyUtilities> theUtilities;
};
