#pragma once
// BV_PriorityViewController: the priority picker of the reminder editor. Four rows, None, Low,
// Medium and High (the store's 0, 9, 5 and 1); the row of selectedPriority is ticked. A tap
// moves the tick; Done reports selectedPriority and goes back, Cancel goes back and reports
// nothing. A priority of no row (2, 3, 4, 6, 7, 8) ticks nothing and Done reports it unchanged.
#include <map>
#include <string>
#include <vector>
#include "foundation/NSObjCRuntime.h"
#include "uikit/UITableViewController.h"

class BV_PriorityViewController;

class BV_PriorityViewControllerDelegate {
public:
    virtual ~BV_PriorityViewControllerDelegate() = default;
    virtual void priorityViewControllerDidSelectPriority(BV_PriorityViewController& picker, NSInteger priority) {
        (void)picker;
        (void)priority;
    }
};

class BV_PriorityViewController : public UITableViewController {
public:
    void viewDidLoad() override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void doneAndSave();
    void cancelAction();

    // The opener, below this screen on the navigation stack, outlives it.
    BV_PriorityViewControllerDelegate* theDelegate = nullptr;
    std::map<std::string, NSInteger> priorityDict;
    std::vector<std::string> sortedKeys;
    std::vector<NSInteger> sortedValues;
    NSInteger selectedPriority = 0;

protected:
    // The rows: a name to localize and the store's number.
    virtual std::vector<std::pair<const char*, NSInteger>> priorityRows() const;
};
