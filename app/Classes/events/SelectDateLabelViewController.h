#pragma once
// "Dates": the check list of the date labels of the contact dates screen. It lists the stored
// labels in their shown form and ticks the chosen ones; a tap toggles a label in the opener's
// own chosen list, which it hands back when it goes.
#include "Classes/MyUtilities.h"
#include "Classes/events/ContactDatesToCalendarViewController.h"
#include "uikit/UITableViewController.h"

class SelectDateLabelViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
    unsigned supportedInterfaceOrientations() override;

    long numberOfSectionsInTableView(UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    Ref<ContactDatesToCalendarViewController::LabelList> dateLabelMutableArray;
    Ref<ContactDatesToCalendarViewController::LabelList> selectedLabelMutableArray;
    Ref<ContactDatesToCalendarViewController> addDatesViewController;
    Ref<MyUtilities> theUtilities;
};
