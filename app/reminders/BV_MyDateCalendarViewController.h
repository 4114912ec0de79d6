#pragma once
// BV_MyDateCalendarViewController: the reminders' month calendar. The reminder list pushes it
// to pick a day; with usage 2 a tap opens the reminder editor on a new "test Reminder" of the
// reminder store. No control of the application opens it.
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "reminders/BV_SupplementViewForCalendar.h"
#include "reminders/MonthCalendarViewController.h"

class BV_MyDateCalendarViewController;

class BV_MyDateCalendarViewControllerDelegate {
public:
    virtual ~BV_MyDateCalendarViewControllerDelegate() = default;
    // A day was picked (the current date and time for a placeholder slot).
    virtual void selectDateDidFinishSelectedDate(BV_MyDateCalendarViewController& calendar, NSDate selectedDate) {
        (void)calendar;
        (void)selectedDate;
    }
};

// It is also the delegate of the reminder editor it opens (BV_MyReminderEditViewControllerDelegate,
// through its base): the edited reminder goes into the reminder store's default list, saved; the
// outcome is not looked at.
class BV_MyDateCalendarViewController : public MonthCalendarViewController,
                                        public BV_SupplementViewForCalendarDelegate {
public:
    static constexpr const char* kCellNibName = "BV_CalendarCell";
    static constexpr const char* kTabletCellNibName = "BV_CalendarCell_iPad";
    static constexpr const char* kHeaderNibName = "BV_SupplementViewForCalendar";

    Ref<BV_MyDateCalendarViewControllerDelegate> theDelegate;

    // One calendar month back or on, from the first of the shown month.
    void nextButtonClick(BV_SupplementViewForCalendar& header) override;
    void previousButtonClick(BV_SupplementViewForCalendar& header) override;

protected:
    std::string cellNibName(bool tablet) const override { return tablet ? kTabletCellNibName : kCellNibName; }
    std::string headerNibName() const override { return kHeaderNibName; }
    void connectHeader(MonthCalendarHeaderBase& header) override;
    void reportPickedDate(NSDate date) override;
    Ref<EKEventStore> reminderStore() const override;
    Ref<BV_MyReminderEditViewController> makeReminderEditor() const override;
};
