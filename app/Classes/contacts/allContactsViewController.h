#pragma once
// The All Contacts tab (and, in later uses, the contact check list of other screens). For now
// it shows its title and an empty list.
#include <atomic>
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class allContactsViewController : public UITableViewController {
public:
    void init() override;

    // The job last chosen (2 delete, 3 rebuild, 12 merge of the selected contacts); kept after
    // the job ends. Read across threads.
    std::atomic<int> typeOfWork{0};
    std::atomic<bool> progressShowing{false};
    // The address book changed: the list is rebuilt from a fresh handle when the tab next shows.
    std::atomic<bool> gotChangeCallBack{false};
    // This instance is the All Contacts tab (not a picker of another screen).
    bool usedInAllContactsTabBar = false;
    Ref<MyUtilities> theUtilities;
};
