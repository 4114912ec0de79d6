#pragma once
// MyDateCalendarViewController: the older month calendar, the reminders' month calendar with
// its own interface files, the shared event store for usage 2 and the older reminder editor.
// No control of the application opens it.
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "Classes/reminder/MyReminderEditViewController.h"
#include "Classes/reminder/SupplementViewForCalendar.h"
#include "reminders/MonthCalendarViewController.h"

class MyDateCalendarViewController;

class MyDateCalendarViewControllerDelegate {
public:
    virtual ~MyDateCalendarViewControllerDelegate() = default;
    // A day was picked (the current date and time for a placeholder slot).
    virtual void selectDateDidFinishSelectedDate(MyDateCalendarViewController& calendar, NSDate selectedDate) {
        (void)calendar;
        (void)selectedDate;
    }
};

// It is also the delegate of the older reminder editor it opens (MyReminderEditViewControllerDelegate,
// through its base).
class MyDateCalendarViewController : public MonthCalendarViewController,
                                     public SupplementViewForCalendarDelegate {
public:
    static constexpr const char* kCellNibName = "CalendarCell";
    static constexpr const char* kTabletCellNibName = "CalendarCell_iPad";
    static constexpr const char* kHeaderNibName = "SupplementViewForCalendar";

    Ref<MyDateCalendarViewControllerDelegate> theDelegate;

    // One calendar month back or on, from the first of the shown month.
    void nextButtonClick(SupplementViewForCalendar& header) override;
    void previousButtonClick(SupplementViewForCalendar& header) override;

protected:
    std::string cellNibName(bool tablet) const override { return tablet ? kTabletCellNibName : kCellNibName; }
    std::string headerNibName() const override { return kHeaderNibName; }
    void connectHeader(MonthCalendarHeaderBase& header) override;
    void reportPickedDate(NSDate date) override;
    Ref<EKEventStore> reminderStore() const override;
    Ref<BV_MyReminderEditViewController> makeReminderEditor() const override;
    // The editor's reminder went into the shared store's default list; a failed save is
    // logged as "save error".
    void reminderSaveFailed() override;
};
