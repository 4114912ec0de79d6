#pragma once
// The Duplicates tab: finds exact duplicates and contacts without a name, a phone number or an
// e-mail address, and removes them. Made from its interface file; for now it shows its title
// and an empty list.
#include <atomic>
#include <vector>
#include "Classes/MyUtilities.h"
#include "foundation/Ref.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITableViewController.h"

class DuplicatesCleanerTableViewController : public UITableViewController {
public:
    // initWithNibName:bundle: with the interface file "DuplicatesCleanerTableViewController".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;

    // The job last chosen (1 exact find, 2 removal, 15-19 the other finds); 0 until the first.
    // Kept after the job ends. Read across threads.
    std::atomic<int> typeOfWork{0};
    // From the start of a job until its end has been handled on the main thread.
    std::atomic<bool> progressShowing{false};
    // The contacts proposed for removal: rows of the All Contacts tab's display list.
    std::vector<Ref<DisplayListEntry>> duplicatedContactArray;
    // "Find" and "Remove".
    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    Ref<MyUtilities> theUtilities;
};
