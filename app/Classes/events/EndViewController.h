#pragma once
// The end of the repetition: "Never", "After" N times, or "On Date" with a date wheel. The
// choice is written into the editor when the screen is left; a second tap on the chosen
// "After" opens the number screen.
#include <optional>
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/NSDate.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/Ref.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITableViewController.h"

class EndViewController : public UITableViewController {
public:
    // Title "End".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The date wheel turned.
    void dateAction();

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    Ref<UIDatePicker> thePickerView; // outlet
    Ref<RecurrenceRuleEditor> theRecurrencyViewController;
    Ref<NSDateFormatter> dateFormatter;
    int theCurrentSelectedField = 0; // 0 Never, 1 After, 2 On Date
    int localEndOccurrenceCount = 0;
    std::optional<NSDate> localEndDate;

protected:
    // The accessory of the chosen "After" row, and the number screen its second tap opens.
    virtual UITableViewCellAccessoryType chosenAfterAccessory() const;
    virtual Ref<UIViewController> makeNumberScreen();

private:
    std::string formattedPickerDate() const;
};
