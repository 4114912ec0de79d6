#pragma once
// What the two month calendars share: one section per week of the shown month, seven day
// cells each, a month header over the first week with previous and next buttons, pinch-zoom
// of one day cell, and a tap that hands the day on (usage 0) or opens the reminder editor on a
// new "test Reminder" (usage 2). The two screens differ in their interface files, the store
// and editor of usage 2, and whom they report to; those are the hooks below.
//
// The grid is built and read in one calendar: Gregorian, the device's time zone, weeks from
// Sunday with any part of a week counting as a week, whatever the locale.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDate.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "reminders/MonthCalendarHeader.h"
#include "reminders/MonthCalendarLayout.h"
#include "uikit/UICollectionViewController.h"

class UIGestureRecognizer;

// Slot i of a week holds weekday i + 1 (0: Sunday), or nothing: a placeholder.
using MonthCalendarWeek = std::vector<std::optional<NSDate>>;
using MonthCalendarGrid = std::vector<MonthCalendarWeek>;

class MonthCalendarViewController : public UICollectionViewController, public BV_MyReminderEditViewControllerDelegate {
public:
    static constexpr const char* kCellIdentifier = "CALENDAR_CELL";
    static constexpr const char* kHeaderIdentifier = "SUPPLEMENT_VIEW";
    static constexpr unsigned long kUsagePickDay = 0;
    static constexpr unsigned long kUsageAddReminder = 2;

    // The date whose month is shown: now when the view loads, then the first of the month the
    // header buttons move to.
    std::optional<NSDate> currentDate;
    MonthCalendarGrid dateArray;
    std::optional<NSDate> selectedDate; // kept; the screen does not use it
    // 0: a tap picks the day; 2: a tap adds a reminder; any other value: a tap does nothing.
    std::atomic<unsigned long> usage{kUsagePickDay};

    // The calendar the grid is built and its days are read in.
    static Ref<NSCalendar> gridCalendar();
    // The month of `date` in week rows: five or six weeks, the first week led by the previous
    // month's last days and the last week ended by the next month's first days.
    MonthCalendarGrid copyCalendarData(NSDate date) const;
    // Puts the seven days of the week holding `date` into `week`, each at its weekday's slot.
    void putDateInWeekArrayInCalendar(NSDate date, MonthCalendarWeek& week, const NSCalendar& calendar) const;
    // Shows the month `months` calendar months from the shown one.
    void showMonthsFromCurrent(long months);

    void viewDidLoad() override;
    void willRotateToInterfaceOrientationDuration(UIInterfaceOrientation orientation, double duration) override;

    long numberOfSectionsInCollectionView(UICollectionView& collectionView) override;
    long collectionViewNumberOfItemsInSection(UICollectionView& collectionView, long section) override;
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& collectionView,
                                                                   NSIndexPath indexPath) override;
    Ref<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView& collectionView, const std::string& kind, NSIndexPath indexPath) override;
    // Items: the collection view's width / 7.3 by its height / 6.
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView& collectionView, UICollectionViewLayout& layout,
                                                      NSIndexPath indexPath) override;
    // The header: 300 by 80 over the first week, none over the others.
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView& collectionView,
                                                               UICollectionViewLayout& layout, long section) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;

    // Began: the item under the pinch is the zoomed one; changed: its scale and centre follow
    // the pinch; any other state: an animated re-layout that keeps the zoom.
    void handlePinchGesture(UIGestureRecognizer* sender);
    // Scales the whole collection view by 2.
    void editAction();
    // The editor's end: the reminder into the store's default list for new reminders, saved
    // with commit.
    void editReminderDidFinishReminder(BV_MyReminderEditViewController& editor, const Ref<EKReminder>& reminder) override;

protected:
    // The interface files of the day cells (phone and tablet) and of the header.
    virtual std::string cellNibName(bool tablet) const = 0;
    virtual std::string headerNibName() const = 0;
    // Makes the screen the header's delegate.
    virtual void connectHeader(MonthCalendarHeaderBase& header) = 0;
    // Usage 0: the picked day goes to the screen's delegate.
    virtual void reportPickedDate(NSDate date) = 0;
    // Usage 2: the store the test reminder is made in, and the kind of editor presented on it
    // (grouped, in a navigation controller of its own, with the screen as its delegate).
    virtual Ref<EKEventStore> reminderStore() const = 0;
    virtual Ref<BV_MyReminderEditViewController> makeReminderEditor() const = 0;
    // The editor's reminder could not be saved (or there was no store); nothing by default.
    virtual void reminderSaveFailed() {}

private:
    MonthCalendarLayout* calendarLayout();
    void addTestReminder();
};
