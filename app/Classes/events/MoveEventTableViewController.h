#pragma once
// Where the checked events are copied or moved to: forward or backward by days, hours and
// minutes on three wheels, or to a fixed start date and time, and optionally into another
// calendar. Done hands the choice to the events list, which starts the job when it appears
// again; Cancel starts nothing. The reminder mode reports the offset to theDelegate instead.
// Loaded from the interface file "MoveEventTableViewController" (or its "-iPad" variant): the
// table and the wheels connected to dateTimeView.
#include <optional>
#include <string>
#include "Classes/MyUtilities.h"
#include "Classes/events/KW_SelectDateViewController.h"
#include "eventkitui/EKCalendarChooser.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIPickerView.h"
#include "uikit/UITableViewController.h"

class AllMyEventViewController;
class MoveEventTableViewController;

class MoveEventTableViewControllerDelegate {
public:
    virtual ~MoveEventTableViewControllerDelegate() = default;
    virtual void didFinishSetupMovingEventsWithMovingTimeInterval(MoveEventTableViewController& sender, int interval) {
        (void)sender;
        (void)interval;
    }
    virtual void didFinishSetupPastingEventsWithMovingTimeInterval(MoveEventTableViewController& sender, int interval) {
        (void)sender;
        (void)interval;
    }
};

class MoveEventTableViewController : public UITableViewController,
                                     public UIPickerViewDataSource,
                                     public UIPickerViewDelegate,
                                     public EKCalendarChooserDelegate,
                                     public KW_SelectDateViewControllerDelegate {
public:
    // Wheel sizes: 0..31 days, 0..24 hours, 0..60 minutes.
    static constexpr long kDayRows = 32, kHourRows = 25, kMinuteRows = 61;

    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    // Cancel and Done; forward chosen; in events mode the list's destination calendar cleared.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                 long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) override;

    void selectDateDidFinishSelectedDate(KW_SelectDateViewController& sender, NSDate selectedDate) override;
    // Done and Cancel of the navigation bar.
    void continueAction();
    void cancel();
    // Nothing opens a platform calendar chooser from here; both only dismiss what is presented.
    void calendarChooserDidFinish(EKCalendarChooser& chooser) override;
    void calendarChooserDidCancel(EKCalendarChooser& chooser) override;

    // The signed offset in seconds: negative when backward is the direction row last chosen.
    int offset() const;
    // " 1 day 2 hours 30 mins": the detail text of the chosen direction's row.
    std::string offsetText() const;

    Ref<MyUtilities> theUtilities;
    Ref<UIPickerView> dateTimeView; // outlet
    AllMyEventViewController* allEventViewController = nullptr; // the list outlives the screen
    int numberOfDays = 0;
    int numberOfHours = 0;
    int numberOfMinutes = 0;
    NSIndexPath selectedIndexPath{0, 0};
    // The direction row of section 0 last chosen (0 forward, 1 backward); it stays while a row
    // of another section is the chosen one.
    long directionRow = 0;
    bool isForReminder = false;
    int movingTimeInterval = 0;
    Ref<MoveEventTableViewControllerDelegate> theDelegate;
    std::optional<NSDate> moveToEventStartDate;

private:
    AllMyEventViewController* list() const;
};
