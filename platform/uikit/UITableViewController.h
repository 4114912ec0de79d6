#pragma once
// UITableViewController: a screen whose view is a table, with itself as the table's data
// source and delegate. It loads the table's data when it first appears and clears the
// selection every time it appears (clearsSelectionOnViewWillAppear).
#include "uikit/UITableView.h"
#include "uikit/UIViewController.h"

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    UITableViewController();
    ~UITableViewController() override;
    // initWithStyle:; init is the plain style.
    virtual void initWithStyle(UITableViewStyle style);
    void init() override { initWithStyle(UITableViewStylePlain); }
    UITableViewStyle tableViewStyle() const { return style_; }

    // The table (loads the view).
    Ref<UITableView> tableView();
    void setTableView(const Ref<UITableView>& tableView);
    bool clearsSelectionOnViewWillAppear = true;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditingAnimated(bool editing, bool animated) override;
    // A swipe over a row puts the screen into editing (its Edit button reads Done) until the
    // swipe ends.
    void tableViewWillBeginEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidEndEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // An empty table unless a screen answers.
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    UITableViewStyle style_ = UITableViewStylePlain;
    bool loadedOnce_ = false;
};
