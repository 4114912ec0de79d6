#pragma once
// One alert of the alert editor: a duration "before" the start on four wheels (weeks, days,
// hours, minutes), or a moment "on date" on a date-and-time picker. An alert that was loaded
// "after" the start keeps that kind until one of the rows is picked. Leaving the screen writes
// the choice back to the editor.
#include <optional>
#include <string>
#include <vector>
#include "Classes/events/AlarmViewController.h"
#include "foundation/Ref.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UILabel.h"
#include "uikit/UIPickerView.h"
#include "uikit/UITableViewController.h"

class MyUtilities;

class SelectAlarmDateViewController : public UITableViewController,
                                      public UIPickerViewDataSource,
                                      public UIPickerViewDelegate {
public:
    // Title "Alert".
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    // The wheels show theTimeInterval.
    void viewWillAppear(bool animated) override;
    // The write-back to the editor.
    void viewWillDisappear(bool animated) override;
    virtual void writeBack();
    // What the screen would write back: an offset (before or after) or a date; false for a
    // zero duration, which writes nothing.
    bool chosenAlert(double& offset, std::optional<NSDate>& date) const;

    void createPicker();
    void createDatePicker();
    void createLabels();
    CGRect pickerFrameWithSize(CGSize size) const;
    void showPicker(const Ref<UIView>& picker);
    void changeDateAction();

    long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) override;
    CGFloat pickerViewWidthForComponent(UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                 long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) override;

    long numberOfSectionsInTableView(UITableView& tableView) override { (void)tableView; return 1; }
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The wheel rows for a duration: whole weeks, then days, hours and minutes of the rest,
    // each kept within its wheel.
    static std::vector<long> wheelRowsForInterval(double interval);
    // The date that the "before" row's duration text is counted from.
    virtual std::optional<NSDate> durationReference() const;

    Ref<AlarmViewController> theAlamViewController;
    long alarmIndex = 0;
    std::optional<AlertEntry> alarmObj;
    int theTypeOfAlarm = 2; // 0 before, 1 after, 2 on date
    double theTimeInterval = 0;
    std::string dateString;
    Ref<UIPickerView> thePickerView;
    Ref<UIDatePicker> theDatePicker;
    Ref<UIView> currentPicker;
    std::vector<Ref<UILabel>> labelArray;
    Ref<MyUtilities> theUtilities;
};
