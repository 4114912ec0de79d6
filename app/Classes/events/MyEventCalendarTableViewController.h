#pragma once
// The duplicate-events tab: finds and removes duplicate events in a date range. For now it
// shows its title and an empty list.
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class MyEventCalendarTableViewController : public UITableViewController {
public:
    void init() override;

    Ref<MyUtilities> theUtilities;
};
