#pragma once
// The Groups tab: the groups of the address book with their members. For now it shows its
// title and an empty list.
#include <atomic>
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class GroupTableViewController : public UITableViewController {
public:
    void init() override;

    // The address book changed since the list was built; cleared when the tab next appears.
    std::atomic<bool> gotChangeCallBack{false};
    Ref<MyUtilities> theUtilities;
    // The group picker for one contact (the rows' "Assign"): set by its opener.
    bool forSelectGroupOnly = false;
    int currentPersonId = -1;
};
