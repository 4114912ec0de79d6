#pragma once
// The custom alerts of one calendar event (or of the selected reminders): up to two alerts,
// each a duration before or after the start or a fixed moment, edited in the alert picker; or
// the removal of every alert of the selected items ("by event") or of the listed events in a
// chosen calendar ("by calendar"). Done writes to the store; Cancel discards.
//
// Its opener puts the item into selectedEvents (selectedReminders in reminder mode), makes the
// editor with initWithStyle(grouped) and presents it as the root of a new navigation controller.
#include <optional>
#include <vector>
#include "eventkit/EKAlarm.h"
#include "eventkit/EKCalendarItem.h"
#include "eventkit/EKEvent.h"
#include "eventkit/EKStructuredLocation.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableViewController.h"

class EKEventStore;
struct NSError;
class MyUtilities;

// One alert as the editor holds it: an offset in seconds from the start (negative: before;
// never 0) or an absolute moment. `alarm` is the stored alarm the entry was read from, kept
// while the entry is not changed, so Done writes that very alarm back.
struct AlertEntry {
    std::optional<double> offset;
    std::optional<NSDate> date;
    Ref<EKAlarm> alarm;
    // The place of a location alert (reminders only); it may stand alone.
    Ref<EKStructuredLocation> location;
    // The entry of a stored alarm: its relative offset as it stands, or its date; an alarm at
    // the start itself shows as that date.
    static AlertEntry fromAlarm(const EKAlarm& alarm, NSDate referenceDate);
    // The alarm to write: the one read while unchanged, else one built from the entry; none
    // for an empty entry.
    Ref<EKAlarm> toAlarm() const;
    // The stored alarm an entry was made from, kept when it is retimed: a new alarm built for
    // the entry is of its kind (a sound, a mail) and keeps what else it held.
    Ref<EKAlarm> stored;
    Ref<EKAlarm> ofStoredKind(Ref<EKAlarm> built) const;
};

class AlarmViewController : public UITableViewController, public UIActionSheetDelegate {
public:
    // Title "Alert".
    void initWithStyle(UITableViewStyle style) override;
    // Must be set before the view loads.
    void setIsForReminder(bool forReminder) { isForReminder = forReminder; }
    // Row height, Done and Cancel, the first selected item's alarms read into entries.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // How the picker writes one alert back: a date replaces the entry's offset; an offset (not 0)
    // replaces its date; an index past the list appends an entry (nothing for neither).
    void setTimeIntervalAndDate(long index, double theTimeInterval, std::optional<NSDate> date);
    void cancelAction();
    virtual void doneAndSave();
    virtual void doneAndSaveForReminder();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    void mySelector(UISwitch& sender);
    // Hour, minute and second of the date in the Gregorian calendar of the system zone, in seconds.
    static double secondsSinceMidnight(NSDate date);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    std::vector<AlertEntry> theNewAlarmsDictArray;
    std::vector<Ref<EKAlarm>> alarmArray;
    int theTypeOfRemovingAlert = 0; // 0 edit, 1 remove by event, 2 remove by calendar
    bool continueWithRemovingAlerts = false;
    int eventSpanOption = 0;
    bool isForReminder = false;
    Ref<MyUtilities> theUtilities;

protected:
    // The first selected event or reminder; none when nothing is selected.
    Ref<EKCalendarItem> firstItem() const;
    std::optional<NSDate> referenceDate() const;
    bool hasSelection() const { return firstItem() != nullptr; }
    long alertSectionCount() const;
    std::vector<Ref<EKAlarm>> builtAlarms() const;
    // How a stored alarm becomes an entry and an entry an alarm (see AlertEntry).
    virtual AlertEntry entryForAlarm(const EKAlarm& alarm) const;
    virtual Ref<EKAlarm> alarmForEntry(const AlertEntry& entry) const;
    // The texts of an alert row for its entry (none: no entries at all).
    virtual void alertRowTexts(const AlertEntry* entry, bool anyEntries, std::string& text, std::string& detail) const;
    // The alert row's accessory and line count, after its texts are set.
    virtual void finishAlertCell(UITableViewCell& cell, const AlertEntry* entry) const;
    // The picker pushed for an alert row.
    virtual Ref<UIViewController> makeAlertPicker(long section);
    virtual void openCalendarChooser();
    virtual std::string durationText(double interval, const std::optional<NSDate>& reference) const;
    void selectItemFirst();
    void finish();
    void showSaveError(const NSError& error);
    // The sheet asking whether a save reaches this occurrence only or the future ones too.
    void showSpanSheet(const std::string& title);

private:
    // Mode 0 for the selected events with the span; false (alert shown) when one failed.
    bool writeAlarms(int span);
    bool removeByEvent();
    bool removeByCalendar();
    Ref<EKEventStore> eventStore();
    Ref<UISwitch> removeSwitch_;
};
