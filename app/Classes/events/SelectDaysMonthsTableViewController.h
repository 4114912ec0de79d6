#pragma once
// The repeat editor's check list: the week days (frequency 1), the days of the month (2) or
// the months (3); a tap checks or unchecks a row in the editor's list at once.
#include <span>
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class SelectDaysMonthsTableViewController : public UITableViewController {
public:
    // Title "Day".
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;

    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    Ref<RecurrenceRuleEditor> theRecurrencyViewController;
    int theFrequency = 0; // which list shows

private:
    std::span<RecurrenceChoiceEntry> entries();
};
