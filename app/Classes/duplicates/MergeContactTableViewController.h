#pragma once
// The Merge tab: finds alike contacts and merges each group into one contact. For now it shows
// its title and an empty list.
#include <atomic>
#include <vector>
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITableViewController.h"

class MergeContactTableViewController : public UITableViewController {
public:
    void init() override;

    // The job running or last run (1 find, 2 merge); back to 0 once a job's end is handled.
    std::atomic<int> typeOfWork{0};
    std::atomic<bool> progressShowing{false};
    // The groups of alike contacts found, each a list of record ids.
    std::vector<std::vector<ABRecordID>> duplicatedContactArray;
    // "Find" and "Merge".
    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    Ref<MyUtilities> theUtilities;
};
