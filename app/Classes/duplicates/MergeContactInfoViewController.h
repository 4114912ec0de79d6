#pragma once
// A how-to screen about merging: one table row holding a text view with the steps. No screen
// opens it.
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextView.h"

class MergeContactInfoViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;

    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // An empty text view (0, 0, 100, 380), stored in textView and returned.
    Ref<UITextView> create_UITextView();

    Ref<UITextView> textView;
};
